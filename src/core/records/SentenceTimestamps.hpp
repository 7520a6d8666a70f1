#pragma once

#include <map>
#include <optional>
#include <string>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// Wall-clock times (seconds since 1970, Clock::now) at which a sentence passed the stages of
// the pipeline; the maps are keyed by language code.
struct SentenceTimestamps {
    // When the speech of the sentence ended.
    std::optional<double> speechEnd;
    // When the sentence was committed.
    std::optional<double> recognized;
    // First translation per language.
    std::map<std::string, double> translated;
    // The lane reported the voice as synthesized.
    std::map<std::string, double> synthesized;
    // The lane reported the first audio.
    std::map<std::string, double> firstAudio;
    // Where the audio lies in the language's stream, as a wall-clock time; absent until the
    // first value is known.
    std::optional<std::map<std::string, double>> audioAt;

    SentenceTimestamps() = default;
    SentenceTimestamps(std::optional<double> speechEnd_, std::optional<double> recognized_)
        : speechEnd(speechEnd_), recognized(recognized_)
    {
    }

    bool operator==(const SentenceTimestamps&) const = default;
};

void to_json(JSON& j, const SentenceTimestamps& v);
void from_json(const JSON& j, SentenceTimestamps& v);

} // namespace kelvane
