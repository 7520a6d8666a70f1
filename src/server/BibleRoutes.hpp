#pragma once

// GET /api/bibles and PUT /api/bibles/{lang}: the installed Bibles for verse display and the
// upload of one per language. The session offers them through BibleController; one without
// Bible support lists none and refuses uploads.

#include "server/http/Router.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

void addBibleRoutes(Router& router, const RouteContext& routes);

} // namespace kelvane
