/*
 * Accumulates peak and sum of squares sample by sample, so RMS needs no stored audio.
 */
#include "core/voice/LevelStats.hpp"

#include <algorithm>
#include <cmath>

namespace kelvane {

double LevelStats::rms() const { return count > 0 ? std::sqrt(sumSquares / static_cast<double>(count)) : 0.0; }

void LevelStats::add(float value)
{
    const double magnitude = std::fabs(static_cast<double>(value));
    peak = std::max(peak, magnitude);
    sumSquares += magnitude * magnitude;
    ++count;
}

void LevelStats::add(std::span<const float> values)
{
    for (float v : values) add(v);
}

LevelStats::Level LevelStats::take()
{
    // Both values are read before the reset below wipes them; an empty accumulator gives 0 for
    // each.
    Level level{std::min(peak, 1.0), std::min(rms(), 1.0)};
    *this = LevelStats{};
    return level;
}

} // namespace kelvane
