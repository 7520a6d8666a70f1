/*
 * Runs a document change through the history and answers the text it gives back, unparsed; an
 * exception on the way leaves before a reply is built.
 */
#include "server/DocumentRoutes.hpp"

#include <optional>
#include <utility>

#include "server/history/History.hpp"

namespace kelvane {

namespace asio = boost::asio;

asio::awaitable<Response> recordedChange(const RouteContext& routes, const LiveRequestContext& context,
                                         const char* area, const char* was, DocumentStep change)
{
    // Every argument named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
    std::string name = area;
    std::optional<std::string> description;
    // Tested first because a std::string must not be built from a null pointer; null stays
    // nullopt, while "" would count as a description.
    if (was) description = was;
    const std::optional<HistorySource> source = HistoryContext::source(context);
    std::string document = co_await routes.history().recorded<std::string>(std::move(name), std::move(description),
                                                                           source, std::move(change));
    co_return Response::json(std::move(document));
}

} // namespace kelvane
