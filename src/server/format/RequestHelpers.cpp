/*
 * Reads single values out of request text and JSON bodies and answers an empty optional where the
 * input does not fit. The JSON getters share one path: jsonValue parses the whole body and takes
 * one member, and the typed getters check and convert it, so reading several keys parses the body
 * once per key. The text readers use from_chars and insist that it consumes everything. Nothing is
 * kept between calls.
 */
#include "server/format/RequestHelpers.hpp"

#include <charconv>
#include <cmath>

#include "core/util/JSON.hpp"
#include "server/format/APIFormat.hpp"

namespace kelvane {

bool containsUnsafeCharacter(std::string_view text)
{
    for (unsigned char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return true;
    }
    return false;
}

bool isSafePathComponent(std::string_view text)
{
    if (text.empty() || text.size() > 200) return false;
    // Also rules out "." and "..".
    if (text.front() == '.') return false;
    return !containsUnsafeCharacter(text);
}

std::optional<std::int64_t> decimalInteger(std::string_view text)
{
    // from_chars reads a "-" itself but no "+"; one sign at most.
    const bool plus = text.starts_with('+');
    if (plus) text.remove_prefix(1);
    const std::string_view digits = !plus && text.starts_with('-') ? text.substr(1) : text;
    // After a "+" a "-" is not skipped, so "+-5" fails here, as do "", "-" and "--5".
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Two ways to fail: 9223372036854775808 is out of range, while "12a" parses as 12 but ends
    // before the "a".
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<JSON> jsonValue(std::string_view body, std::string_view key)
{
    // The API's parse: a body nested too deep or with a number beyond the double range is no
    // JSON, so no field of it reaches a conversion.
    auto parsed = APIFormat::parse(body);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    auto it = parsed->find(key);
    if (it == parsed->end()) return std::nullopt;
    return std::move(*it);
}

std::optional<std::string> jsonString(std::string_view body, std::string_view key)
{
    auto v = jsonValue(body, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<bool> jsonBool(std::string_view body, std::string_view key)
{
    auto v = jsonValue(body, key);
    if (!v) return std::nullopt;
    if (v->is_boolean()) return v->get<bool>();
    // Scripts often send 0 and 1 for a switch.
    if (v->is_number()) {
        // Compared as a double, so 1.0 counts as true; 2 and 0.5 fall through to none.
        const double d = v->get<double>();
        if (d == 0) return false;
        if (d == 1) return true;
    }
    return std::nullopt;
}

std::optional<double> jsonNumber(std::string_view body, std::string_view key)
{
    auto v = jsonValue(body, key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

std::optional<double> finiteDecimal(std::string_view text)
{
    // from_chars takes a "-" but no "+"; one sign at most.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // Without this check "+-3" would lose its "+" and be read as -3.
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // from_chars itself accepts "inf" and "nan", hence isfinite; "1e999" fails by its error code
    // and "12 " by the end check.
    if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int64_t> jsonInteger(std::string_view body, std::string_view key)
{
    auto v = jsonValue(body, key);
    if (!v || !v->is_number()) return std::nullopt;
    try {
        return json::decode<std::int64_t>(*v);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

std::optional<double> jsonSeconds(std::string_view body, std::string_view key)
{
    auto v = jsonNumber(body, key);
    // -0.0 passes, because it does not compare below zero.
    if (!v || !std::isfinite(*v) || *v < 0) return std::nullopt;
    return v;
}

} // namespace kelvane
