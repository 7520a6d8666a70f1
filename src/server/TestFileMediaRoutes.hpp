#pragma once

// The test player of the admin page: where the running test file stands, a jump within it,
// and the video of a video test file with byte ranges, so the browser's player can seek.

#include "server/http/Router.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

void addTestFileMediaRoutes(Router& router, const RouteContext& routes);

} // namespace kelvane
