#pragma once

// Decides from a running series of scores whether the sermon is spoken in German or in
// English, and when to switch. Scores run from -1 (clearly German) to +1 (clearly English).
// A plain value; its owner serializes access. The word lists behind score() are built once
// and may be read from any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/SourceLanguage.hpp"

namespace kelvane {

struct SourceLanguageDetector {
    static constexpr double defaultThreshold = 0.4;
    static constexpr int defaultSwitchAfter = 2;

    // Half-width of the dead band: evidence only strictly beyond +threshold or -threshold.
    double threshold = defaultThreshold;
    // Consecutive pieces of evidence for the other language that cause a switch; at least 1.
    int switchAfter = defaultSwitchAfter;
    // Automatic switching allowed (the field `auto`, a keyword here).
    bool autoSwitch = true;
    // A language forced by the operator; while set, scores never switch.
    std::optional<SourceLanguage> lock;
    SourceLanguage current;
    // Consecutive evidence for a language other than `current`.
    int streak = 0;
    double lastScore = 0;

    // switchAfter below 1 becomes 1.
    SourceLanguageDetector(SourceLanguage start, bool autoSwitch, double threshold = defaultThreshold,
                           int switchAfter = defaultSwitchAfter);

    // Feeds one score; returns the new language when `current` changed.
    std::optional<SourceLanguage> observe(double score);
    std::optional<SourceLanguage> observe(std::string_view text) { return observe(score(text)); }
    // Sets or clears the lock and resets the streak; returns the locked language when it
    // became current.
    std::optional<SourceLanguage> setLock(std::optional<SourceLanguage> language);
    // Makes `language` current (lock and auto untouched) and resets the streak.
    std::optional<SourceLanguage> set(const SourceLanguage& language);

    // Word lists and word forms: (E - G) / (E + G + 2), 0 for a text without such points.
    static double score(std::string_view text);
    // "en" above +threshold, "de" below -threshold, otherwise none.
    static std::optional<SourceLanguage> language(double score, double threshold);
    static std::optional<SourceLanguage> classify(std::string_view text, double threshold);
    // Lower-cased letter words (NFC), U+2019 turned into U+0027: "I don’t know." ->
    // i, don't, know.
    static std::vector<std::string> words(std::string_view text);

    bool operator==(const SourceLanguageDetector&) const = default;
};

} // namespace kelvane
