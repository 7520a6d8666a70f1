#pragma once

// Cuts the final texts of a recognizer into numbered sentences: at sentence-end punctuation
// (minding German abbreviations, ordinals and Bible references), after a pause, when the
// pending text has waited too long, and at a word limit, where it prefers a clause boundary.
//
// A plain value driven by one caller; no locks. Times are seconds on the axis of the
// recognition events; limits are reached within a tolerance of 1e-6 s.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/SegmentedSentence.hpp"
#include "core/text/SentenceSource.hpp"

namespace kelvane {

class SentenceSegmenter final : public SentenceSource {
public:
    // maxWords below 2 becomes 2.
    SentenceSegmenter(double pauseSeconds, double maxSeconds, int maxWords);

    double pauseSeconds() const { return pauseSeconds_; }
    void setPauseSeconds(double seconds) { pauseSeconds_ = seconds; }
    double maxSeconds() const { return maxSeconds_; }
    void setMaxSeconds(double seconds) { maxSeconds_ = seconds; }
    int maxWords() const { return maxWords_; }
    // Kept at 2 or more: a cut must leave a word pending.
    void setMaxWords(int words) { maxWords_ = words < 2 ? 2 : words; }

    // Adds a final text; returns the sentences it completes (a pause before it first).
    std::vector<SegmentedSentence> add(std::string_view final, double start, double end);
    // Speech was seen at `at` (a partial).
    void noteActivity(double at);

    // The pending pieces joined by single spaces.
    std::string pendingText() const;
    std::int64_t nextSequenceNumber() const { return nextSeq_; }
    // When the pending text began to wait; nullopt exactly when nothing is pending.
    std::optional<double> pendingSince() const { return pendingSince_; }
    double lastActivity() const { return lastActivity_; }

    // SentenceSource. A partial only counts as activity; tick and flush give at most one
    // sentence: tick when the pause or age limit is reached at `at`, flush all that is pending.
    std::vector<SegmentedSentence> addPartial(std::string_view text, double at) override;
    std::vector<SegmentedSentence> addFinal(std::string_view text, double start, double end) override;
    std::vector<SegmentedSentence> tick(double at) override;
    std::vector<SegmentedSentence> flush() override;
    void discard() override;
    void reset() override;
    std::string openText(std::string_view partial) const override;
    void setMaxSpeechSeconds(std::optional<double>) override {}

private:
    struct Piece {
        std::string text; // non-empty, words joined by single spaces
        double start;
        double end; // not earlier than start
    };

    // Cuts `pendingText()` at byte offset `position` (a grapheme boundary); pending text
    // left over waits from `x`.
    SegmentedSentence cut(std::size_t position, double x);
    SegmentedSentence emitAll(double x) { return cut(pendingText().size(), x); }
    // Where to cut when the word limit is reached: after a clause mark or before a clause
    // starter if one leaves at least three words, else after maxWords words.
    std::size_t wordLimitPosition(const std::string& pending) const;

    double pauseSeconds_;
    double maxSeconds_;
    int maxWords_;
    std::vector<Piece> pieces_;
    std::optional<double> pendingSince_;
    double lastActivity_ = 0;
    std::int64_t nextSeq_ = 1;
};

} // namespace kelvane
