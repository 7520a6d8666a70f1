#include "server/DocumentRoutes.hpp"

#include <optional>
#include <utility>

#include "server/history/Verlauf.hpp"

namespace kelvane {

namespace asio = boost::asio;

RouteContext::RouteHandler documentRead(DocumentRead read)
{
    return [read](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
        auto controller = self.controller();
        std::string document = co_await ((*controller).*read)();
        co_return Response::json(std::move(document));
    };
}

asio::awaitable<Response> recordedChange(const RouteContext& routes, const LiveRequestContext& context,
                                         const char* area, const char* was, DocumentStep change)
{
    // Every argument named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
    std::string name = area;
    std::optional<std::string> description;
    if (was) description = was;
    const std::optional<VerlaufQuelle> source = VerlaufKontext::quelle(context);
    std::string document =
        co_await routes.verlauf().mit<std::string>(std::move(name), std::move(description), source, std::move(change));
    co_return Response::json(std::move(document));
}

RouteContext::RouteHandler recordedDocumentChange(const char* area, std::size_t bodyLimit, DocumentChange change)
{
    return [area, bodyLimit, change](const RouteContext& self, Request& request,
                                     LiveRequestContext& context) -> asio::awaitable<Response> {
        std::string body = co_await request.collectBody(bodyLimit);
        auto controller = self.controller();
        DocumentStep step = [controller, change, body = std::move(body)]() mutable {
            return ((*controller).*change)(std::move(body));
        };
        co_return co_await recordedChange(self, context, area, nullptr, std::move(step));
    };
}

} // namespace kelvane
