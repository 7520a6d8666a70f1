#pragma once

// /api/events, the admin event socket (live events for technician and admin, input-meter
// requests), and /ws-audio, the raw spoken audio of one language.

#include "server/http/Router.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

void addAdminWebSocketRoutes(WebSocketRouter& router, const RouteContext& routes);

} // namespace kelvane
