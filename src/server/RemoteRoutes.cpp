// The remote-control endpoints of the button panel (Vuvezivir) under /api/remote/, guarded
// by the session's remote token instead of a login, and the admin's token renewal.

#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/control/Credentials.hpp"
#include "core/util/AtomicFile.hpp"
#include "server/LiveServer.hpp"
#include "server/RemotePhoto.hpp"
#include "server/RequestHelpers.hpp"
#include "server/ServerJSON.hpp"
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
    std::optional<std::string> bytes;
    try {
        bytes = readFile(file);
    } catch (const FileError&) {
        return result;
    }
    if (!bytes) return result;
    result.found = true;
    result.png = RemotePhoto::squarePNG(*bytes, edge);
    return result;
}

} // namespace

asio::awaitable<void> LiveServer::requireRemoteToken(const Request& request)
{
    const std::string offered = offeredRemoteToken(request);
    const std::string expected = co_await config_.controller->remoteToken();
    // Compared in constant time: the reply time tells nothing about how much of a guess fits.
    if (expected.empty() || !credentials::equalSecrets(offered, expected))
        throw HTTPError(401, "Token fehlt oder falsch");
}

asio::awaitable<Response> LiveServer::remoteCall(const Request& request, std::string action,
                                                 std::optional<std::string> argument)
{
    co_await requireRemoteToken(request);
    if (action == "cards") {
        const auto speakers = co_await config_.controller->speakersJSON();
        co_return Response::json(RemotePhoto::cardsJSON(speakers));
    }
    // The session's refusals travel on as they are: bad requests 400, missing features 503.
    std::string status = co_await config_.controller->remote(std::move(action), std::move(argument));
    co_return Response::json(std::move(status));
}

void LiveServer::addRemoteRoutes(Router& router)
{
    router.get("/api/remote/photo/{id}", guarded([](LiveServer& self, Request& request,
                                                    LiveRequestContext& context) -> asio::awaitable<Response> {
                   co_await self.requireRemoteToken(request);
                   const std::string id = safeParameter(context, "id");
                   const auto file = co_await self.config_.controller->speakerPhotoFile(id);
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
        router.add(
            method, "/api/remote/{action}",
            guarded([](LiveServer& self, Request& request, LiveRequestContext& context) -> asio::awaitable<Response> {
                std::string action = safeParameter(context, "action");
                co_return co_await self.remoteCall(request, std::move(action), std::nullopt);
            }));
        router.add(
            method, "/api/remote/speaker/{id}",
            guarded([](LiveServer& self, Request& request, LiveRequestContext& context) -> asio::awaitable<Response> {
                std::optional<std::string> id = safeParameter(context, "id");
                std::string action = "speaker";
                co_return co_await self.remoteCall(request, std::move(action), std::move(id));
            }));
    }
    router.post("/api/remote-token",
                guarded(Role::admin, [](LiveServer& self, Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                    const std::string token = co_await self.config_.controller->regenerateRemoteToken();
                    co_return Response::json(jsonText(JSON{{"token", token}}));
                }));
}

} // namespace kelvane
