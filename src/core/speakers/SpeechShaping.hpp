#pragma once

// Two shaping steps for synthesized speech before it reaches a lane: softer breaths between
// phrases, and a short natural decay for a voice that ends abruptly. Pure functions on mono
// 16-bit samples.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/records/AudioChunk.hpp"

namespace kelvane {

namespace BreathSoftener {

inline constexpr double reductionDB = 18.0;
inline constexpr double maxLevelDB = -26.0;
inline constexpr double minLevelDB = -55.0;
inline constexpr double voicedStrength = 0.5;
inline constexpr double minSeconds = 0.18;
inline constexpr double sustainedSeconds = 0.15;
inline constexpr double minAudibleDB = -47.0;
inline constexpr double minSlope = -40.0;
inline constexpr double minZeroCrossing = 0.08;
inline constexpr double maxZeroCrossing = 0.42;
inline constexpr double protect = 0.05;
inline constexpr double ramp = 0.03;

struct Frame {
    double db = 0;
    double zc = 0;
    bool voiced = false;
};

// Sample ranges [first, second) judged to be breaths, ascending, not overlapping.
std::vector<std::pair<std::int64_t, std::int64_t>> detect(std::span<const std::int16_t> samples, double sampleRate);
std::vector<std::int16_t> apply(std::span<const std::int16_t> samples, double sampleRate,
                                double reductionDB = BreathSoftener::reductionDB);
AudioChunk apply(const AudioChunk& chunk);

} // namespace BreathSoftener

namespace VoiceTail {

inline constexpr double abruptLevel = -40.0;
inline constexpr double length = 0.08;
inline constexpr double decay = 0.014;
inline constexpr double voicedCorrelation = 0.5;

struct EndLevel {
    double level = 0;
    std::int64_t end = 0;
};

// The level of the 10 ms before the final 5 ms of sound, relative to the peak, and the index
// one past the last audible sample.
std::optional<EndLevel> endLevel(std::span<const std::int16_t> samples, double sampleRate);
std::vector<std::int16_t> extend(std::span<const std::int16_t> samples, double sampleRate,
                                 double length = VoiceTail::length, double decay = VoiceTail::decay);
AudioChunk extend(const AudioChunk& chunk);

} // namespace VoiceTail

} // namespace kelvane
