#include "server/LoginRoutes.hpp"

#include <spdlog/spdlog.h>

#include "core/control/AccessController.hpp"
#include "core/settings/AppSettings.hpp"
#include "core/util/JSON.hpp"
#include "server/AccessControl.hpp"
#include "server/LiveServerConfig.hpp"
#include "server/format/RequestHelpers.hpp"
#include "server/format/ServerJSON.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

constexpr std::size_t loginBodyLimit = 1'048'576;

std::string loginCookie(const std::string& id)
{
    return std::string(loginCookieName) + "=" + id + "; Max-Age=31536000; Path=/; HttpOnly; SameSite=Lax";
}

std::string clearingCookie() { return std::string(loginCookieName) + "=; Max-Age=0; Path=/; HttpOnly; SameSite=Lax"; }

// An admin who got in while the admin password is still the built-in one, which everyone who
// read the manual knows, is told so ("defaultPassword"), so the page can warn until it is
// changed. Only an admin learns it, as only an admin can change it.
asio::awaitable<Response> roleReply(const RouteContext& self, Role role)
{
    JSON body = JSON::object();
    body["role"] = std::string(toString(role));
    if (role == Role::admin) {
        static const std::string builtIn = AppSettings().adminPassword;
        // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
        const std::optional<Role> byBuiltIn = co_await self.controller<AccessController>()->checkPassword(builtIn);
        if (byBuiltIn == Role::admin) body["defaultPassword"] = true;
    }
    co_return Response::json(jsonText(body));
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

void addLoginRoutes(Router& router, const RouteContext& routes, LoginParts login)
{
    router.post("/api/login", routes.guarded([login](const RouteContext& self, Request& request,
                                                     LiveRequestContext& context) -> asio::awaitable<Response> {
        refuseForeignPage(request);
        const std::string body = co_await request.collectBody(loginBodyLimit);
        const std::string peer = peerText(context);
        auto& throttle = login.throttle;
        const auto clock = self.config().clock;

        auto check = [&]() -> asio::awaitable<std::optional<Role>> {
            auto password = jsonString(body, "password");
            if (!password) co_return std::nullopt;
            co_return co_await self.controller<AccessController>()->checkPassword(*password);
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
                if (*wait > 0 && !co_await login.pause(*wait)) throw HTTPError(503);
                role = co_await check();
            } catch (...) {
                throttle.finished(peer, clock->now(), false);
                throw;
            }
            failures = throttle.finished(peer, clock->now(), role.has_value());
        }
        if (!role) {
            self.logger().warn("Anmeldung fehlgeschlagen von {} ({} Fehlversuche in 10 Minuten)", peer, failures);
            throw HTTPError(401, "Passwort falsch");
        }
        const auto stamp = co_await self.controller<AccessController>()->passwordStamp(*role);
        const std::string id = login.sessions.create(*role, stamp);
        Response reply = co_await roleReply(self, *role);
        reply.set("Set-Cookie", loginCookie(id));
        co_return reply;
    }));
    router.get("/api/me", routes.guarded([](const RouteContext& self, Request& request,
                                            LiveRequestContext& context) -> asio::awaitable<Response> {
        const auto role = co_await self.role(request, context);
        if (!role) throw HTTPError(401);
        Response reply = co_await roleReply(self, *role);
        co_return reply;
    }));
    router.post("/api/logout", routes.guarded([login](const RouteContext&, Request& request,
                                                      LiveRequestContext&) -> asio::awaitable<Response> {
        refuseForeignPage(request);
        if (auto cookie = request.cookie(loginCookieName)) login.sessions.remove(*cookie);
        Response reply = Response::json(R"({"ok":true})");
        reply.set("Set-Cookie", clearingCookie());
        co_return reply;
    }));
}

} // namespace kelvane
