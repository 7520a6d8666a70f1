#pragma once

// Small rules of the live session that stand on their own.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/settings/AppSettings.hpp"

namespace kelvane {

// "45 s", "3 min", "2 h", "1,5 h": the duration in the session's stop notices.
std::string formatDuration(double seconds);

// Removes a language's stream folder left by an earlier run: always below the program's
// caches, elsewhere only when it holds nothing but HLS files (.m3u8, .m4s, .mp4). Never fails.
void removeStaleHLSFolder(const std::filesystem::path& folder);

// Whether the audio-input settings (kind, device, channel, NDI source, replay file) differ.
bool inputSettingsChanged(const AppSettings& a, const AppSettings& b);

// The one conversion of a scaled sample back to 16 bits: rounded half away from zero and
// clamped; NaN becomes 0, so no gain, however wild, reaches an undefined conversion.
std::int16_t saturatingSample(double value);

// Multiplies by 10^(gainDb/20) when the gain is above 0.01 dB (finite or not); anything
// else, NaN included, leaves the samples as they are.
void applyInputGain(std::span<std::int16_t> samples, double gainDb);

// The middle of the sorted values (the mean of the two middle ones for an even count),
// rounded to two decimals; none for no values.
std::optional<double> median(std::vector<double> values);

// What a line of the audio input means to the technician: the sermon no longer arrives (a
// removed device, an unreadable replay file), it arrives again, or neither.
enum class InputLineKind { plain, lost, back };
InputLineKind inputLineKind(std::string_view line);

} // namespace kelvane
