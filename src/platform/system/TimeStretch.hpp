#pragma once

#include "core/records/AudioChunk.hpp"

namespace kelvane {

// Changes the tempo of synthesized speech without changing its pitch (Rubber Band, offline).
namespace TimeStretch {

// Tempo changes smaller than this are not applied.
inline constexpr double minimumChange = 0.01;

// `rate` above 1 is faster and shorter; it is clamped to 0.5 … 2. `maxDecay` (seconds) goes
// to the silence trim of the result. Never fails: whenever the change is not applied, the
// input comes back unchanged. Blocks its caller; any thread.
AudioChunk apply(const AudioChunk& chunk, double rate, double maxDecay);

} // namespace TimeStretch

} // namespace kelvane
