#include "core/pipeline/RuntimeFormat.hpp"

#include <cmath>
#include <cstdint>

#include <fmt/format.h>

namespace kelvane {

std::string RuntimeFormat::countdown(double seconds)
{
    // A broken estimate shows as a dash rather than as a believable figure.
    if (!std::isfinite(seconds)) return "–";
    double up = std::ceil(seconds);
    // Beyond this no stop time is meaningful and the integer conversion would overflow.
    constexpr double limit = 9.0e15;
    auto s = static_cast<std::int64_t>(up <= 0 ? 0.0 : std::fmin(up, limit));
    if (s <= 119) return fmt::format("{} s", s);
    if (s <= 3599) return fmt::format("{}:{:02} min", s / 60, s % 60);
    return fmt::format("{}:{:02} h", s / 3600, (s % 3600) / 60);
}

} // namespace kelvane
