#pragma once

// The admin page's show-control routes: read and change the adapters' settings, read their
// status, run an adapter's self-test. They exist only when the server was given adapters.

#include <optional>

#include "server/history/HistoryRecords.hpp"
#include "server/http/Router.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

void addControlAdapterRoutes(Router& router, const RouteContext& routes);

// The history's area "zugaenge" over the configuration's adapters, which the settings route
// changes: it reads their settings and writes a stored state back as the route does (handed
// to onControlSettingsChanged, then applied). None without adapters.
std::optional<HistoryArea> controlAdapterArea(const LiveServerConfig& config);

} // namespace kelvane
