#pragma once

// The MCP endpoint /mcp: JSON-RPC 2.0 over plain HTTP POST, one message and one answer per
// request, nothing kept between requests. An assistant with the admin token lists the tools
// and calls them; every tool is a thin adapter over the same operations as the JSON API, so
// the texts, checks, log lines and history entries are those of the API (with the source
// "mcp", which the change-source middleware gives every request under /mcp).
//
// A tool's failure is a normal result with "isError": true, never a JSON-RPC error: an
// APIError (and a refusal of the history) shows its text alone, anything else "Fehler: "
// and its description.
//
// Pure functions and records; the table is built anew for every listing and call.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/util/JSON.hpp"
#include "server/http/HTTPTypes.hpp"
#include "server/http/Router.hpp"

namespace kelvane {

class RouteContext;
enum class HistorySource;

namespace MCP {

// The result of a tool: a JSON value written compactly into the answer, or a text as it is.
struct ToolOutput {
    enum class Kind { json, text };
    Kind kind = Kind::json;
    JSON value;
    std::string text;

    static ToolOutput json(JSON value) { return {Kind::json, std::move(value), {}}; }
    static ToolOutput plain(std::string text) { return {Kind::text, nullptr, std::move(text)}; }
};

using Run = std::function<boost::asio::awaitable<ToolOutput>(const JSON& arguments)>;

struct Tool {
    std::string name;
    std::string title;
    std::string description;
    // Argument name → JSON-schema property.
    JSON properties = JSON::object();
    std::vector<std::string> required;
    bool readOnly = false;
    bool destructive = false;
    Run run;

    // The tool's object in the "tools/list" answer.
    JSON listing() const;
};

// The server's own version, also the answer to an unknown one in "initialize".
inline constexpr std::string_view ownVersion = "2025-06-18";
const std::set<std::string, std::less<>>& supportedVersions();

// The 28 tools in their fixed order, bound to `server`; their changes are recorded with
// `source` (none: the history's default).
std::vector<Tool> tools(const RouteContext& routes, std::optional<HistorySource> source);

// One message → its answer object, or none for a notification or a client's answer. Never
// fails.
boost::asio::awaitable<std::optional<JSON>> handle(const JSON& message, const RouteContext& routes,
                                                   std::optional<HistorySource> source);

// {"jsonrpc":"2.0","id":id,"error":{"code":code,"message":message}}.
JSON errorResponse(const JSON& id, int code, std::string message);
// The answer object with the API writer's bytes, JSON headers and the status; a number id
// is written as `idText` when that is given (the request's own text of it).
Response jsonResponse(const JSON& object, int status, std::optional<std::string_view> idText = std::nullopt);
// The text of the message's "id" as the body has it, when that is a number a double would
// change (123456789012345678901234567890, 1.50); none for any other id or body.
std::optional<std::string> idText(std::string_view body);
// No Origin, an empty one or "null"; a loopback host; or the host of the request's
// authority (the port is not compared).
bool acceptsOrigin(const Request& request);
// The lower-case host of an Origin: a scheme, "://", a name, IPv4 address or bracketed IPv6
// address, and an optional port of digits; none for anything else, also anything after the
// authority ("http://127.0.0.1.evil.example", "http://127.0.0.1/").
std::optional<std::string> originHost(std::string_view origin);

// Reading arguments.
// A JSON string; anything else counts as absent.
std::optional<std::string> stringArgument(const JSON& arguments, std::string_view key);
// A JSON number within 64 bits, a fraction truncated toward zero; anything else (a text, a
// number that is not finite or does not fit) gives `fallback`.
std::int64_t intArgument(const JSON& arguments, std::string_view key, std::int64_t fallback);
// A JSON boolean; anything else counts as absent.
std::optional<bool> boolArgument(const JSON& arguments, std::string_view key);

// Schema builders.
JSON stringProperty(std::string description, std::vector<std::string> values = {});
JSON integerProperty(std::string description, std::int64_t minimum, std::optional<std::int64_t> maximum = {});

// Tool helpers.
// The compact text form of a transcript object: a header line, one line per sentence with
// its translations, and the line that tells how to page on.
std::string transcriptText(const JSON& transcript);
// Seconds from the session start as "mm:ss" or "h:mm:ss"; "--:--" when missing, not a
// number, not finite or too large.
std::string clock(const JSON* seconds);
// The entries of `arguments` that the speaker-by-picture settings know.
JSON videoArguments(const JSON& arguments);
// The history object without the old and new values of its entries.
JSON withoutValues(JSON history);

} // namespace MCP

// POST /mcp, and 405 for GET and DELETE: the tools for an assistant with the "Alles" token.
void addMCPRoutes(Router& router, const RouteContext& routes);

} // namespace kelvane
