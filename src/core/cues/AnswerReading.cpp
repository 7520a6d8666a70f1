/*
 * Turns loosely typed JSON values into checked texts and numbers. number() passes a JSON number
 * through and hands a string to decimal(), which checks the whole spelling by hand before
 * std::from_chars converts it. A missing pointer or a value of the wrong type gives nullopt, and
 * no function keeps state between calls.
 */
#include "core/cues/AnswerReading.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"

namespace kelvane::answer {

std::optional<std::string> text(const JSON* value, std::size_t bound)
{
    if (!value || !value->is_string()) return std::nullopt;
    // Trimmed before it is cut, so blanks at the front do not use up the bound.
    const auto trimmed = text::trim(value->get_ref<const std::string&>());
    if (trimmed.empty() || text::asciiLower(trimmed) == "null") return std::nullopt;
    return std::string(text::prefixGraphemes(trimmed, bound));
}

std::optional<double> decimal(std::string_view text)
{
    std::string s(text);
    // "0,75" becomes "0.75"; "1.234,5" becomes "1.234.5", stops the scan at its second point and
    // is refused.
    std::replace(s.begin(), s.end(), ',', '.');
    // Digits with one optional point, an optional sign and exponent: no "inf", "nan" or hex.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9') {
            ++digits;
        } else if (s[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        const std::size_t start = j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
        // An exponent needs a digit: "1e" and "1e+" are refused.
        if (j == start) return std::nullopt;
        i = j;
    }
    if (i != s.size()) return std::nullopt;
    const char* begin = s.data();
    // std::from_chars takes no leading plus. Reading *begin is valid because at least one digit
    // was found.
    if (*begin == '+') ++begin;
    double out = 0;
    auto [end, ec] = std::from_chars(begin, s.data() + s.size(), out);
    // A well-formed number beyond the range of double, such as "1e999", ends here.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return out;
}

std::optional<double> number(const JSON* value, bool trimBlanks)
{
    if (!value) return std::nullopt;
    if (value->is_number()) return value->get<double>();
    if (!value->is_string()) return std::nullopt;
    std::string_view s = value->get_ref<const std::string&>();
    if (trimBlanks) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    }
    return decimal(s);
}

double confidence(double value)
{
    // Tested first because std::clamp would hand NaN back unchanged.
    if (std::isnan(value)) return 0;
    return std::clamp(std::round(value * 100) / 100, 0.0, 1.0);
}

} // namespace kelvane::answer
