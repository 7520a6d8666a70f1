#include "server/DocumentRoutes.hpp"

#include <functional>
#include <optional>
#include <utility>

#include "server/history/Verlauf.hpp"

namespace kelvane {

namespace asio = boost::asio;

LiveServer::ServerHandler documentRead(DocumentRead read)
{
    return [read](LiveServer& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
        auto controller = self.controller();
        std::string document = co_await ((*controller).*read)();
        co_return Response::json(std::move(document));
    };
}

LiveServer::ServerHandler recordedDocumentChange(std::string area, std::size_t bodyLimit, DocumentChange change)
{
    return [area = std::move(area), bodyLimit, change](LiveServer& self, Request& request,
                                                       LiveRequestContext& context) -> asio::awaitable<Response> {
        std::string body = co_await request.collectBody(bodyLimit);
        auto controller = self.controller();
        std::function<asio::awaitable<std::string>()> step = [controller, change, body = std::move(body)]() mutable {
            return ((*controller).*change)(std::move(body));
        };
        // Every argument named first: g++ 12 may destroy temporaries of a co_await expression twice.
        std::string name = area;
        std::optional<std::string> description;
        std::optional<VerlaufQuelle> source = VerlaufKontext::quelle(context);
        std::string document =
            co_await self.verlauf().mit<std::string>(std::move(name), std::move(description), source, std::move(step));
        co_return Response::json(std::move(document));
    };
}

} // namespace kelvane
