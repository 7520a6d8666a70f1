// The audio-interface outputs: the session's interface-output document, read and changed by
// the admin page (/api/audio/interface) and by outside tools (/api/v1/interface). The JSON
// passes through unparsed; the session checks it.

#include "server/LiveServer.hpp"
#include "server/history/Verlauf.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr std::size_t interfaceBodyLimit = 4096;

asio::awaitable<Response> interfaceRead(LiveServer& self, Request&, LiveRequestContext&)
{
    auto controller = self.controller();
    std::string document = co_await controller->interfaceOutputJSON();
    co_return Response::json(std::move(document));
}

// Recorded in the history under "interface" with the request's source; a refused change is
// not recorded and its ControllerError becomes 400 or 503 with the session's text.
asio::awaitable<Response> interfaceChange(LiveServer& self, Request& request, LiveRequestContext& context)
{
    std::string body = co_await request.collectBody(interfaceBodyLimit);
    auto controller = self.controller();
    std::function<asio::awaitable<std::string>()> change = [controller, body = std::move(body)] {
        return controller->setInterfaceOutput(body);
    };
    std::string area = "interface";
    std::optional<std::string> description;
    std::optional<VerlaufQuelle> source = VerlaufKontext::quelle(context);
    std::string document =
        co_await self.verlauf().mit<std::string>(std::move(area), std::move(description), source, std::move(change));
    co_return Response::json(std::move(document));
}

} // namespace

void LiveServer::addInterfaceRoutes(Router& router)
{
    router.get("/api/audio/interface", guarded(Role::technik, interfaceRead));
    router.post("/api/audio/interface", guarded(Role::technik, interfaceChange));
}

void LiveServer::addInterfaceAPIRoutes(Router::Group& api)
{
    // Outside tools may watch the outputs with the read role; changing them needs technik.
    api.get("/interface", guarded(Role::read, interfaceRead));
    api.put("/interface", guarded(Role::technik, interfaceChange));
}

} // namespace kelvane
