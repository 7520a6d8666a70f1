#pragma once

// An uploaded recording turned into the check result and the WAV to upload for a voice clone:
// decoded to 32 kHz mono (at most 900 s), cut to the chosen stretch, judged (sound classes,
// loudness, peak), and, when the check passes, the speech ranges levelled and cut to at most
// 160 s. Blocking work: callers run it off the session strand.

#include <filesystem>
#include <optional>
#include <string>

#include "core/voice/CloneSampleCheck.hpp"

namespace kelvane {

struct PreparedCloneSample {
    CloneSampleCheck check;
    std::optional<std::string> wav;
};

constexpr double cloneSampleRate = 32000;
constexpr double cloneDecodeSeconds = 900;

// Throws ControllerError::badRequest for an unreadable file or an empty cut.
PreparedCloneSample prepareCloneSample(const std::filesystem::path& file, std::optional<double> start,
                                       std::optional<double> end);

// The samples from start to end at `rate` (whole samples); none when the cut is empty.
std::optional<std::pair<std::size_t, std::size_t>> cloneCut(std::size_t count, double rate, std::optional<double> start,
                                                            std::optional<double> end);

} // namespace kelvane
