#pragma once

// The sample rates an uploaded or replayed audio file may declare. A file outside them is
// refused before anything is decoded: a converter from 1 Hz to 32 kHz asks for gigabytes to
// upsample a few kilobytes, and no recording of a voice comes at such a rate.

namespace kelvane::FileSampleRate {

inline constexpr int lowest = 8000;
inline constexpr int highest = 192000;

constexpr bool accepted(int hertz) { return hertz >= lowest && hertz <= highest; }

} // namespace kelvane::FileSampleRate
