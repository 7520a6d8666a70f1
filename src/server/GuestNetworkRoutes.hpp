#pragma once

// The admin side of guest separation: GET /api/network/guest, the check that keeps a
// settings change from locking out the admin page that sends it, and the class of a
// visitor's network.

#include <memory>
#include <string>
#include <string_view>

#include "core/net/GuestNetwork.hpp"
#include "server/PortState.hpp"
#include "server/http/Router.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

// GET /api/network/addresses first, then GET /api/network/guest.
void addNetworkRoutes(Router& router, const RouteContext& routes, std::shared_ptr<PortState> port);

// The body of GET /api/network/guest: the interfaces as just read and the status.
std::string guestNetworkBody(GuestNetwork& guest);
// Refuses a settings change whose "guestNet" block is invalid (400) or would put this
// very connection into a guest network (409). Changes nothing.
void checkGuestNetChange(GuestNetwork& guest, std::string_view body, const PeerAddressContext& context);
// online, else guest, else local.
PeerNet peerNet(GuestNetwork& guest, const Request& request, const PeerAddressContext& context);

} // namespace kelvane
