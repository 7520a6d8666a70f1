#pragma once

// GET /api/regie and the director feed /api/regie/live.

#include "server/http/Router.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

void addControlRoomRoutes(Router& router, const RouteContext& routes);
void addControlRoomWebSocketRoute(WebSocketRouter& router, const RouteContext& routes);

} // namespace kelvane
