#pragma once

// Places where the route groups and middlewares of the other server parts register. The
// order of the calls is fixed by buildRouter(); each part's own code fills its function.
// Until then a group registers nothing.

#include "server/RouteContext.hpp"
#include "server/http/Router.hpp"

namespace kelvane {

void addTrainingRoutes(Router& router, const RouteContext& routes);

} // namespace kelvane
