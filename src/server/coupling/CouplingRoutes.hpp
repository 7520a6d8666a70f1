#pragma once

// The coupling hub's face on the web server: the middleware that verifies signed requests of
// the sibling apps before any route sees them, and the routes of the hub (check path, status
// and settings, password, check now) with those of the presenter and playback states.

#include <memory>
#include <optional>
#include <string>

#include "core/records/Clock.hpp"
#include "server/http/Router.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

class CouplingHub;

// Signed requests (those with "X-Kelvane-Signatur") are read whole (at most 2 MiB + 64 KiB),
// verified, and answered 401 with the reason when they fail; one that passes carries the
// hub's internal secret in "X-Kelvane-Intern" and its body readable again. A client's own
// "X-Kelvane-Intern" never reaches a route.
Middleware couplingMiddleware(std::weak_ptr<CouplingHub> hub, ClockPtr clock);

void addCouplingRoutes(Router& router, const RouteContext& routes);

// The peer's address as text, an IPv4 address mapped into IPv6 without "::ffff:".
std::optional<std::string> couplingPeer(const LiveRequestContext& context);
// "app · device" of a request the middleware verified (cut to 100 characters); none otherwise.
std::optional<std::string> couplingSender(const Request& request, const std::string& internalSecret);

} // namespace kelvane
