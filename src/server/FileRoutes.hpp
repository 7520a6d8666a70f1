#pragma once

// The files the server hands out: the voice lanes' HLS playlists and segments, the favicon,
// the visitor page at "/" and every other file of the web folder. The group registers last,
// since "/**" matches every path the groups before it left.

#include "server/http/Router.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

void addFileRoutes(Router& router, const RouteContext& routes);

} // namespace kelvane
