#pragma once

// /api/events, the admin event socket (live events for technician and admin, input-meter
// requests), and /ws-audio, the raw spoken audio of one language.

#include "server/RouteContext.hpp"
#include "server/http/Router.hpp"

namespace kelvane {

void addAdminWebSocketRoutes(WebSocketRouter& router, const RouteContext& routes);

} // namespace kelvane
