#pragma once

// The audio-interface outputs: the session's interface-output document, read and changed by
// the admin page (/api/audio/interface) and by outside tools (/api/v1/interface). The JSON
// passes through unparsed; the session checks it.

#include "server/http/Router.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

void addInterfaceRoutes(Router& router, const RouteContext& routes);
void addInterfaceAPIRoutes(Router::Group& api, const RouteContext& routes);

} // namespace kelvane
