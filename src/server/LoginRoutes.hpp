#pragma once

// POST /api/login, GET /api/me and POST /api/logout: opening, inspecting and closing a
// login session with the cookie that carries it.

#include <functional>

#include <boost/asio/awaitable.hpp>

#include "server/LoginStore.hpp"
#include "server/LoginThrottle.hpp"
#include "server/http/Router.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

// The server's login sessions, which only these routes change. The handlers use them only
// while their guard holds the server.
struct LoginParts {
    LoginStore& sessions;
    LoginThrottle& throttle;
    // Waits out a throttled login's slow-down; false when the server stopped meanwhile.
    std::function<boost::asio::awaitable<bool>(double seconds)> pause;
};

void addLoginRoutes(Router& router, const RouteContext& routes, LoginParts login);

} // namespace kelvane
