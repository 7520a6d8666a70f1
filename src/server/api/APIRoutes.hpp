#pragma once

// Helpers of the JSON API's routes and its event stream, shared with the route groups that
// answer the same way (MCP, service keys, history).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/JSON.hpp"
#include "server/LangFilter.hpp"
#include "server/http/HTTPTypes.hpp"
#include "server/http/Router.hpp"

namespace kelvane {

class LiveServer;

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

// GET /api/v1/stream on the API group.
void addAPIStreamRoute(LiveServer& server, Router::Group& api);

} // namespace kelvane
