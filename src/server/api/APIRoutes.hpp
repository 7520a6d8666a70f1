#pragma once

// Helpers of the JSON API's routes and its event stream, shared with the route groups that
// answer the same way (MCP, service keys, history).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/JSONFwd.hpp"
#include "server/format/LangFilter.hpp"
#include "server/http/HTTPTypes.hpp"
#include "server/http/Router.hpp"

namespace kelvane {

class RouteContext;

// 200, "application/json; charset=utf-8", "no-store", the object as the writer writes it.
Response jsonResponse(const JSON& object);
// The query integer `name`: an optional sign and digits within 64 bits, else `fallback`
// (also when absent).
std::int64_t queryInt(const Request& request, std::string_view name, std::int64_t fallback);
// The request presents a token itself: a Bearer header (whatever follows) or a non-empty
// "token" query parameter. The token is not checked.
bool carriesToken(const Request& request);

// One message as a server-sent event: "event: <type>", "id: <seq>" for sentences, "data: …".
std::string sseFrame(std::string_view message);
// The hello's "langs": "*" for all, [] for none, the sorted codes for a set.
JSON langsValue(const LangFilter& filter);

// The JSON API under /api/v1: its routes with their roles, parameters, body limits and the
// uniform answers and errors; the operations behind them are APIOperations'.
void addAPIRoutes(Router& router, const RouteContext& routes);
// GET /api/v1/stream on the API group.
void addAPIStreamRoute(Router::Group& api, const RouteContext& routes);
// The WebSocket /api/v1/ws: the same stream as messages.
void addAPIWebSocketRoute(WebSocketRouter& router, const RouteContext& routes);

} // namespace kelvane
