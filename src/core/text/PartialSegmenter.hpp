#pragma once

// Cuts the recognizer's running partial texts into numbered sentences and clauses while
// the preacher is still speaking: at sentence punctuation, at clause punctuation, at a
// word limit, after a pause, after a time limit and after a speech-length limit. It keeps
// track of which words of the live partial were already handed out, so that a revised or
// repeated partial (or the final text that closes an utterance) hands out nothing twice.
//
// A plain value driven by one caller; no locks. Times are seconds on the owner's time axis
// (recognition events and ticks alike); the segmenter reads no clock. Limits are reached
// within a tolerance of 1e-6 s.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/SegmentedSentence.hpp"
#include "core/text/SentenceSource.hpp"

namespace kelvane {

class PartialSegmenter final : public SentenceSource {
public:
    // The fewest words a speech-length cut hands out.
    static constexpr int speechCutMinWords = 4;

    // maxWords below 2 becomes 2; longPauseSeconds is never below pauseSeconds.
    PartialSegmenter(double pauseSeconds, int maxWords, double maxSeconds, double stableSeconds,
                     double longPauseSeconds);
    // The live session's sentence source: a pause of 0.7 s, 25 words, 12 s, the newest word
    // unchanged for 0.4 s, a long pause of 1.5 s.
    static PartialSegmenter live() { return PartialSegmenter(0.7, 25, 12, 0.4, 1.5); }

    // Parameters, settable at any time.
    double pauseSeconds;
    int maxWords;
    double maxSeconds;
    // How long the newest word (and a sentence end in it) must stay unchanged to count.
    double stableSeconds;
    // Silence after which even a still-changing text is cut whole.
    double longPauseSeconds;
    // Clause cuts only when set, and only after this many words.
    std::optional<int> clauseMinWords;
    // A clause cut also needs a clause-starting word after the clause mark.
    bool clauseNeedsStarter = true;
    std::optional<double> maxSpeechSeconds;

    // The words not yet handed out, joined (a punctuation-only word attaches to the one before).
    std::string pendingText() const;
    // pendingText as shown live.
    std::string displayText() const;
    std::int64_t nextSequenceNumber() const { return nextSeq_; }

    // SentenceSource.
    std::vector<SegmentedSentence> addPartial(std::string_view text, double at) override;
    std::vector<SegmentedSentence> addFinal(std::string_view text, double start, double end) override;
    std::vector<SegmentedSentence> tick(double at) override;
    std::vector<SegmentedSentence> flush() override;
    // The current partial's words count as handed out, so a repetition of them is not
    // handed out again. Numbering goes on.
    void discard() override;
    // Clears the working state and restarts the numbering at 1; the parameters stay.
    void reset() override;
    // The pending text already holds the latest partial, so `partial` is not needed.
    std::string openText(std::string_view partial) const override;
    void setMaxSpeechSeconds(std::optional<double> seconds) override { maxSpeechSeconds = seconds; }
    void setClauseMinWords(std::optional<int> words) override { clauseMinWords = words; }

private:
    struct Word {
        std::string text;
        double seenAt = 0; // when its position in the partial was first seen
        // When it was spoken, as far as the recognizer's times tell: between the arrival
        // before the one that brought it and that one, or its share of a final's span.
        double heardFrom = 0;
        double heardTo = 0;
        std::string norm; // lower case, outer punctuation and symbols removed; may be empty
        bool punctuationOnly = false;
    };
    using Words = std::vector<Word>;
    using Cuts = std::vector<SegmentedSentence>;

    // Result of the boundary search: a position, or whether the answer may still come.
    struct Boundary {
        enum class Kind { position, pending, none } kind;
        std::size_t position = 0;
    };

    static Word makeWord(std::string text, double seenAt);
    // Spreads the span [from, to] over words[first, last) in equal shares.
    static void spreadHeard(Words& words, std::size_t first, std::size_t last, double from, double to);
    static Words makeWords(std::string_view text, double seenAt);
    static std::vector<std::string> normalizedTail(const Words& words, std::size_t end, std::size_t n);

    std::size_t volatileStart() const;
    std::size_t pendingCount() const;
    const Word& pendingAt(std::size_t i) const;
    std::size_t cuttableCount() const;
    bool changedRecently() const;

    std::size_t realigned(const Words& words) const;
    std::optional<std::size_t> farHandOut(const Words& words) const;
    Boundary boundarySearch(const Words& words, double t) const;
    bool repetitionHold();
    // The handed-out words of `volatile_` after the place where the final `words` ends.
    std::vector<std::string> handedOutAfter(const Words& words) const;
    // Where `words` stop saying overhang_ again; nothing, with `pending` set where they may still.
    std::optional<std::size_t> afterOverhang(const Words& words, bool& pending) const;

    void take(std::size_t n, Cuts& out);
    void sentenceCuts(bool forced, Cuts& out);
    void clauseCuts(Cuts& out);
    void wordLimitCuts(Cuts& out);
    void timeLimitCut(Cuts& out);
    void speechLengthCut(Cuts& out);

    Words carry_;
    Words volatile_;
    std::size_t emittedVolatile_ = 0;
    std::vector<std::string> emittedTail_;
    std::optional<double> repeatSince_;
    std::optional<std::vector<std::string>> boundaryTail_;
    // Words handed out from a partial beyond the end of the final that closed it (normalized):
    // a recognizer that showed a sentence with the words after it and then closed the sentence
    // alone says those words again in its next utterance, where they are not handed out twice.
    std::vector<std::string> overhang_;
    double boundaryEnd_ = 0;
    bool boundaryAfterSentenceEnd_ = false;
    std::optional<double> regionFirstAt_;
    double clock_ = 0;
    double lastChange_ = 0;
    double lastArrival_ = 0;
    // The time of the utterance's last partial; nothing before its first one.
    std::optional<double> partialAt_;
    bool lastArrivalChanged_ = false;
    double lastEnd_ = 0;
    std::int64_t nextSeq_ = 1;
};

} // namespace kelvane
