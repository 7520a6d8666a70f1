// The session's side of the ProPresenter link.
#include "engine/LiveSession.hpp"

namespace kelvane {

namespace asio = boost::asio;

asio::awaitable<void> LiveSession::applyPropresenterSettings()
{
    assertOnStrand();
    co_return;
}

std::string LiveSession::updateTranslationContext() const { return settings().hintsForToday; }

void LiveSession::prepareVerses(const std::vector<BibleReference>&, const std::string&) {}

} // namespace kelvane
