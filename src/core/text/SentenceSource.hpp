#pragma once

// The live session's seam for cutting recognizer output into numbered sentences.
// Implemented by the live partial segmenter and by SentenceSegmenter. Times are seconds
// on the session's time axis. A source is driven by one caller at a time.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/SegmentedSentence.hpp"

namespace kelvane {

class SentenceSource {
public:
    virtual ~SentenceSource() = default;

    // A provisional text of the recognizer at time `at`; returns what is complete now.
    virtual std::vector<SegmentedSentence> addPartial(std::string_view text, double at) = 0;
    // A settled text with its time span; returns what is complete now.
    virtual std::vector<SegmentedSentence> addFinal(std::string_view text, double start, double end) = 0;
    // Time check without new text (pauses, maximum lengths).
    virtual std::vector<SegmentedSentence> tick(double at) = 0;
    // Gives back all pending text.
    virtual std::vector<SegmentedSentence> flush() = 0;
    // Drops the pending text without giving it back.
    virtual void discard() = 0;
    // Clears all state; numbering restarts at 1.
    virtual void reset() = 0;
    // The text still open, for the live display, given the latest provisional text.
    virtual std::string openText(std::string_view partial) const = 0;
    // Sets or clears the longest speech time of one sentence.
    virtual void setMaxSpeechSeconds(std::optional<double> seconds) = 0;
    // Sets or clears the fewest words before a clause is handed out on its own; a source that
    // cuts no clauses ignores it.
    virtual void setClauseMinWords(std::optional<int> /*words*/) {}
};

// The open text as shown live: leading whitespace and punctuation removed, except that an
// opening „, a straight double quote or "(" stops the removal and stays. Nothing is removed
// at the end.
std::string trimmingLeadingPunctuation(std::string_view text);

} // namespace kelvane
