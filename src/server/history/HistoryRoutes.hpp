#pragma once

// The change history over the web API: GET /api/v1/verlauf, POST /api/v1/undo and
// POST /api/v1/redo, and the middleware that binds the source of every request's changes.

#include <functional>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/util/JSONFwd.hpp"
#include "server/history/HistoryRecords.hpp"
#include "server/http/Router.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

void addHistoryRoutes(Router& router, const RouteContext& routes);

// Binds each request's source of changes; `internSecret` tells the coupling hub's requests.
Middleware historySourceMiddleware(std::function<std::optional<std::string>()> internSecret);

// GET /api/v1/verlauf: the summary, the `limit` newest entries of both lists with their
// states, and the area names.
boost::asio::awaitable<JSON> historyAnswer(const RouteContext& routes, int limit);
// POST /api/v1/undo (rueck) and /redo: one step and the summary after it; a step is logged
// with the title of `source`. A HistoryError becomes 400 with its text.
boost::asio::awaitable<JSON> stepAnswer(const RouteContext& routes, bool undoing, HistorySource source);

} // namespace kelvane
