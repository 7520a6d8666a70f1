#pragma once

// GET /api/network/addresses: where the congregation's phones reach this server.

#include <memory>

#include "server/PortState.hpp"
#include "server/http/Router.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

// `port` tells the port the server listens on, once it does.
void addNetworkAddressRoute(Router& router, const RouteContext& routes, std::shared_ptr<PortState> port);

} // namespace kelvane
