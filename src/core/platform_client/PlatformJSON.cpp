/*
 * Reads typed fields out of JSON and writes JSON in one fixed form. The keyed readers go through
 * member(), directly or by way of text(), which folds a non-object, an absent key and a null into
 * one null pointer, so callers test a single missing case. Dates are parsed by hand into seconds
 * since 1970. Writing first rewrites whole doubles, then dumps, then escapes slashes. No state is
 * shared between calls.
 */
#include "core/platform_client/PlatformJSON.hpp"

#include <charconv>
#include <cmath>
#include <ctime>

#include "core/util/JSON.hpp"
#include "core/util/JSONSlashes.hpp"

namespace kelvane::platform {

namespace {

// Checks the range before touching a character, and the digits before converting, because
// from_chars alone would accept a minus sign. On false, out is not set.
bool platformDigits(std::string_view s, std::size_t at, std::size_t count, int& out)
{
    if (at + count > s.size()) return false;
    for (std::size_t i = at; i < at + count; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    std::from_chars(s.data() + at, s.data() + at + count, out);
    return true;
}

// Whole doubles go out as integers, as the platform's own writer does (1, not 1.0); everything
// else keeps nlohmann's shortest round-trip form.
JSON platformWholeNumbers(const JSON& value)
{
    if (value.is_number_float()) {
        const double v = value.get<double>();
        // Below 9.0e15 a double still holds whole numbers exactly and the cast fits: 2.0 goes out
        // as 2, while 0.5 stays a double.
        if (std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 9.0e15) return static_cast<std::int64_t>(v);
        return value;
    }
    if (value.is_object()) {
        JSON out = JSON::object();
        for (auto it = value.begin(); it != value.end(); ++it) out[it.key()] = platformWholeNumbers(it.value());
        return out;
    }
    if (value.is_array()) {
        JSON out = JSON::array();
        for (const auto& element : value) out.push_back(platformWholeNumbers(element));
        return out;
    }
    return value;
}

} // namespace

// The pointer leads into the caller's object and is good only while that object lives and the
// entry stays in place.
const JSON* member(const JSON& object, std::string_view key)
{
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

std::optional<std::string> text(const JSON& object, std::string_view key)
{
    const JSON* v = member(object, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<std::int64_t> ganzzahl(const JSON& object, std::string_view key)
{
    const JSON* v = member(object, key);
    if (!v || !v->is_number() || v->is_boolean()) return std::nullopt;
    if (v->is_number_integer()) return v->get<std::int64_t>();
    const double d = v->get<double>();
    // The bound lies just under 2^63, about 9.223e18, so the cast below cannot overflow. 3.0 gives
    // 3 and 3.5 gives nothing.
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(d);
}

std::optional<std::int64_t> integer(const JSON& value)
{
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_number_unsigned()) return static_cast<std::int64_t>(value.get<std::uint64_t>());
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18) return std::nullopt;
        // Cuts toward zero: 2.7 gives 2 and -2.7 gives -2.
        return static_cast<std::int64_t>(std::trunc(d));
    }
    return std::nullopt;
}

std::optional<std::int64_t> integer(const JSON& object, std::string_view key)
{
    const JSON* v = member(object, key);
    if (!v) return std::nullopt;
    return integer(*v);
}

std::optional<double> number(const JSON& object, std::string_view key)
{
    const JSON* v = member(object, key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

std::optional<bool> flag(const JSON& object, std::string_view key)
{
    const JSON* v = member(object, key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

const JSON* objectField(const JSON& object, std::string_view key)
{
    const JSON* v = member(object, key);
    return v && v->is_object() ? v : nullptr;
}

const JSON* objectList(const JSON& object, std::string_view key)
{
    const JSON* v = member(object, key);
    if (!v || !v->is_array()) return nullptr;
    // An empty array passes and is returned as an empty list, not as missing.
    for (const auto& element : *v)
        if (!element.is_object()) return nullptr;
    return v;
}

std::optional<std::vector<std::string>> textList(const JSON& object, std::string_view key)
{
    const JSON* v = member(object, key);
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(v->size());
    for (const auto& element : *v) {
        if (!element.is_string()) return std::nullopt;
        out.push_back(element.get<std::string>());
    }
    return out;
}

// Reads fixed positions, then an optional fraction, then a required zone.
// "1970-01-02T01:00:00.5+01:00" gives 90000 from the clock fields, less 3600 for the zone, plus
// 0.5, so 86400.5.
std::optional<double> datum(std::string_view s)
{
    int year, month, day, hour, minute, second;
    // The length test comes first: it covers the separators read here and s[19] further down.
    // Twenty characters are the shortest valid form, seconds followed directly by "Z".
    if (s.size() < 20 || !platformDigits(s, 0, 4, year) || s[4] != '-' || !platformDigits(s, 5, 2, month) ||
        s[7] != '-' || !platformDigits(s, 8, 2, day) || s[10] != 'T' || !platformDigits(s, 11, 2, hour) ||
        s[13] != ':' || !platformDigits(s, 14, 2, minute) || s[16] != ':' || !platformDigits(s, 17, 2, second))
        return std::nullopt;
    static constexpr int monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes the table. A leap second, written as 60, is refused.
    if (month < 1 || month > 12 || day < 1 || day > monthDays[month - 1] || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    std::size_t at = 19;
    double fraction = 0;
    if (s[at] == '.') {
        const std::size_t start = ++at;
        double scale = 0.1;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
            fraction += (s[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        // A point needs at least one digit after it.
        if (at == start) return std::nullopt;
    }
    int offset = 0;
    if (at < s.size() && s[at] == 'Z') {
        ++at;
    } else if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
        int oh, om;
        // The size is tested before the colon is read, since the text may end right after the
        // hours.
        if (!platformDigits(s, at + 1, 2, oh) || at + 3 >= s.size() || s[at + 3] != ':' ||
            !platformDigits(s, at + 4, 2, om) || oh > 23 || om > 59)
            return std::nullopt;
        // Seconds by which the local clock is ahead of UTC, hence subtracted at the end: "+02:00"
        // gives 7200 and "-02:00" gives -7200.
        offset = (oh * 60 + om) * 60 * (s[at] == '-' ? -1 : 1);
        at += 6;
    } else {
        return std::nullopt;
    }
    // Text left over after the zone makes the whole date invalid.
    if (at != s.size()) return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm takes the fields as UTC, so the machine's own time zone has no influence.
    return static_cast<double>(::timegm(&tm) - offset) + fraction;
}

std::optional<double> datum(const JSON& object, std::string_view key)
{
    auto t = text(object, key);
    if (!t) return std::nullopt;
    return datum(*t);
}

std::optional<JSON> parse(std::string_view bytes)
{
    // The false turns exceptions off; bad input comes back as a discarded value instead.
    JSON parsed = JSON::parse(bytes, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

std::string write(const JSON& value)
{
    try {
        // Escaping can run over the finished text because in compact JSON a slash occurs only
        // inside a string. The false passed to dump leaves non-ASCII characters as UTF-8.
        return json::withEscapedSlashes(
            platformWholeNumbers(value).dump(-1, ' ', false, JSON::error_handler_t::strict));
    } catch (const JSON::exception&) {
        // Only ill-formed UTF-8 in a text gets here; the builders answer with empty bytes.
        return {};
    }
}

} // namespace kelvane::platform
