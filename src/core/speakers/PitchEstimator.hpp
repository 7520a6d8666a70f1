#pragma once

// The fundamental frequency of a voice: normalised autocorrelation over 40 ms frames every
// 20 ms, in the range 70–320 Hz; the median of the voiced frames.

#include <optional>
#include <span>

namespace kelvane::PitchEstimator {

inline constexpr double frameSeconds = 0.04;
inline constexpr double hopSeconds = 0.02;
inline constexpr double lowestHz = 70;
inline constexpr double highestHz = 320;
// Frames quieter than this mean square are not looked at.
inline constexpr float minPower = 0.00001f;
// Lowest normalised correlation of a voiced frame.
inline constexpr float voicedCorrelation = 0.55f;
inline constexpr int minVoicedFrames = 5;

// Hz; none for fewer than five voiced frames (silence, noise, a slice too short).
std::optional<double> medianF0(std::span<const float> samples, double sampleRate);

} // namespace kelvane::PitchEstimator
