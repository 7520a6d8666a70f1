// The MCP endpoint's HTTP side and JSON-RPC dispatch; the tool table is in MCPTools.cpp.

#include "server/mcp/MCP.hpp"

#include <cmath>
#include <cstdio>

#include "core/control/ControllerError.hpp"
#include "core/edition/Edition.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"
#include "server/format/APIFormat.hpp"
#include "server/format/ServerJSON.hpp"
#include "server/history/HistoryRecords.hpp"
#include "server/routing/RouteContext.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Serves JSON-RPC messages posted to /mcp. The route settles role, origin, protocol version and
// body in that order, then hands one parsed object to MCP::handle(), which picks the method and,
// for a tool call, runs the entry found by name in the tool table. Faults of the message become
// JSON-RPC errors, faults inside a tool become results marked as failed, and refusals of the
// caller leave as HTTP errors. The reply is written by jsonResponse(), which can put the request's
// id back as it was typed. The argument readers, schema builders and text helpers in between hold
// no state.
constexpr std::size_t mcpBodyLimit = 1048576;

// The codes JSON-RPC 2.0 reserves. They report a message that could not be dispatched; a tool that
// was found and then failed answers through mcpToolResult() instead.
constexpr int rpcParseError = -32700;
constexpr int rpcInvalidRequest = -32600;
constexpr int rpcMethodNotFound = -32601;
constexpr int rpcInvalidParams = -32602;

const char* const mcpInstructions =
    "Kelvane Live Translation: Live-Übersetzung von Gottesdiensten (Deutsch → mehrere Sprachen, Text und "
    "Stimme). Lesen ist immer erlaubt. Ändern (Glossar, Briefing, Sprachen, Sprecher, Sitzung) wirkt sofort im "
    "laufenden Gottesdienst – nur auf ausdrückliche Bitte, Sitzung starten/stoppen nie von selbst. Jede Änderung "
    "lässt sich mit „rueckgaengig“ zurücknehmen (Liste: „verlauf“). Satzinhalte nie ins Log schreiben.";

JSON rpcResult(const JSON& id, JSON value)
{
    return JSON{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(value)}};
}

// Settles the protocol version without ever refusing: a supported one is echoed, so asking for
// "2024-11-05" gets "2024-11-05", while an unknown, missing or non-string one gets ownVersion and
// leaves the decision to the client.
JSON mcpInitializeResult(const JSON& params)
{
    std::string version(MCP::ownVersion);
    if (const JSON* asked = json::member(params, "protocolVersion"); asked && asked->is_string()) {
        // get_ref() throws on another type, so the is_string() test has to come first.
        const auto& text = asked->get_ref<const std::string&>();
        if (MCP::supportedVersions().contains(text)) version = text;
    }
    return JSON{{"protocolVersion", version},
                {"capabilities", {{"tools", {{"listChanged", false}}}}},
                {"serverInfo", {{"name", "kelvane-live"}, {"title", Edition::name()}, {"version", appVersion()}}},
                {"instructions", mcpInstructions}};
}

JSON mcpToolResult(std::string text, bool failed)
{
    // JSON::array() is spelled out because nlohmann guesses from the contents whether bare braces
    // mean an object or an array; "content" must be a list even with its single entry.
    return JSON{{"content", JSON::array({JSON{{"type", "text"}, {"text", std::move(text)}}})}, {"isError", failed}};
}

// Runs one tool and turns its outcome into a complete reply. The parameters are references held
// across a suspension, so the caller must keep them alive until this is awaited to the end, as
// handle() does with its own locals.
asio::awaitable<JSON> mcpCallTool(const JSON& id, const JSON& params, const RouteContext& server,
                                  std::optional<HistorySource> source)
{
    const JSON* name = json::member(params, "name");
    if (!name || !name->is_string()) co_return MCP::errorResponse(id, rpcInvalidParams, "name fehlt");
    const auto& wanted = name->get_ref<const std::string&>();
    // The table stays in this coroutine's frame because `tool` points into it and is still used
    // after the co_await; a table living only for the search would leave that pointer dangling.
    auto table = MCP::tools(server, source);
    const MCP::Tool* tool = nullptr;
    for (const auto& t : table)
        if (t.name == wanted) {
            tool = &t;
            break;
        }
    if (!tool) co_return MCP::errorResponse(id, rpcInvalidParams, "Unbekanntes Werkzeug: " + wanted);
    // Missing arguments and arguments that are no object both become an empty object, so a tool
    // can look up members without testing the type first.
    const JSON* given = json::member(params, "arguments");
    const JSON arguments = given && given->is_object() ? *given : JSON::object();

    // Each handler only fills this text, and the one return at the end wraps it. Handlers are
    // tried in order, so the one for std::exception has to stay last or it would take the more
    // specific ones derived from it.
    std::string failure;
    try {
        const MCP::ToolOutput output = co_await tool->run(arguments);
        // Writing the value is inside the try as well: a value the writer throws on is reported as
        // a failed call, not as a broken request.
        std::string text = output.kind == MCP::ToolOutput::Kind::text ? output.text : APIFormat::text(output.value);
        co_return rpcResult(id, mcpToolResult(std::move(text), false));
    } catch (const APIError& e) {
        failure = e.message();
    } catch (const HTTPError& e) {
        // The history's refusals ("Gerade läuft schon ein Rückgängig-Schritt") carry their text.
        failure = e.message() ? *e.message() : "Fehler: " + std::string(e.what());
    } catch (const ControllerError& e) {
        // The caller reads the German text, as the API's answers give it.
        failure = "Fehler: " + e.text();
    } catch (const std::exception& e) {
        failure = "Fehler: " + std::string(e.what());
    }
    co_return rpcResult(id, mcpToolResult(std::move(failure), true));
}

} // namespace

namespace MCP {

const std::set<std::string, std::less<>>& supportedVersions()
{
    // Built on the first call, which C++ makes thread-safe. The transparent comparator std::less<>
    // lets contains() take a string view without building a string.
    static const std::set<std::string, std::less<>> versions{"2025-06-18", "2025-03-26", "2024-11-05"};
    return versions;
}

// The tool's entry in tools/list. "required" appears only when it has names, and the idempotent
// hint follows readOnly, so a tool that changes something is not announced as repeatable without
// effect.
JSON Tool::listing() const
{
    JSON schema{{"type", "object"}, {"properties", properties}, {"additionalProperties", false}};
    if (!required.empty()) schema["required"] = required;
    return JSON{{"name", name},
                {"title", title},
                {"description", description},
                {"inputSchema", std::move(schema)},
                {"annotations",
                 {{"title", title},
                  {"readOnlyHint", readOnly},
                  {"destructiveHint", destructive},
                  {"idempotentHint", readOnly},
                  {"openWorldHint", false}}}};
}

// The id is echoed from the request; callers pass null where none could be read, as with a body
// that is no JSON.
JSON errorResponse(const JSON& id, int code, std::string message)
{
    return JSON{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", std::move(message)}}}};
}

// Writes the reply, putting `idText` in place of the id only when that id was parsed as a
// floating-point number. An id such as 12345678901234567890123 exceeds 64 bits and becomes a
// rounded double; a client matching replies by id would not recognise the rounded form.
Response jsonResponse(const JSON& object, int status, std::optional<std::string_view> idText)
{
    const auto id = object.find("id");
    std::string text;
    if (!idText || id == object.end() || !id->is_number_float()) {
        text = APIFormat::text(object);
    } else {
        // The writer's order (keys ascending, as the object holds them) with the id as sent.
        text = "{";
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it != object.begin()) text += ',';
            APIFormat::appendString(it.key(), text);
            text += ':';
            // Compares the position, not the key, so an "id" nested inside the result goes through
            // the writer as usual. The text goes in unquoted, which is valid because idText()
            // yields nothing but a number token the parser accepted.
            if (it == id)
                text += *idText;
            else
                APIFormat::appendJSON(*it, text);
        }
        text += '}';
    }
    // The connection writes the Content-Length of every reply with a body.
    Response reply = Response::json(std::move(text));
    reply.status = status;
    return reply;
}

// Reads the body a second time, event by event, to get the top-level id as typed. Gives nothing
// when the id is missing, is no floating-point number, or the body does not parse.
std::optional<std::string> idText(std::string_view body)
{
    // Only the numbers a double cannot hold as written need their text: integers within 64
    // bits come back as they were.
    struct IDReader : nlohmann::json_sax<JSON> {
        // Open objects and arrays together. The members of the message itself are seen at depth 1,
        // so the id in {"params":{"id":1.5}}, at depth 2, is passed over.
        int depth = 0;
        // True only between the key "id" and the start of its value.
        bool atID = false;
        std::optional<std::string> text;
        // Every value passes here, containers included, and ends the claim of the last key. For
        // {"id":[1.5]} start_array() clears the flag before the 1.5 arrives, so that number is not
        // taken for the id. Returning true tells the parser to go on.
        bool value()
        {
            atID = false;
            return true;
        }
        bool null() override { return value(); }
        bool boolean(bool) override { return value(); }
        bool number_integer(number_integer_t) override { return value(); }
        bool number_unsigned(number_unsigned_t) override { return value(); }
        bool number_float(number_float_t, const string_t& written) override
        {
            // The flag must be read before value() clears it. `written` is the token from the
            // body, where the double beside it may already be rounded.
            if (atID) text = written;
            return value();
        }
        bool string(string_t&) override { return value(); }
        bool binary(binary_t&) override { return value(); }
        bool start_object(std::size_t) override
        {
            value();
            ++depth;
            return true;
        }
        bool key(string_t& name) override
        {
            atID = depth == 1 && name == "id";
            // With a repeated key the last one counts: {"id":1.50,"id":7} ends without a text, as
            // the 7 is an integer and the 1.50 has been dropped here.
            if (atID) text.reset();
            return true;
        }
        bool end_object() override
        {
            --depth;
            return true;
        }
        bool start_array(std::size_t) override
        {
            value();
            ++depth;
            return true;
        }
        bool end_array() override
        {
            --depth;
            return true;
        }
        bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
    } reader;
    // The last two arguments demand that nothing follows the JSON value and that comments are
    // errors. On failure a text already found is discarded.
    if (!JSON::sax_parse(body, &reader, nlohmann::detail::input_format_t::json, true, false)) return std::nullopt;
    return reader.text;
}

// Takes scheme, host and optional port apart and returns the host in lower case; anything else
// gives nullopt. Scheme https, host Pult and port 8443 yield "pult"; the same with a trailing
// slash yields nothing.
std::optional<std::string> originHost(std::string_view origin)
{
    const auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const std::size_t schemeEnd = origin.find("://");
    // A scheme of length zero is refused before front() is read, so front() has a character to
    // look at.
    if (schemeEnd == std::string_view::npos || schemeEnd == 0 || !isAlpha(origin.front())) return std::nullopt;
    for (const char c : origin.substr(0, schemeEnd))
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    std::string_view rest = origin.substr(schemeEnd + 3);
    std::string_view host;
    if (rest.starts_with('[')) {
        const std::size_t close = rest.find(']');
        // A `close` of 1 means empty brackets. Only the characters between them are tested, not
        // whether they form a valid IPv6 address.
        if (close == std::string_view::npos || close == 1) return std::nullopt;
        for (const char c : rest.substr(1, close - 1))
            if (!isDigit(c) && !(c >= 'a' && c <= 'f') && !(c >= 'A' && c <= 'F') && c != ':' && c != '.')
                return std::nullopt;
        // The brackets stay part of the host, which is what acceptsOrigin() compares with "[::1]".
        host = rest.substr(0, close + 1);
    } else {
        // Stops at the first character a plain name cannot have and leaves the judgement to the
        // check of the remainder: in user@host the scan ends at "@", which is no port, so the
        // whole origin is refused.
        std::size_t end = 0;
        while (end < rest.size() && (isAlpha(rest[end]) || isDigit(rest[end]) || rest[end] == '-' || rest[end] == '.' ||
                                     rest[end] == '_' || rest[end] == '~'))
            ++end;
        if (end == 0) return std::nullopt;
        host = rest.substr(0, end);
    }
    rest.remove_prefix(host.size());
    // Nothing may follow but a port: no path, query, fragment, user or further name.
    if (!rest.empty()) {
        // A colon and one to five digits, so the remainder is 2 to 6 characters long: ":8080" has
        // 5, a lone ":" fails.
        if (rest.front() != ':' || rest.size() < 2 || rest.size() > 6) return std::nullopt;
        for (const char c : rest.substr(1))
            if (!isDigit(c)) return std::nullopt;
    }
    return text::asciiLower(host);
}

// Compares host names only, not ports or schemes: an Origin on host pult, port 3000, matches a
// Host header of pult:8080. A header that is present but cannot be taken apart is refused, while a
// missing one passes, as clients other than browsers usually send none.
bool acceptsOrigin(const Request& request)
{
    const auto origin = request.header("origin");
    if (!origin || origin->empty() || *origin == "null") return true;
    const auto parsed = originHost(*origin);
    if (!parsed) return false;
    const std::string& host = *parsed;
    if (host == "localhost" || host == "127.0.0.1" || host == "[::1]") return true;
    // The first non-empty piece of the authority split at ":": for "[::1]:8080" that is "[",
    // which no origin's host equals, so only names and IPv4 addresses compare here.
    const std::string authority = text::asciiLower(request.host());
    // A view into `authority`, which therefore has to be a named local and outlive the comparison.
    std::string_view rest = authority;
    while (rest.starts_with(':')) rest.remove_prefix(1);
    const std::string_view first = rest.substr(0, rest.find(':'));
    if (first.empty()) return false;
    return host == first;
}

// Dispatches one message. nullopt means that nothing is to be answered, which the route turns into
// an empty 202. Expects an object; the route has already turned arrays and plain values away.
asio::awaitable<std::optional<JSON>> handle(const JSON& message, const RouteContext& server,
                                            std::optional<HistorySource> source)
{
    const JSON* method = json::member(message, "method");
    if (!method || !method->is_string()) {
        // Without a method but with a result or an error this is a client's response, and a
        // response is not answered. Anything else without a method is an invalid request, answered
        // with its id if it has one.
        if (message.contains("result") || message.contains("error")) co_return std::nullopt;
        const JSON* id = json::member(message, "id");
        co_return errorResponse(id ? *id : JSON(nullptr), rpcInvalidRequest, "Ungültige Anfrage");
    }
    const JSON* id = json::member(message, "id");
    // No id makes the message a notification. It ends here whatever its method, so a tools/call
    // without an id runs no tool.
    if (!id) co_return std::nullopt;
    // An id that is null, an object or an array is handled like a missing one.
    if (!id->is_string() && !id->is_number() && !id->is_boolean()) co_return std::nullopt;
    const JSON* given = json::member(message, "params");
    const JSON params = given && given->is_object() ? *given : JSON::object();
    const auto& name = method->get_ref<const std::string&>();
    if (name == "initialize") co_return rpcResult(*id, mcpInitializeResult(params));
    if (name == "ping") co_return rpcResult(*id, JSON::object());
    if (name == "tools/list") {
        JSON list = JSON::array();
        for (const auto& tool : tools(server, source)) list.push_back(tool.listing());
        co_return rpcResult(*id, JSON{{"tools", std::move(list)}});
    }
    if (name == "tools/call") co_return co_await mcpCallTool(*id, params, server, source);
    co_return errorResponse(*id, rpcMethodNotFound, "Methode nicht unterstützt: " + name);
}

// Arguments.

std::optional<std::string> stringArgument(const JSON& arguments, std::string_view key)
{
    const JSON* m = json::member(arguments, key);
    return m && m->is_string() ? std::optional<std::string>(m->get<std::string>()) : std::nullopt;
}

// Reads a whole number leniently: fractions are cut towards zero, so 2.9 gives 2 and -2.9 gives
// -2. What is missing, no number or beyond 64 signed bits gives the fallback and is not clamped.
std::int64_t intArgument(const JSON& arguments, std::string_view key, std::int64_t fallback)
{
    const JSON* m = json::member(arguments, key);
    if (!m) return fallback;
    // nlohmann calls unsigned numbers integers too, hence the second test. Its parser stores 5 as
    // unsigned and -5 as signed, so only negative numbers from a parsed body end here.
    if (m->is_number_integer() && !m->is_number_unsigned()) return m->get<std::int64_t>();
    if (m->is_number_unsigned()) {
        const auto u = m->get<std::uint64_t>();
        // 9223372036854775807 is still returned; one more would not fit the signed type and gives
        // the fallback.
        return u <= static_cast<std::uint64_t>(INT64_MAX) ? static_cast<std::int64_t>(u) : fallback;
    }
    if (m->is_number_float()) {
        const double d = std::trunc(m->get<double>());
        // 2^63 is the first double beyond the range; NaN fails both comparisons.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return fallback;
        // Reached only within the range, since converting a double outside it is undefined
        // behaviour.
        return static_cast<std::int64_t>(d);
    }
    return fallback;
}

// An empty result keeps "not given" apart from false; 0, 1 and "true" count as not given.
std::optional<bool> boolArgument(const JSON& arguments, std::string_view key)
{
    const JSON* m = json::member(arguments, key);
    return m && m->is_boolean() ? std::optional<bool>(m->get<bool>()) : std::nullopt;
}

// Schema builders.

JSON stringProperty(std::string description, std::vector<std::string> values)
{
    JSON p{{"type", "string"}, {"description", std::move(description)}};
    // "enum" is left out when there are no values, since an empty list would permit no text at
    // all.
    if (!values.empty()) p["enum"] = std::move(values);
    return p;
}

// The bounds only describe the argument to the client; intArgument() does not enforce them.
JSON integerProperty(std::string description, std::int64_t minimum, std::optional<std::int64_t> maximum)
{
    JSON p{{"type", "integer"}, {"description", std::move(description)}, {"minimum", minimum}};
    if (maximum) p["maximum"] = *maximum;
    return p;
}

// Tool helpers.

std::string clock(const JSON* seconds)
{
    if (!seconds || !seconds->is_number()) return "--:--";
    const double value = std::floor(seconds->get<double>());
    // Beyond a few hundred years a clock says nothing; such a value counts as missing.
    if (!std::isfinite(value) || value < -1e12 || value > 1e12) return "--:--";
    // Must come after the range check, as converting infinity or NaN to an integer is undefined.
    // The check also limits the digits, so the buffer has room to spare.
    const auto s = static_cast<long long>(value);
    char buffer[48];
    if (s < 3600)
        std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", s / 60, s % 60);
    else
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return buffer;
}

namespace {

// A text unchanged, a whole number without a fraction, anything else by the writer.
std::string mcpPlainText(const JSON& value)
{
    if (value.is_string()) return value.get<std::string>();
    return APIFormat::text(value);
}

} // namespace

// Writes a headline, then a line for each sentence such as "#12 01:05–01:09" and its text, with
// the translations indented below. Missing members become "?", "--:--" or nothing, so an
// incomplete transcript still gives a readable text.
std::string transcriptText(const JSON& transcript)
{
    const JSON* listed = json::member(transcript, "sentences");
    std::vector<const JSON*> sentences;
    if (listed && listed->is_array()) {
        // All or nothing: one entry that is no object leaves the list empty, so the loops below
        // can look up members in each entry unchecked. The pointers refer into `transcript`.
        bool allObjects = true;
        for (const auto& s : *listed) allObjects = allObjects && s.is_object();
        if (allObjects)
            for (const auto& s : *listed) sentences.push_back(&s);
    }
    const JSON* session = json::member(transcript, "session");
    // The transcript's own count, which may exceed the sentences listed: count 40 with 10 listed
    // reads "40 Sätze · gezeigt 10". Without it both numbers are the listed ones.
    const JSON* count = json::member(transcript, "count");
    std::string out = "Sitzung " + (session ? mcpPlainText(*session) : std::string("?")) + " · " +
                      (count ? mcpPlainText(*count) : std::to_string(sentences.size())) + " Sätze · gezeigt " +
                      std::to_string(sentences.size());
    for (const JSON* s : sentences) {
        const JSON* seq = json::member(*s, "seq");
        const JSON* text = json::member(*s, "text");
        out += "\n#" + (seq ? mcpPlainText(*seq) : std::string("?")) + " " + clock(json::member(*s, "start")) + "–" +
               clock(json::member(*s, "end")) + " " + (text && text->is_string() ? text->get<std::string>() : "");
        if (const JSON* quote = json::member(*s, "quote"); quote && quote->is_string())
            out += " [Zitat " + quote->get<std::string>() + "]";
        if (const JSON* translations = json::member(*s, "translations"); translations && translations->is_object()) {
            // The translations too are shown together or not at all; the test first keeps
            // get<std::string>() from throwing halfway through a sentence.
            bool allTexts = true;
            for (const auto& [code, value] : translations->items()) allTexts = allTexts && value.is_string();
            // nlohmann keeps object keys sorted, so the codes come in ascending order.
            if (allTexts)
                for (const auto& [code, value] : translations->items())
                    out += "\n  " + code + ": " + value.get<std::string>();
        }
    }
    if (!sentences.empty()) {
        // The number of the last sentence shown is where the next call goes on. The hint is left
        // out when that number is no integer.
        const JSON* seq = json::member(*sentences.back(), "seq");
        if (seq && seq->is_number_integer()) out += "\n(weiter mit since=" + mcpPlainText(*seq) + ")";
    }
    return out;
}

// Copies only the named members and checks none of their values; any other argument is dropped.
JSON videoArguments(const JSON& arguments)
{
    JSON kept = JSON::object();
    for (const char* key : {"enabled", "modus", "ndiSource", "raster", "kachel", "ausschnitt"})
        if (const JSON* m = json::member(arguments, key)) kept[key] = *m;
    return kept;
}

// Strips "alt" and "neu" from every entry of both lists. The parameter is a copy of its own, so
// the caller's history keeps them.
JSON withoutValues(JSON history)
{
    for (const char* key : {"eintraege", "wiederholbar"}) {
        auto it = history.find(key);
        if (it == history.end()) continue;
        bool objects = it->is_array();
        if (objects)
            for (const auto& e : *it) objects = objects && e.is_object();
        // A list with a foreign entry is removed whole, as erasing a key from something that is no
        // object throws. The erase also invalidates `it`, so the loop has to move on at once.
        if (!objects) {
            history.erase(key);
            continue;
        }
        for (auto& e : *it) {
            e.erase("alt");
            e.erase("neu");
        }
    }
    return history;
}

} // namespace MCP

// Routes.

void addMCPRoutes(Router& router, const RouteContext& routes)
{
    router.post("/mcp", routes.guarded([](const RouteContext& self, Request& request,
                                          LiveRequestContext& context) -> asio::awaitable<Response> {
        const auto held = co_await self.resolveRole(request, context);
        // A login cookie that another page sent along (an Origin of another host, also
        // "null") gives no role here; the Origin rule below is for token clients.
        if (held.foreignCookie) throw HTTPError(403, "Origin nicht erlaubt");
        // 401 with WWW-Authenticate is for callers without any role, 403 below for those whose
        // role is not enough. The foreign cookie is refused before, or it would be told to
        // authenticate.
        if (!held.role)
            throw HTTPError(401, "Token „Alles“ nötig (Authorization: Bearer …)",
                            {HTTPHeader{"WWW-Authenticate", "Bearer realm=\"kelvane-live\""}});
        if (*held.role != Role::admin) throw HTTPError(403, "Token „Alles“ nötig");
        if (!MCP::acceptsOrigin(request)) throw HTTPError(403, "Origin nicht erlaubt");
        // The header is optional. It is checked before the body is read, so no id is known yet and
        // the error carries null.
        if (const auto version = request.header("MCP-Protocol-Version");
            version && !MCP::supportedVersions().contains(*version))
            co_return MCP::jsonResponse(
                MCP::errorResponse(nullptr, rpcInvalidRequest,
                                   "Protokollversion " + std::string(*version) + " nicht unterstützt"),
                400);
        // Kept as text after the parse because idText() may need to read it again.
        const std::string body = co_await request.collectBody(mcpBodyLimit);
        const auto parsed = APIFormat::parse(body);
        // Arrays pass this test to get the message of their own below; a bare value such as 42 is
        // answered like unreadable JSON.
        if (!parsed || !(parsed->is_object() || parsed->is_array()))
            co_return MCP::jsonResponse(MCP::errorResponse(nullptr, rpcParseError, "JSON nicht lesbar"), 400);
        if (parsed->is_array())
            co_return MCP::jsonResponse(
                MCP::errorResponse(nullptr, rpcInvalidRequest, "Nur einzelne Nachrichten, keine Stapel"), 400);
        // handle() works on references to `parsed`, which lives in this coroutine's frame until
        // the answer is there.
        const auto answer = co_await MCP::handle(*parsed, self, HistoryContext::source(context));
        if (!answer) co_return Response::empty(202);
        // Only an id that is no whole number loses its text in the parse; only then is the body read again.
        std::optional<std::string> sentID;
        if (const auto id = parsed->find("id"); id != parsed->end() && id->is_number_float())
            sentID = MCP::idText(body);
        // The status is 200 for JSON-RPC errors from handle() too, for instance an unknown method;
        // the error is in the body.
        co_return MCP::jsonResponse(*answer, 200, sentID);
    }));
    // Answers GET and DELETE alike. It captures nothing, so the same lambda can serve both routes.
    auto notAllowed = [](const RouteContext& self, Request& request,
                         LiveRequestContext& context) -> asio::awaitable<Response> {
        // A client without a token learns here too how to authenticate, as on POST.
        const auto held = co_await self.resolveRole(request, context);
        if (!held.role && !held.foreignCookie)
            throw HTTPError(401, "Anmeldung nötig", {HTTPHeader{"WWW-Authenticate", "Bearer realm=\"kelvane-live\""}});
        // Callers with a role and those with a foreign cookie, whom the 401 above leaves out, are
        // judged here before the 405 is given.
        co_await self.requireRole(Role::admin, request, context);
        Response reply(405);
        reply.set("Allow", "POST");
        co_return reply;
    };
    router.get("/mcp", routes.guarded(notAllowed));
    router.del("/mcp", routes.guarded(notAllowed));
}

} // namespace kelvane
