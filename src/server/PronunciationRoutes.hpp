#pragma once

// The pronunciation tool of the admin page: what the session offers, respelling suggestions
// from the language model, and voice previews with their audio.

#include "server/http/Router.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

void addPronunciationRoutes(Router& router, const RouteContext& routes);

} // namespace kelvane
