/*
 * Writes JSON values as compact text, parses request bodies within limits on nesting and numbers,
 * and reads a language filter from text. appendJSON walks a value recursively and hands strings to
 * appendString and floating-point numbers to appendDouble, all of them adding to one buffer of the
 * caller; text and message build on it. parse scans the brackets before the parser runs and checks
 * the numbers afterwards, and parseObject turns a refusal into an empty object. Nothing is kept
 * between calls.
 */
#include "server/format/APIFormat.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/util/JSON.hpp"
#include "server/format/RequestHelpers.hpp"

namespace kelvane {

namespace APIFormat {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

// Length of the valid UTF-8 sequence at `p` (1 to 4), or 0 when the bytes there are none.
std::size_t utf8Length(const unsigned char* p, std::size_t left)
{
    // The caller guarantees at least one byte. E2 82 AC gives 3; the same bytes cut off after 82
    // give 0, because cont also checks the bounds.
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    auto cont = [&](std::size_t i) { return i < left && (p[i] & 0xC0) == 0x80; };
    // C0 and C1 are left out, as they could only begin overlong forms. A stray continuation byte
    // (80 to BF) matches no range and ends at 0.
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (c == 0xE0 && p[1] < 0xA0) return 0; // overlong
        if (c == 0xED && p[1] > 0x9F) return 0; // surrogates
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        // Below F0 90 the form is overlong; above F4 8F the code point would exceed U+10FFFF.
        if (c == 0xF0 && p[1] < 0x90) return 0;
        if (c == 0xF4 && p[1] > 0x8F) return 0;
        return 4;
    }
    return 0;
}

} // namespace

// Bytes that need no change collect in a run from runStart to i and are copied in one go. Before
// each replacement the run is flushed, and afterwards runStart moves behind it. For a"b this
// writes a, then \", then b.
void appendString(std::string_view text, std::string& out)
{
    out.push_back('"');
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t runStart = 0;
    std::size_t i = 0;
    auto flush = [&](std::size_t end) {
        if (end > runStart) out.append(text.data() + runStart, end - runStart);
    };
    while (i < n) {
        const unsigned char c = p[i];
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            const std::size_t len = utf8Length(p + i, n - i);
            if (len > 0) {
                i += len;
                continue;
            }
            // Each invalid byte becomes one U+FFFD and the scan moves on by one byte only, so
            // valid text right after it survives: E2 41 gives the replacement character and "A".
            flush(i);
            out.append("\xEF\xBF\xBD");
            ++i;
            runStart = i;
            continue;
        }
        flush(i);
        switch (c) {
        case '\t': out.append("\\t"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        default: {
            const char escape[6] = {'\\', 'u', '0', '0', hexDigits[c >> 4], hexDigits[c & 0xF]};
            out.append(escape, 6);
        }
        }
        ++i;
        runStart = i;
    }
    flush(n);
    out.push_back('"');
}

void appendDouble(double x, std::string& out)
{
    // JSON has no spelling for infinity or NaN.
    if (!std::isfinite(x)) {
        out.append("null");
        return;
    }
    char buffer[32];
    // Whole numbers are written without fraction or exponent: 3.0 gives 3, and -0.0 gives 0. The
    // bound keeps the value well inside the 64-bit range, where the cast is defined.
    if (std::fabs(x) < 1e15 && x == std::round(x)) {
        const auto whole = static_cast<std::int64_t>(x);
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, whole);
        out.append(buffer, r.ptr);
        return;
    }
    // Without a format, to_chars writes the shortest text that reads back as the same double, so
    // 0.1 stays 0.1.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, x);
    out.append(buffer, r.ptr);
}

void appendJSON(const JSON& value, std::string& out)
{
    // Enough for both 64-bit types, whose longest values take 20 characters.
    char buffer[24];
    switch (value.type()) {
    case JSON::value_t::null:
    case JSON::value_t::discarded: out.append("null"); return;
    case JSON::value_t::string: appendString(value.get_ref<const std::string&>(), out); return;
    case JSON::value_t::boolean: out.append(value.get<bool>() ? "true" : "false"); return;
    case JSON::value_t::number_float: appendDouble(value.get<double>(), out); return;
    case JSON::value_t::number_integer: {
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, value.get<std::int64_t>());
        out.append(buffer, r.ptr);
        return;
    }
    case JSON::value_t::number_unsigned: {
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, value.get<std::uint64_t>());
        out.append(buffer, r.ptr);
        return;
    }
    case JSON::value_t::object: {
        // nlohmann keeps an object's members in a std::map: ascending byte order already.
        out.push_back('{');
        bool first = true;
        for (const auto& [key, member] : value.get_ref<const JSON::object_t&>()) {
            if (!first) out.push_back(',');
            first = false;
            appendString(key, out);
            out.push_back(':');
            appendJSON(member, out);
        }
        out.push_back('}');
        return;
    }
    case JSON::value_t::array: {
        out.push_back('[');
        bool first = true;
        for (const auto& element : value) {
            if (!first) out.push_back(',');
            first = false;
            appendJSON(element, out);
        }
        out.push_back(']');
        return;
    }
    case JSON::value_t::binary: appendString("<binary>", out); return;
    }
}

std::string text(const JSON& value)
{
    std::string out;
    appendJSON(value, out);
    return out;
}

// A value that is not an object is dropped for an empty one, and an existing "type" is
// overwritten. Type "x" with {"a":1} gives {"a":1,"type":"x"}.
std::string message(std::string_view type, JSON object)
{
    if (!object.is_object()) object = JSON::object();
    object["type"] = std::string(type);
    return text(object);
}

namespace {

// Whether brackets nest deeper than the limit anywhere outside strings.
bool tooDeep(std::string_view body)
{
    // Runs without recursion, before anything that recurses sees the value. A surplus closing
    // bracket takes the count below zero, but such text is not valid JSON and the parser refuses
    // it.
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return true;
        } else if (c == ']' || c == '}')
            --depth;
    }
    return false;
}

bool finiteNumbers(const JSON& value)
{
    switch (value.type()) {
    case JSON::value_t::number_float: return std::isfinite(value.get<double>());
    case JSON::value_t::array:
    case JSON::value_t::object:
        for (const auto& item : value)
            if (!finiteNumbers(item)) return false;
        return true;
    default: return true;
    }
}

} // namespace

std::optional<JSON> parse(std::string_view body)
{
    if (tooDeep(body)) return std::nullopt;
    JSON parsed = JSON::parse(body, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    // 1e999 parses as an infinity; no operation may see it as a number.
    if (!finiteNumbers(parsed)) return std::nullopt;
    return parsed;
}

// Malformed text, a refused body and a valid array all give the same empty object; a caller that
// must tell them apart needs parse.
JSON parseObject(std::string_view body)
{
    auto parsed = parse(body);
    if (parsed && parsed->is_object()) return std::move(*parsed);
    return JSON::object();
}

} // namespace APIFormat

namespace {

// Spaces, tabs and the other Unicode space separators; line breaks are not among them.
std::size_t spaceAt(std::string_view s, std::size_t i)
{
    // Gives the byte length of the space that starts at `i`, or 0; `i` must be inside the text. A
    // sequence cut off at the end counts as no space.
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || c == '\t') return 1;
    if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA0) return 2;
    if (c == 0xE1 && s.substr(i, 3) == "\xE1\x9A\x80") return 3;
    if (c == 0xE2 && i + 2 < s.size()) {
        const auto b1 = static_cast<unsigned char>(s[i + 1]);
        const auto b2 = static_cast<unsigned char>(s[i + 2]);
        if (b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xAF)) return 3;
        if (b1 == 0x81 && b2 == 0x9F) return 3;
    }
    if (c == 0xE3 && s.substr(i, 3) == "\xE3\x80\x80") return 3;
    return 0;
}

std::string_view trimSpaces(std::string_view s)
{
    while (!s.empty()) {
        const std::size_t n = spaceAt(s, 0);
        if (n == 0) break;
        s.remove_prefix(n);
    }
    while (!s.empty()) {
        bool cut = false;
        // UTF-8 cannot be read backwards directly, so each possible length is tried, and a space
        // must fill exactly the rest. For a text ending in C2 A0, A0 alone fails and both bytes
        // together match.
        for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n)
            if (spaceAt(s, s.size() - n) == n) {
                s.remove_suffix(n);
                cut = true;
                break;
            }
        if (!cut) break;
    }
    return s;
}

} // namespace

// Absent or blank text gives none(). "*" and "all" count only as the whole text in this spelling;
// in "all,de" the word is taken as a code like any other.
LangFilter LangFilter::parse(const std::optional<std::string>& text)
{
    if (!text) return none();
    const std::string_view trimmed = trimSpaces(*text);
    if (trimmed.empty()) return none();
    if (trimmed == "*" || trimmed == "all") return all();
    std::set<std::string> codes;
    std::size_t from = 0;
    // The `<=` admits the empty piece after a trailing comma, which is dropped below.
    while (from <= trimmed.size()) {
        const std::size_t comma = trimmed.find(',', from);
        const std::string_view piece =
            trimSpaces(trimmed.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
        // Unfit pieces are dropped without an error: "DE, ,en" gives de and en.
        if (!piece.empty() && piece.size() <= 12 && isSafePathComponent(piece)) {
            std::string code(piece);
            for (auto& c : code)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            codes.insert(std::move(code));
        }
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
    // If no piece was usable the result is none(), not a filter with an empty set.
    if (codes.empty()) return none();
    return some(std::move(codes));
}

} // namespace kelvane
