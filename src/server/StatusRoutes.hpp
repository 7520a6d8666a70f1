#pragma once

// Running a service over the web: the admin status, the nine control actions, the settings,
// the glossary and the diagnostics upload. Changes of the settings, the glossary and the
// hints go through the change history, so they can be undone.

#include <functional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "server/http/Router.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

void addDiagnosticsRoutes(Router& router, const RouteContext& routes);
void addStatusAndControlRoutes(Router& router, const RouteContext& routes);

// One control action: the collected body (at most 1 MiB) goes to `action`, which refuses
// with an HTTPError before it touches the session; the reply is the admin status read after it.
using ControlAction = std::function<boost::asio::awaitable<void>(std::string body, const RouteContext& routes,
                                                                 LiveRequestContext& context)>;
void addControlRoute(std::string name, Router& router, const RouteContext& routes, ControlAction action);

// The session status with its last 50 log lines under "log", oldest first.
boost::asio::awaitable<std::string> adminStatusData(const RouteContext& routes);

} // namespace kelvane
