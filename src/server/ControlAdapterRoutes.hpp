#pragma once

// The admin page's show-control routes: read and change the adapters' settings, read their
// status, run an adapter's self-test. They exist only when the server was given adapters.

#include "server/RouteContext.hpp"
#include "server/http/Router.hpp"

namespace kelvane {

void addControlAdapterRoutes(Router& router, const RouteContext& routes);

} // namespace kelvane
