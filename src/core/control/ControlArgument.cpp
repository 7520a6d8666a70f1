/*
 * Turns an OSC argument of any of its three types into the text that the command parser reads.
 */
#include "core/control/ControlArgument.hpp"

#include <charconv>
#include <cmath>

namespace kelvane {

std::string ControlArgument::text() const
{
    if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    const double d = std::get<double>(value);
    // Must precede the cast below, which is undefined for NaN and infinity.
    if (!std::isfinite(d)) return {};
    // 2^63 itself is out of range; -2^63 is in.
    if (d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
        return std::to_string(static_cast<std::int64_t>(d));
    // Whole numbers beyond 64 bits also land here: 1e300 gives "1e+300".
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
    if (ec != std::errc{}) return {};
    return std::string(buffer, end);
}

} // namespace kelvane
