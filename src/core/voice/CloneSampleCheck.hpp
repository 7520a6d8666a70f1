#pragma once

// The rules that judge a recording before a voice is cloned from it: how much speech is left
// once singing and music are cut out, how loud it is, whether it clips. Problems block the
// clone, warnings do not; both are German operator texts. CloneSampleCut turns the speech
// ranges into the levelled 16-bit sample; CloneProbe holds the sentence a new voice is heard
// with.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/speakers/SoundGateWindow.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

struct CloneSampleCheck {
    static constexpr double minSeconds = 30;
    static constexpr double idealSeconds = 60;
    static constexpr double maxSeconds = 160;

    using Range = std::pair<double, double>;

    double totalSeconds = 0;
    double speechSeconds = 0;
    double removedSeconds = 0;
    std::optional<double> speechShare;
    std::optional<double> lufs;
    double peakDB = -120;
    double usedSeconds = 0;
    std::vector<std::string> problems;
    std::vector<std::string> warnings;

    bool ok() const { return problems.empty(); }
    bool operator==(const CloneSampleCheck&) const = default;

    static std::vector<Range> keepRanges(std::vector<SoundGateWindow> windows, double window, double total);
    static std::pair<CloneSampleCheck, std::vector<Range>> evaluate(
        double total, const std::optional<std::vector<SoundGateWindow>>& windows, double window,
        std::optional<double> lufs, double peakDB);
    // "2:05 min" from 90 s on, else whole seconds and " s".
    static std::string duration(double seconds);
    JSON dictionary() const;
};

struct CloneSampleCut {
    CloneSampleCut() = delete;
    static std::vector<std::int16_t> samples(std::span<const float> samples, double rate,
                                             const std::vector<CloneSampleCheck::Range>& ranges, double maxSeconds,
                                             double gainDB);
    // Towards -20 LUFS by at most 12 dB, never past a peak of -1 dBFS; 0 without loudness.
    static double gain(std::optional<double> lufs, double peakDB);
};

struct CloneProbe {
    CloneProbe() = delete;
    static const std::map<std::string, std::string>& sentences();
    // The English sentence for a code without one.
    static std::string text(const std::string& code);
};

} // namespace kelvane
