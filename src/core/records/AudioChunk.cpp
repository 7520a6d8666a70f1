#include "core/records/AudioChunk.hpp"

#include <algorithm>

namespace kelvane {

double AudioChunk::duration() const
{
    if (sampleRate == 0) return 0;
    return static_cast<double>(samples.size()) / sampleRate;
}

double AudioChunk::peak() const
{
    // Separate minimum and maximum keep the loop branch-free, so the compiler can vectorise it;
    // the magnitude is formed in 32 bits where -32768 has a positive counterpart.
    std::int16_t lo = 0;
    std::int16_t hi = 0;
    for (std::int16_t s : samples) {
        lo = std::min(lo, s);
        hi = std::max(hi, s);
    }
    std::int32_t magnitude = std::max(-static_cast<std::int32_t>(lo), static_cast<std::int32_t>(hi));
    return static_cast<double>(magnitude) / 32768.0;
}

} // namespace kelvane
