// The admin page's audio-interface section: the session's interface-output document, read
// and changed. The JSON passes through unparsed; the session checks it.

#include "server/LiveServer.hpp"
#include "server/history/Verlauf.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr std::size_t interfaceBodyLimit = 4096;

} // namespace

void LiveServer::addInterfaceRoutes(Router& router)
{
    router.get("/api/audio/interface",
               guarded(Role::technik, [](LiveServer& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                   auto controller = self.config_.controller;
                   std::string document = co_await controller->interfaceOutputJSON();
                   co_return Response::json(std::move(document));
               }));
    router.post(
        "/api/audio/interface",
        guarded(Role::technik,
                [](LiveServer& self, Request& request, LiveRequestContext& context) -> asio::awaitable<Response> {
                    std::string body = co_await request.collectBody(interfaceBodyLimit);
                    auto controller = self.config_.controller;
                    std::function<asio::awaitable<std::string>()> change = [controller, body = std::move(body)] {
                        return controller->setInterfaceOutput(body);
                    };
                    std::string area = "interface";
                    std::optional<std::string> description;
                    std::optional<VerlaufQuelle> source = VerlaufKontext::quelle(context);
                    std::string document = co_await self.verlauf().mit<std::string>(
                        std::move(area), std::move(description), source, std::move(change));
                    co_return Response::json(std::move(document));
                }));
}

} // namespace kelvane
