#pragma once

#include <cstdint>
#include <vector>

namespace kelvane {

// One block of mono 16-bit audio on a source's time axis.
struct AudioChunk {
    std::vector<std::int16_t> samples;
    double sampleRate = 0;
    // Position of the first sample on the source's time axis, seconds.
    double time = 0;

    // Seconds of audio; 0 for a chunk without a sample rate.
    double duration() const;
    // Largest magnitude divided by 32768, so -32768 gives exactly 1.0; 0 without samples.
    double peak() const;

    bool operator==(const AudioChunk&) const = default;
};

} // namespace kelvane
