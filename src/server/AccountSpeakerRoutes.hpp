#pragma once

// The account's speaker profiles for the admin page: the list and the choice of the active
// speaker, through the bridge the desktop application's online part fills. Without it the
// list is the offline one and a choice is simply acknowledged.

#include "server/http/Router.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

void addAccountSpeakerRoutes(Router& router, const RouteContext& routes);

} // namespace kelvane
