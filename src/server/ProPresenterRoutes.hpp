#pragma once

// The admin page's ProPresenter endpoints and the scene list. The server adds no logic of its
// own here: each route reads its few parameters, calls one session operation and maps the
// answer or the failure onto a reply.

#include "server/http/Router.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

void addProPresenterRoutes(Router& router, const RouteContext& routes);

} // namespace kelvane
