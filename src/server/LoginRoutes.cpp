// POST /api/login, GET /api/me and POST /api/logout: opening, inspecting and closing a
// login session with the cookie that carries it.

#include <chrono>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <spdlog/spdlog.h>

#include "server/LiveServer.hpp"
#include "server/RequestHelpers.hpp"
#include "server/ServerJSON.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr std::size_t loginBodyLimit = 1'048'576;

std::string loginCookie(const std::string& id)
{
    return std::string(LiveServer::cookieName) + "=" + id + "; Max-Age=31536000; Path=/; HttpOnly; SameSite=Lax";
}

std::string clearingCookie()
{
    return std::string(LiveServer::cookieName) + "=; Max-Age=0; Path=/; HttpOnly; SameSite=Lax";
}

Response roleReply(Role role)
{
    JSON body = JSON::object();
    body["role"] = std::string(toString(role));
    return Response::json(jsonText(body));
}

asio::awaitable<void> sleepFor(double seconds)
{
    asio::steady_timer timer(co_await asio::this_coro::executor);
    timer.expires_after(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
    co_await timer.async_wait(asio::use_awaitable);
}

std::string peerText(const LiveRequestContext& context)
{
    return context.remoteAddress ? context.remoteAddress->ip.to_string() : std::string("?");
}

} // namespace

void LiveServer::addLoginRoutes(Router& router)
{
    router.post(
        "/api/login",
        guarded([](LiveServer& self, Request& request, LiveRequestContext& context) -> asio::awaitable<Response> {
            const std::string body = co_await request.collectBody(loginBodyLimit);
            const std::string peer = peerText(context);
            auto& throttle = self.loginThrottle_;
            const auto clock = self.config_.clock;

            const auto wait = throttle.admit(peer, clock->now());
            // Too many attempts of this address are waiting already: answered unchecked.
            if (!wait) throw HTTPError(401, "Passwort falsch");
            std::optional<Role> role;
            try {
                if (*wait > 0) {
                    Pause pause = self.loginPause_;
                    if (!pause) pause = sleepFor;
                    co_await pause(*wait);
                }
                if (auto password = jsonString(body, "password"))
                    role = co_await self.config_.controller->checkPassword(*password);
            } catch (...) {
                throttle.finished(peer, clock->now(), false);
                throw;
            }
            const auto failures = throttle.finished(peer, clock->now(), role.has_value());
            if (!role) {
                self.logger_->warn("Anmeldung fehlgeschlagen von {} ({} Fehlversuche in 10 Minuten)", peer, failures);
                throw HTTPError(401, "Passwort falsch");
            }
            const auto stamp = co_await self.config_.controller->passwordStamp(*role);
            const std::string id = self.sessions_->create(*role, stamp);
            Response reply = roleReply(*role);
            reply.set("Set-Cookie", loginCookie(id));
            co_return reply;
        }));
    router.get("/api/me", guarded([](LiveServer& self, Request& request,
                                     LiveRequestContext& context) -> asio::awaitable<Response> {
                   const auto role = co_await self.role(request, context);
                   if (!role) throw HTTPError(401);
                   co_return roleReply(*role);
               }));
    router.post("/api/logout",
                guarded([](LiveServer& self, Request& request, LiveRequestContext&) -> asio::awaitable<Response> {
                    if (auto cookie = request.cookie(cookieName)) self.sessions_->remove(*cookie);
                    Response reply = Response::json(R"({"ok":true})");
                    reply.set("Set-Cookie", clearingCookie());
                    co_return reply;
                }));
}

} // namespace kelvane
