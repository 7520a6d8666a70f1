#pragma once

// The audio-interface outputs: the session's interface-output document, read and changed by
// the admin page (/api/audio/interface) and by outside tools (/api/v1/interface). The JSON
// passes through unparsed; the session checks it.

#include "server/RouteContext.hpp"
#include "server/http/Router.hpp"

namespace kelvane {

void addInterfaceRoutes(Router& router, const RouteContext& routes);
void addInterfaceAPIRoutes(Router::Group& api, const RouteContext& routes);

} // namespace kelvane
