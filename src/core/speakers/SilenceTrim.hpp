#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/records/AudioChunk.hpp"

namespace kelvane {

// Cuts synthesized sentences to one shape (a fixed lead before the attack, the natural decay
// of the last word, a pad and soft fades) and shortens over-long pauses inside them with
// equal-power cross-fades. Pure functions on 16-bit mono samples.
namespace SilenceTrim {

inline constexpr double lead = 0.1;
inline constexpr double tail = 0.08;
inline constexpr double relativeThreshold = 0.01;
inline constexpr std::int32_t absoluteFloor = 16;
inline constexpr double fade = 0.005;
inline constexpr double decayThreshold = 0.00316;
inline constexpr double maxDecay = 0.25;
inline constexpr double decayTail = 0.04;
inline constexpr double fadeOut = 0.02;
inline constexpr double onsetGuard = 0.03;
inline constexpr double crossfade = 0.1;
inline constexpr double blockFade = 0.1;
inline constexpr double attackLookback = 0.15;

// `block`: a block of fixed shape with silence added where needed; `short_` (the keyword
// `short` is taken): a tight cut that adds nothing.
enum class Edges { block, short_ };

struct Thresholds {
    std::int32_t loud = 0;
    std::int32_t soft = 0;
    bool operator==(const Thresholds&) const = default;
};

struct BlockLayout {
    // Sample indices of the input; start may be negative and stop beyond the end.
    std::int64_t start = 0;
    std::int64_t stop = 0;
    std::int64_t onset = 0;
    std::int64_t decayEnd = 0;
    bool operator==(const BlockLayout&) const = default;
};

Thresholds thresholds(std::int32_t peak);
// The largest magnitude per consecutive frame of `frame` samples (the last may be shorter).
std::vector<std::int32_t> framePeaks(std::span<const std::int16_t> samples, std::int64_t frame);

std::vector<std::int16_t> trim(std::span<const std::int16_t> samples, double sampleRate, double lead, double tail,
                               double maxDecay, Edges edges);
// Edges block, lead 0.1 s, tail 0.08 s, maxDecay 0.25 s; same rate and time.
AudioChunk trim(const AudioChunk& chunk);

std::optional<BlockLayout> blockLayout(std::span<const std::int16_t> samples, double sampleRate, double lead,
                                       double maxDecay);

std::vector<std::int16_t> shortenPauses(std::span<const std::int16_t> samples, double sampleRate, double maxPause);
AudioChunk shortenPauses(const AudioChunk& chunk, double maxPause);

} // namespace SilenceTrim

} // namespace kelvane
