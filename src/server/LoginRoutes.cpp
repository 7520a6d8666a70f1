// POST /api/login, GET /api/me and POST /api/logout: opening, inspecting and closing a
// login session with the cookie that carries it.

#include <chrono>
#include <list>
#include <mutex>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <spdlog/spdlog.h>

#include "server/AccessControl.hpp"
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

// Logging in and out change what the browser's cookie does, as other cookie-authenticated
// changes do: another site's page may do neither.
void refuseForeignPage(const Request& request)
{
    if (!cookieMayAct(request)) throw HTTPError(403, "Anfrage von einer fremden Seite abgelehnt");
}

std::string peerText(const LiveRequestContext& context)
{
    return context.remoteAddress ? context.remoteAddress->ip.to_string() : std::string("?");
}

} // namespace

// A waiting login holds no socket operation: closing its connection would not end the wait,
// and the timer would keep the program from ending for up to minutes.
struct LiveServer::LoginWaits {
    std::mutex mutex;
    bool ended = false;
    // Each wakes its login when cancelled, on the login's own executor.
    std::list<std::shared_ptr<asio::steady_timer>> stops;
};

std::shared_ptr<LiveServer::LoginWaits> LiveServer::makeLoginWaits() { return std::make_shared<LoginWaits>(); }

void LiveServer::endLoginWaits()
{
    std::lock_guard lock(loginWaits_->mutex);
    loginWaits_->ended = true;
    for (const auto& stop : loginWaits_->stops) asio::post(stop->get_executor(), [stop] { stop->cancel(); });
}

asio::awaitable<bool> LiveServer::loginPause(double seconds)
{
    using namespace asio::experimental::awaitable_operators;
    auto waits = loginWaits_;
    auto stop =
        std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor, asio::steady_timer::time_point::max());
    std::list<std::shared_ptr<asio::steady_timer>>::iterator entry;
    {
        std::lock_guard lock(waits->mutex);
        if (waits->ended) co_return false;
        entry = waits->stops.insert(waits->stops.end(), stop);
    }
    const Pause pause = loginPause_ ? loginPause_ : Pause(sleepFor);
    auto untilStopped = [](std::shared_ptr<asio::steady_timer> timer) -> asio::awaitable<void> {
        auto [ec] = co_await timer->async_wait(asio::as_tuple(asio::use_awaitable));
        (void)ec;
    };
    const auto first = co_await (pause(seconds) || untilStopped(stop));
    {
        std::lock_guard lock(waits->mutex);
        waits->stops.erase(entry);
    }
    co_return first.index() == 0;
}

void LiveServer::addLoginRoutes(Router& router)
{
    router.post(
        "/api/login",
        guarded([](LiveServer& self, Request& request, LiveRequestContext& context) -> asio::awaitable<Response> {
            refuseForeignPage(request);
            const std::string body = co_await request.collectBody(loginBodyLimit);
            const std::string peer = peerText(context);
            auto& throttle = self.loginThrottle_;
            const auto clock = self.config_.clock;

            auto check = [&]() -> asio::awaitable<std::optional<Role>> {
                auto password = jsonString(body, "password");
                if (!password) co_return std::nullopt;
                co_return co_await self.config_.controller->checkPassword(*password);
            };

            const auto wait = throttle.admit(peer, clock->now());
            std::optional<Role> role;
            std::size_t failures = 0;
            if (!wait) {
                // Too many attempts of this address are waiting already. Refusing this one
                // unchecked would let anyone behind the same address keep the technician
                // out; its password is compared at once (in constant time), and only a wrong
                // one is refused.
                role = co_await check();
                failures = throttle.unqueued(peer, clock->now(), role.has_value());
            } else {
                try {
                    if (*wait > 0 && !co_await self.loginPause(*wait)) throw HTTPError(503);
                    role = co_await check();
                } catch (...) {
                    throttle.finished(peer, clock->now(), false);
                    throw;
                }
                failures = throttle.finished(peer, clock->now(), role.has_value());
            }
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
                    refuseForeignPage(request);
                    if (auto cookie = request.cookie(cookieName)) self.sessions_->remove(*cookie);
                    Response reply = Response::json(R"({"ok":true})");
                    reply.set("Set-Cookie", clearingCookie());
                    co_return reply;
                }));
}

} // namespace kelvane
