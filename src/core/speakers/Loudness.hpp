#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/records/AudioChunk.hpp"

namespace kelvane {

// Integrated loudness after ITU-R BS.1770 (LUFS), true peak with 4× oversampling, and
// normalisation to a target loudness under a true-peak ceiling with a look-ahead limiter.
namespace Loudness {

inline constexpr double target = -16.0;
inline constexpr double ceiling = -1.5;
inline constexpr double maxBoost = 20.0;
inline constexpr double maxLimiting = 4.0;
inline constexpr double attack = 0.003;
inline constexpr double release = 0.08;

// Absent for empty or silent audio.
std::optional<double> integrated(std::span<const std::int16_t> samples, double sampleRate);
// dBTP; minus infinity for silence.
double truePeak(std::span<const std::int16_t> samples, double sampleRate);
AudioChunk normalize(const AudioChunk& chunk, double target = Loudness::target, double ceiling = Loudness::ceiling);

} // namespace Loudness

} // namespace kelvane
