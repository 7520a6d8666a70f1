#pragma once

// The remote-control endpoints of the button panel (Vuvezivir) under /api/remote/, guarded
// by the session's remote token instead of a login, and the admin's token renewal.

#include "server/http/Router.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

void addRemoteRoutes(Router& router, const RouteContext& routes);

} // namespace kelvane
