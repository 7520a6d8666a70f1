#pragma once

// The one JSON writer of the server's answers (JSON API, its event stream, MCP, the history
// and the smaller route groups) and the envelope of stream messages. The form is fixed byte
// for byte, so tools may compare answers as text:
//  - compact, no blank anywhere, keys in ascending byte order of their UTF-8 form;
//  - a double that is whole and below 1e15 in magnitude as an integer (3.0 → 3, -0.0 → 0),
//    any other finite double as the shortest text that reads back as the same double, NaN
//    and the infinities as null;
//  - in strings only \t \n \r \" \\ as short escapes, every other control character as
//    \u00XX with lower-case digits, the slash and everything beyond ASCII unescaped;
//    bytes that are no UTF-8 become U+FFFD.
// Pure functions: no state, callable from any thread.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/util/JSONFwd.hpp"
#include "server/format/LangFilter.hpp"

namespace kelvane {

// A request error of an API operation, answered 400 or 404 with its German message.
class APIError : public std::runtime_error {
public:
    // internal: a failure of the server's own (a file it cannot write), 500 with its text.
    enum class Kind { badRequest, notFound, internal };
    APIError(Kind kind, std::string message) : std::runtime_error(message), kind_(kind), message_(std::move(message)) {}
    static APIError badRequest(std::string message) { return APIError(Kind::badRequest, std::move(message)); }
    static APIError notFound(std::string message) { return APIError(Kind::notFound, std::move(message)); }
    static APIError internal(std::string message) { return APIError(Kind::internal, std::move(message)); }
    Kind kind() const noexcept { return kind_; }
    const std::string& message() const noexcept { return message_; }

private:
    Kind kind_;
    std::string message_;
};

namespace APIFormat {

// Appends the compact JSON text of `value`. Never throws except for lack of memory.
void appendJSON(const JSON& value, std::string& out);
// One JSON string literal, quotes included.
void appendString(std::string_view text, std::string& out);
// One number by the number rule.
void appendDouble(double value, std::string& out);
// The text of a copy of `object` whose "type" is `type` (an existing "type" is replaced).
std::string message(std::string_view type, JSON object);

// The whole text of `value`.
std::string text(const JSON& value);

// Bodies nested deeper than this are no JSON for the API: refused before parsing, so no
// parse or walk of a hostile body can exhaust the stack.
inline constexpr int maxDepth = 128;
// The parsed body, or none when it is no JSON, is nested deeper than maxDepth or holds a
// number too large for a double.
std::optional<JSON> parse(std::string_view body);
// The body as an object; any other value, and text that is no JSON, as an empty object.
JSON parseObject(std::string_view body);

} // namespace APIFormat

} // namespace kelvane
