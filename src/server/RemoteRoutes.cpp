#include "server/RemoteRoutes.hpp"

#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/control/Credentials.hpp"
#include "core/control/RemoteController.hpp"
#include "core/control/SpeakerController.hpp"
#include "core/util/JSON.hpp"
#include "server/RemotePhoto.hpp"
#include "server/StaticFiles.hpp"
#include "server/format/RequestHelpers.hpp"
#include "server/format/ServerJSON.hpp"
#include "server/http/BlockingPool.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr std::int64_t defaultPhotoEdge = 72;

// The query parameter wins whenever it is there, also empty; else the Authorization header
// with every "Bearer " taken out, so a panel that sends the bare token works as well.
std::string offeredRemoteToken(const Request& request)
{
    if (auto token = request.queryParameter("token")) return *token;
    const auto header = request.header("authorization");
    if (!header) return {};
    std::string token(*header);
    constexpr std::string_view word = "Bearer ";
    for (auto at = token.find(word); at != std::string::npos; at = token.find(word, at)) token.erase(at, word.size());
    return token;
}

std::string safeParameter(const LiveRequestContext& context, std::string_view name)
{
    const auto value = context.parameter(name);
    if (!value || !isSafePathComponent(*value)) throw HTTPError(400);
    return std::string(*value);
}

struct RemotePhotoResult {
    bool found = false;
    std::optional<std::string> png;
};

RemotePhotoResult remotePhotoFromFile(const std::filesystem::path& file, std::int64_t edge)
{
    RemotePhotoResult result;
    // The session names the file; a link out of its folder is no photo, as for the admin page.
    const auto opened = openInside(file, file.parent_path());
    if (!opened) return result;
    std::string bytes(opened->size(), '\0');
    bytes.resize(opened->readAt(bytes.data(), bytes.size(), 0));
    result.found = true;
    result.png = RemotePhoto::squarePNG(bytes, edge);
    return result;
}

// Fails with 401 "Token fehlt oder falsch" unless the request offers the session's current
// remote token, in the "token" query parameter or else in the Authorization header.
asio::awaitable<void> requireRemoteToken(const RouteContext& routes, const Request& request)
{
    const std::string offered = offeredRemoteToken(request);
    auto remote = routes.controller<RemoteController>();
    const std::string expected = co_await remote->remoteToken();
    // Compared in constant time: the reply time tells nothing about how much of a guess fits.
    if (expected.empty() || !credentials::equalSecrets(offered, expected))
        throw HTTPError(401, "Token fehlt oder falsch");
}

// The token check, then the action ("cards" from the speaker cards, any other through the
// session's remote control) as a JSON reply.
asio::awaitable<Response> remoteCall(const RouteContext& routes, const Request& request, std::string action,
                                     std::optional<std::string> argument)
{
    co_await requireRemoteToken(routes, request);
    if (action == "cards") {
        auto speakers = routes.controller<SpeakerController>();
        const auto cards = co_await speakers->speakersJSON();
        co_return Response::json(RemotePhoto::cardsJSON(cards));
    }
    // The session's refusals travel on as they are: bad requests 400, missing features 503.
    auto remote = routes.controller<RemoteController>();
    std::string status = co_await remote->remote(std::move(action), std::move(argument));
    co_return Response::json(std::move(status));
}

} // namespace

void addRemoteRoutes(Router& router, const RouteContext& routes)
{
    router.get("/api/remote/photo/{id}", routes.guarded([](const RouteContext& self, Request& request,
                                                           LiveRequestContext& context) -> asio::awaitable<Response> {
        co_await requireRemoteToken(self, request);
        const std::string id = safeParameter(context, "id");
        const auto file = co_await self.controller<SpeakerController>()->speakerPhotoFile(id);
        if (!file) throw HTTPError(404, "kein Foto");
        const auto size = request.queryParameter("size");
        const std::int64_t edge = size ? decimalInteger(*size).value_or(defaultPhotoEdge) : defaultPhotoEdge;
        // Decoding a camera photo takes tens of milliseconds: not on a network thread.
        auto convert = [path = *file, edge]() -> asio::awaitable<RemotePhotoResult> {
            co_return remotePhotoFromFile(path, edge);
        };
        const auto result = co_await asio::co_spawn(blockingPool(), std::move(convert), asio::use_awaitable);
        if (!result.found) throw HTTPError(404, "kein Foto");
        if (!result.png) throw HTTPError(404, "Foto nicht lesbar");
        Response reply(200);
        reply.set("Content-Type", "image/png");
        reply.set("Cache-Control", "no-store");
        reply.body = std::move(*result.png);
        co_return reply;
    }));
    for (const HTTPMethod method : {HTTPMethod::get, HTTPMethod::post}) {
        router.add(method, "/api/remote/{action}",
                   routes.guarded([](const RouteContext& self, Request& request,
                                     LiveRequestContext& context) -> asio::awaitable<Response> {
                       std::string action = safeParameter(context, "action");
                       co_return co_await remoteCall(self, request, std::move(action), std::nullopt);
                   }));
        router.add(method, "/api/remote/speaker/{id}",
                   routes.guarded([](const RouteContext& self, Request& request,
                                     LiveRequestContext& context) -> asio::awaitable<Response> {
                       std::optional<std::string> id = safeParameter(context, "id");
                       std::string action = "speaker";
                       co_return co_await remoteCall(self, request, std::move(action), std::move(id));
                   }));
    }
    router.post(
        "/api/remote-token",
        routes.guarded(
            Role::admin, [](const RouteContext& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                const std::string token = co_await self.controller<RemoteController>()->regenerateRemoteToken();
                co_return Response::json(jsonText(JSON{{"token", token}}));
            }));
}

} // namespace kelvane
