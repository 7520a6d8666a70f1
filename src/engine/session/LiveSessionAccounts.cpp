
// The session's side of the paid outside services' accounts: the cloud-voice key, and the seam
// of the costs (SessionCosts, the session's CostsController).

#include <utility>

#include "core/http/HTTPClient.hpp"
#include "core/translation/TokenUsageStore.hpp"
#include "core/translation/TranslationMinuteMeter.hpp"
#include "core/util/OffThread.hpp"
#include "core/voice/ElevenCreditMeter.hpp"
#include "core/voice/ElevenLabsSynthesizer.hpp"
#include "engine/costs/SessionCosts.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/session/LiveSessionHost.hpp"

namespace kelvane {

// Fetches the cloud-voice key and gives SessionCosts its access to the session's meters, token
// store and provider account. makeCosts builds the host first and then the costs object on top of
// it; an account query goes through the host, which looks up the key anew each time. A missing
// lookup and a failed one both yield no key.
LiveSession::Task<std::optional<std::string>> LiveSession::elevenLabsKey()
{
    // A copy, so that moving it off the thread leaves the configured lookup in place for the next
    // call.
    auto lookup = config_.elevenLabsKey;
    if (!lookup) co_return std::nullopt;
    try {
        co_return co_await offThread(std::move(lookup));
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

class LiveSession::Areas::CostsHost final : public LiveSessionHost<SessionCosts::Host> {
public:
    using LiveSessionHost::LiveSessionHost;

    ElevenCreditMeter& creditMeter() override { return *session_.creditMeter(); }
    TokenUsageStore& tokenStore() override { return *session_.tokenStore(); }
    TranslationMinuteMeter& minuteMeter() override { return *session_.minuteMeter(); }
    const std::function<Task<std::string>()>& testAccountFetch() const override
    {
        return session_.config_.elevenAccountFetch;
    }
    Task<JSON> providerAccount() override
    {
        const std::optional<std::string> key = co_await session_.elevenLabsKey();
        // Lives in the coroutine frame until the awaited account query has finished.
        const HTTPClient client;
        co_return co_await ElevenLabsSynthesizer::account(client, session_.config_.elevenLabsBaseURL, key);
    }
};

void LiveSession::Areas::makeCosts(LiveSession& session)
{
    // Must come first: the costs object is constructed from a reference to this host.
    costsHost_ = std::make_shared<CostsHost>(session);
    costs_ = std::make_shared<SessionCosts>(*costsHost_, session.strand_);
}

} // namespace kelvane
