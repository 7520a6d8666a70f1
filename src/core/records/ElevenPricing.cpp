/*
 * Resolves a tier name to a price key and derives from it the dollar price of a credit and the
 * German text that explains it. Display name, price and explanation share one key lookup, so they
 * agree on the tier.
 */
#include "core/records/ElevenPricing.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

#include "core/text/Text.hpp"

namespace kelvane {

namespace {

// de_DE grouping of a whole number that is not negative: 100000 -> "100.000".
std::string germanInteger(std::int64_t value)
{
    std::string digits = std::to_string(value);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A dot goes in when the digits still to come are a multiple of three: for 97500 at i = 2,
        // giving 97.500. A minus sign would count as a digit (-100 would give -.100), so callers
        // pass magnitudes.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back('.');
        out.push_back(digits[i]);
    }
    return out;
}

// Shortest text that reads back as the same double; an exponent where that is shorter (0.00008 -> "8e-05").
std::string shortestDouble(double value)
{
    // The shortest form of a double has at most 24 characters, so 32 are enough.
    std::array<char, 32> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (ec != std::errc{}) return std::to_string(value);
    return std::string(buffer.data(), end);
}

std::optional<double> monthlyPrice(std::string_view key)
{
    for (const auto& [name, price] : ElevenPricing::monatspreis)
        if (name == key) return price;
    return std::nullopt;
}

std::string upperFirst(std::string_view text)
{
    if (text.empty()) return {};
    std::string_view first = text::prefixGraphemes(text, 1);
    // The rest is cut at the byte length of the first grapheme, so a multi-byte first character is
    // not split.
    return text::upper(first) + std::string(text.substr(first.size()));
}

} // namespace

std::optional<std::string_view> ElevenPricing::tierKey(std::string_view name)
{
    std::string lowered = text::lower(name);
    std::vector<std::string_view> keys;
    for (const auto& entry : monatspreis) keys.push_back(entry.first);
    // Lets the longest key win should one key ever begin with another; none of the present ones
    // does.
    std::stable_sort(keys.begin(), keys.end(),
                     [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
    // The returned view points into the static table, not into `lowered`, so it outlives this
    // call.
    for (std::string_view key : keys)
        if (std::string_view(lowered).starts_with(key)) return key;
    return std::nullopt;
}

std::string ElevenPricing::tierName(std::string_view name)
{
    if (auto key = tierKey(name)) return upperFirst(*key);
    return upperFirst(name);
}

std::optional<double> ElevenPricing::usdJeCredit(std::string_view tier, std::optional<std::int64_t> limit)
{
    auto key = tierKey(tier);
    if (!key || !limit || *limit <= 0) return std::nullopt;
    // The dereference holds because `tierKey` returns only keys from the table searched here.
    // "creator" with 100000 credits gives 0.00022; "free" gives 0, not nullopt.
    return *monthlyPrice(*key) / static_cast<double>(*limit);
}

std::string ElevenPricing::source(std::string_view tier, std::optional<std::int64_t> limit)
{
    auto key = tierKey(tier);
    if (key && limit && *limit > 0) {
        auto price = static_cast<std::int64_t>(std::llround(*monthlyPrice(*key)));
        return tierName(tier) + ": " + germanInteger(price) + " $ / " + germanInteger(*limit) + " Credits";
    }
    return "Annahme " + shortestDouble(standardUSDJeCredit) + " $ je Credit";
}

std::string ElevenPricing::ganzzahl(std::int64_t value)
{
    if (value < 0) return "-" + germanInteger(-value);
    return germanInteger(value);
}

} // namespace kelvane
