#pragma once

// Whisper behind the decoder seam of StreamTranscriber. Whisper decodes whole stretches of
// audio, not a stream, so this decoder cuts the stream itself:
//  - An energy gate over 10 ms frames is the voice-activity detector: a frame is voiced when
//    it is 12 dB above the tracked noise floor and above -50 dBFS; three voiced frames in a
//    row start speech, 0.5 s without one ends it. Nothing is decoded outside speech.
//  - While speech runs, the growing segment is decoded about once a second of audio; its
//    text is the hypothesis (the partial). When the gate closes, or the segment reaches 15 s,
//    StreamTranscriber ends the utterance and the segment is decoded once more (the final).
//    After 6 s of a segment's voice a quiet of 0.25 s ends it too: a preacher who pauses only
//    briefly between sentences gets his segments cut between them, not at 15 s.
//  - A segment cut at its longest (cutUtterance) is cut where its last 4 s are quietest, in a
//    gap between words, on the audio alone: what follows the cut begins the next segment, so
//    no word is split between two decodes, none is lost and none is decoded twice, whenever
//    the decodes finish.
//  - The decodes run on a thread of their own (WhisperDecodeRunner), one at a time, so the gate
//    goes on hearing the audio while one runs. A partial's text comes with the first chunk fed
//    after its decode; a partial falls due only while no decode runs.
//  - Partials never hold up a final. The final's decode starts early: after 0.1 s of quiet the
//    segment's audio up to its end (the last voiced frame and a short tail) is all there, so a
//    partial still running is stopped (within milliseconds: ggml looks at the stop between the
//    operations of its graphs, mid-encode too) and the final is decoded then, as the candidate.
//    When the pause completes, endUtterance waits for that decode and its result is the final
//    without a second one: the final comes at 0.5 s after the speech or as soon as the decode
//    returns, whichever is later. A voiced frame before that discards the candidate, and stops
//    it while it is still decoding: its text is never shown, as a text decoded up to a pause
//    inside a sentence reads as a sentence of its own. While the decoder is behind (see below)
//    no candidate is decoded and the final is decoded at the pause, as a candidate discarded
//    then would be work there is no time for. A partial falling due in the first quiet (50 ms
//    on) waits for the speech to go on, so the final's decode finds the thread free.
//  - Partials are decoded on the same context as the finals (the encoder's floor, see
//    WhisperModel): their sentences reach the phones before the final does, and on a context
//    fitted to a second or two of audio Whisper says the first phrase over and over. They
//    begin only while the decodes of the last 10 s took less than partialShare of its time:
//    the finals and the rest of the machine (translation, voices) keep the cores they need.
//  - The glossary hints and the finals before are the prompt of every decode, so names stay
//    spelled alike: the last final, and those before it as far as about 700 bytes go (what
//    Whisper keeps of a prompt), the context a one-pass decode of a 30 s window has. Only the
//    prompt's end, the last final or a held sentence (below), is what an echo is cut against.
//  - Loops (core/speech/RepetitionLoop): a decode for a final whose text compresses too well
//    (zlib ratio above 2.4), says one phrase over and over, or whose tokens' mean
//    log-probability is below -1 is decoded once more, at temperature 0.5 and without any prompt
//    (the prompt is what a loop feeds on), and the better of the two is kept. Every text, partial
//    or final, is cut where a loop begins. After a final that needed the second try, was cut or
//    only echoed the prompt, the prompt holds no last final: the next segment starts afresh.
//  - A segment cut in speech (at its longest) or at a short pause (the quarter second after
//    6 s) may end inside a sentence, and Whisper closes every segment with a sentence mark of
//    its own ("… fragte sich." / "Wie es weitergehen sollte."). So the last sentence of such a
//    final is held back, the rest goes at once. The next segment is decoded with that sentence
//    open at the prompt's end (its mark taken off) and shows whether it goes on: when the
//    first words decoded after it (a probe of the next segment's first probeAfter seconds, a
//    few tokens; else its final) begin in lower case or with a comma, the two are one
//    sentence and go as one final; otherwise the held sentence goes as it was, at once. A
//    pause of pauseLength after it lets it go as well: there it surely ended.
//    The probe hears the seam itself: the held sentence's last seamSeconds of audio, the quiet
//    after it and the first words after that, decoded without the held sentence in its
//    prompt. Given a sentence open at its prompt's end, Whisper goes on with it in lower case
//    whatever follows (an English sermon with honest 0.3 s gaps: 1 probe in 13 let a sentence
//    go); given the seam, it marks a sentence's end where the voice ends one and writes a comma
//    or nothing where a clause goes on ("auf den Zug, der wieder …"). Where its text does not
//    show the held sentence's last word, the probe tells nothing and the final decides.
//    Where it did not let the sentence go, the seam is probed once more at probeAgainAfter of
//    the speech after it: on the first words alone Whisper writes a comma where a voice ended
//    a sentence and began the next with a word that may join a clause ("… never empty,
//    whoever rang the bell"), or only the words after the seam ("His mother said"); with a
//    clause or so after it, it marks the end. Still going on or telling nothing, the final
//    decides as before.
//    A text cut without any mark waits whole, and only the seam asks for it: Whisper leaves a
//    sentence's end unmarked at times (an English voice with short gaps between sentences),
//    and where it marks one at the seam that text goes at once instead of with the next final.
//  - A sentence that ends inside a segment need not wait for the segment's end: when two
//    successive partial decodes of the segment agree word for word on it (case and commas
//    aside), its end mark included, and on the words after it, which begin a new sentence
//    (not in lower case), it goes as a final at once (the agreement rule of streaming
//    Whisper). Decoded with what
//    follows in its audio, Whisper writes a comma where a clause goes on, and a mark at a
//    decode's end (where it closes every text) is never agreed on with a word after it. Its
//    words are taken off the front of every later decode of the segment, the final's too,
//    where an alignment by their letters finds them: the final's words stay the text of the
//    rest, and none is said twice or lost. A cut at the segment's longest lies after the
//    audio of what went. A sentence held from the segment before goes with it, joined when
//    it begins in lower case. Where partialShare leaves partials out, a quiet of shortPause
//    inside a segment makes agreeingPartials due all the same (the first agreeingAfter seconds
//    into the speech after it, each of the others as soon as the one before is done), while
//    the decodes took less than gapPartialShare of the audio's time: a preacher's short gaps
//    between sentences are where they are needed, but a decoder near real time would fall
//    behind on them. Three, not two: the first often ends at the sentence's mark with no word
//    after it yet, which the agreement never takes, and the two after it can still agree.
//  - Health is decode time over audio time, over about the last 10 s of audio. Above
//    partialShare the partial decodes are skipped; above 1.0 it says so once in the log and
//    segments end at 8 s until it is back below 0.8.
//  - A final's decode hears the sentence before first: up to beforeSeconds of the last final's
//    audio, a short quiet, then the segment, the text before still its prompt. Heard alone, a
//    sentence of a synthetic English voice came out with twice the wrong words of whisper.cpp's
//    one pass over 30 s windows; the sentence before in front took a third of them off. Its
//    words, where Whisper writes them again, are taken off the text where they align with the
//    last final's (withoutHeardBefore); where they align poorly, the segment is decoded again
//    alone, as before. Only
//    the finals (and their candidates): a partial's text is soon replaced, and a probe hears its
//    seam. Not while a sentence is held (below: how the segment's text begins decides it), not
//    beyond beforeGap of quiet after a final, nor after a final that leaves no text to prime
//    with (a loop, a second try, an echo, a text without marks: its audio would feed the loop
//    as its text would, and heard without its text as the prompt it is written again), nor
//    beyond the encoder's 15 s floor.
//  - Echoes are cut from every text (withoutEchoes): the last final said again, a sentence
//    said twice in a row.
//  - A decoded text is dropped when Whisper rates it likely silence (no-speech probability
//    above 0.6 and its tokens unsure, below -1, as Whisper's reference decoding takes silence),
//    when its tokens' mean log-probability is below -2 (music and noise read as
//    words), when it is one short word said three times or more and nothing else (but a
//    response: "Amen, Amen, Amen."), or only a bracketed note such as "[Musik]". Last, a known
//    phrase of Whisper's on silence ("Untertitel im Auftrag des ZDF") is dropped, with a log line.
//
// Frames count 10 ms (100 per second) from the last startStream(). One recognition drives it
// from one thread; its decodes run on the runner's.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/speech/SpeechDecoder.hpp"
#include "platform/speech/WhisperDecodeRunner.hpp"
#include "platform/speech/WhisperEngine.hpp"

namespace kelvane {

class WhisperDecoder final : public SpeechDecoder {
public:
    struct Options {
        // Whisper's language code; empty: Whisper detects it.
        std::string language;
        // Words and names to favour: the session's contextual strings.
        std::vector<std::string> hints;
        int threads = 1;
        // Seconds of the last final's audio a final's decode hears first; 0: none.
        double hearBefore = WhisperDecoder::beforeSeconds;
    };
    // Monotonic seconds; tests pass a clock their fake engine advances.
    using Now = std::function<double()>;
    using Log = std::function<void(const std::string&)>;

    static constexpr double partialEvery = 1.0;
    static constexpr double pauseLength = 0.5;
    // Quiet after which the final's decode begins (no partial is decoded from then on), and
    // the tail of quiet its audio keeps. Whisper pads what follows with silence anyway; every
    // tenth of a second here is one off each final's time.
    static constexpr double earlyFinalAfter = 0.1;
    static constexpr double longest = 15;
    static constexpr double longestWhileBehind = 8;
    static constexpr double skipPartialsAbove = 0.8;
    // The share of the audio's time the decodes may have taken for a partial to begin.
    static constexpr double partialShare = 0.25;
    static constexpr double behindAbove = 1.0;
    static constexpr float noSpeechLimit = 0.6f;
    // Below it the text goes: live there is no second try at a higher temperature. Whisper's
    // own limit for that second try, -1, drops real German words said alone ("Hotdog" at
    // -1.09); what it made of organ and room noise lies at -2.8 and -2.15.
    static constexpr float logProbabilityLimit = -2.0f;
    // Whisper's own rules for a second try (its reference decoding's thresholds).
    static constexpr double compressionRatioLimit = 2.4;
    static constexpr float retryLogProbabilityLimit = -1.0f;
    // At 0.5 whisper.cpp's own fallback stops conditioning on the text before, too.
    static constexpr float retryTemperature = 0.5f;
    // After this much voice in a segment, a quiet of shortPause ends it.
    static constexpr double shortPauseAfter = 6;
    static constexpr double shortPause = 0.25;
    // A segment cut at its longest is cut at the quietest point of its last cutWindow seconds.
    static constexpr double cutWindow = 4;
    // Voice of the segment after a held sentence before a probe decodes whether it goes on,
    // and the tokens that probe may take.
    static constexpr double probeAfter = 0.8;
    static constexpr int probeTokens = 4;
    // The held sentence's audio a probe hears before the quiet after it, and the tokens it may
    // take: its words there and the first after.
    static constexpr double seamSeconds = 1.5;
    static constexpr int seamProbeTokens = 16;
    // Where the seam's probe did not let it go, the voice after the seam before it is asked
    // once more, and the tokens that second probe may take: the held sentence's end and a clause.
    static constexpr double probeAgainAfter = 2.0;
    static constexpr int probeAgainTokens = 28;
    // Voice after a short quiet inside a segment before a partial falls due for the agreement,
    // and the partials it brings.
    static constexpr double agreeingAfter = 0.5;
    static constexpr int agreeingPartials = 3;
    // Above this share of the audio's time the gap partials are left out as well: a decoder
    // near real time needs its cores for the finals, which say the same a little later.
    static constexpr double gapPartialShare = 0.6;
    // The sentence before a final's decode hears: its last beforeSeconds, beforeQuiet of quiet
    // after it at most (what the speaker paused, up to that), and only when the segment began
    // within beforeGap of its end. The encoder's floor (15 s) bounds the whole: within it the
    // encoder costs the same, and only the decoder's steps over the words before are added.
    static constexpr double beforeSeconds = 3;
    static constexpr double beforeQuiet = 0.3;
    static constexpr double beforeGap = 3;
    static constexpr double encoderFloor = 15;

    // Without a runner the decodes get a thread of their own.
    WhisperDecoder(WhisperEnginePtr engine, Options options, Log log = {}, Now now = {},
                   WhisperDecodeRunnerPtr runner = {});
    // Stops the decode in hand and waits for it.
    ~WhisperDecoder() override;
    WhisperDecoder(const WhisperDecoder&) = delete;
    WhisperDecoder& operator=(const WhisperDecoder&) = delete;

    double frameRate() const override { return 100; }
    void startStream() override;
    void startUtterance() override;
    void process(const std::int16_t* samples, std::size_t count) override;
    bool inSpeech() const override { return speaking_; }
    std::string hypothesis() override;
    std::optional<SpokenLanguages> hypothesisLanguages() const override { return lastLanguages_; }
    Utterance endUtterance() override;
    Utterance cutUtterance() override;
    std::optional<Utterance> takeReleased(bool all) override;
    std::string heldText() const override { return openSentence(); }
    // Less the audio a cut carried into the segment.
    double longestUtterance() const override { return (behind_ ? longestWhileBehind : longest) - carriedSeconds_; }

    // Decode seconds per second of audio, recent; 0 before a second of audio.
    double health() const;
    // The prompt the next decode gets.
    std::string prompt() const { return promptWith(true); }
    // The language of the last decode (Whisper's code).
    const std::string& lastLanguage() const { return lastLanguage_; }

    struct Counts {
        std::int64_t partialDecodes = 0;
        std::int64_t skippedPartials = 0;
        // Partial decodes given up for the final's.
        std::int64_t stoppedPartials = 0;
        // Decodes at the end of a segment, for want of a candidate.
        std::int64_t finalDecodes = 0;
        std::int64_t candidateDecodes = 0;
        std::int64_t reusedCandidates = 0;
        std::int64_t discardedCandidates = 0;
        // Of those, candidates stopped while still decoding.
        std::int64_t stoppedCandidates = 0;
        std::int64_t droppedFinals = 0;
        // Finals that were nothing but an echo of the last final.
        std::int64_t echoedFinals = 0;
        // Decoded texts dropped as one of Whisper's known phrases on silence.
        std::int64_t droppedPhrases = 0;
        // Decodes for finals decoded a second time, and of those the ones whose second try was kept.
        std::int64_t retriedDecodes = 0;
        std::int64_t retriesKept = 0;
        // Texts cut where a loop began, partials and finals.
        std::int64_t cutLoops = 0;
        // Segments cut at their longest in running speech, and the seconds carried on from them.
        std::int64_t cutSegments = 0;
        double carriedSeconds = 0;
        // Sentences held back at a cut; of those, the ones the next segment went on with (one
        // final), and the ones let go on the probe's word or at a pause.
        std::int64_t heldSentences = 0;
        std::int64_t joinedSentences = 0;
        std::int64_t releasedOnProbe = 0;
        std::int64_t releasedAtPause = 0;
        std::int64_t probeDecodes = 0;
        // Probes over the seam asked again after the first did not let the sentence go (beside
        // probeDecodes), and the held sentences those let go (of releasedOnProbe).
        std::int64_t probedAgain = 0;
        std::int64_t releasedOnSecondProbe = 0;
        // Sentences two partials agreed on, gone before their segment's end, and the partials
        // decoded after a short quiet for it.
        std::int64_t agreedSentences = 0;
        std::int64_t gapPartials = 0;
        // Decodes for finals that heard the sentence before, and of those the ones decoded
        // again alone, the words before not found at their start.
        std::int64_t heardBefore = 0;
        std::int64_t decodedAlone = 0;
        // Seconds all decodes took, partials and finals.
        double decodeSeconds = 0;
        // Seconds the decodes whose results became finals took, and the feed waited for
        // partials it had stopped: with the quiet before the final's decode, where a final's
        // time goes.
        double finalDecodeSeconds = 0;
        double stopWaitSeconds = 0;
    };
    const Counts& counts() const { return counts_; }

    // The drop rules on a decoded text: empty when it is to be dropped, else the text trimmed
    // and in well-formed UTF-8.
    static std::string acceptable(const WhisperEngine::Result& result);
    // Whether a decode for a final is decoded again: its text compresses above
    // compressionRatioLimit, holds a loop, or its tokens are unsure (below
    // retryLogProbabilityLimit); never audio Whisper rates silence.
    static bool needsAnotherTry(const WhisperEngine::Result& result);
    // Of a first decode and its second try, the one kept.
    static const WhisperEngine::Result& better(const WhisperEngine::Result& first, const WhisperEngine::Result& second);
    // The text without what Whisper echoed: sentences of three words or more at its start that
    // repeat one of the last final (its prompt: a short continuation of a cut segment is often
    // answered with the prompt itself) and a sentence of four words or more that repeats the one
    // before it. A short response ("Amen.") may come twice. Empty when nothing else is left.
    static std::string withoutEchoes(std::string_view text, std::string_view lastFinal);
    // One of the phrases Whisper writes on silence and music ("Untertitel im Auftrag des ZDF").
    static bool isKnownPhrase(std::string_view text);
    // Where the last sentence of a text that ends in a sentence mark begins (after ". ", "? ",
    // "! "; a mark after a digit is an ordinal's where `ordinalPoints`, a point after a short
    // capitalised word or a single letter an abbreviation's): 0 when it is all one sentence,
    // npos when the text ends in no mark.
    static std::size_t lastSentence(std::string_view text, bool ordinalPoints = true);
    // Whether a text decoded after an open sentence goes on with it: it begins with a word in
    // lower case or with a comma, semicolon or dash.
    static bool goesOn(std::string_view text);
    // What a probe's text over the seam says of the held sentence `held`: true when it ended
    // (a . ? or ! after its last word, then a word not in lower case), false when it goes on
    // (a comma, no mark, or a lower-case word after the mark), nothing when the text does not
    // show its last word or nothing follows it. Where `ordinalPoints`, a point after a number
    // is an ordinal's ("am 1. Weihnachtstag"): it goes on.
    static std::optional<bool> endsAtSeam(std::string_view probe, std::string_view held, bool ordinalPoints = true);
    // The sentences two successive decodes of a segment agree on: the words from the start
    // of both texts up to the last end mark (. ? !, not an ordinal's where `ordinalPoints`, nor
    // an abbreviation's) that both follow with the same word, one not in lower case. Words are
    // alike by their letters and digits (case and commas aside) where both or neither end a
    // sentence; the text is `now`'s. Empty when there is none.
    static std::string agreedSentences(std::string_view before, std::string_view now, bool ordinalPoints = true);
    // What `text` says after `gone`, the words of a text taken off its front: the words after
    // those an alignment by letters and digits pairs with the last of `gone`'s. All of it where
    // that front neither ends in `gone`'s last word nor differs from `gone` in one word at most
    // (one in four of a long `gone`).
    static std::string after(std::string_view text, std::string_view gone);
    // What `text`, decoded with the audio of `before`'s last words in front, says after them: the
    // words after the front of `text` that aligns best (word by word, case and punctuation aside)
    // with an end of `before`; all of it where no front aligns better than none (given `before`
    // as its prompt, Whisper mostly leaves out what it heard of it). Nothing when the alignment
    // is poor: fewer words of that front match than half of it, or fewer than two (one where
    // `before` is one word), or it ends neither in `before`'s last word nor at a sentence's end.
    static std::optional<std::string> withoutHeardBefore(std::string_view text, std::string_view before);

private:
    // acceptable(), and the known phrases dropped last, each logged once.
    std::string filtered(const WhisperEngine::Result& result);
    struct Decode;
    enum class DecodeKind { partial, candidate, final, probe };
    void frame(const float* samples);
    // Starts a decode of the segment's first `samples` on the runner; a probe hears the held
    // sentence's seam before them.
    void launch(DecodeKind kind, std::size_t samples);
    // Takes the decode in hand once it is done (at once when `block`): a partial's text becomes
    // the hypothesis, a candidate is kept; a final's result is returned. Rethrows its failure.
    std::optional<WhisperEngine::Result> collect(bool block);
    // Waits for the decode in hand; a partial is given up first.
    void stopDecode();
    void account(const Decode& decode);
    // Where the final's audio ends: the last voiced frame and a short tail, as far as fed.
    std::int64_t finalEnd() const;
    void decodeCandidate();
    // A probe over the held sentence's seam may begin `after` seconds into the voice after it:
    // not while behind (the segment's final tells then), and only in place of a partial.
    bool probeMayStart(double after) const;
    struct Held;
    // Stops the partial in hand, marks the held sentence `asked`, counts it and decodes the probe.
    void launchProbe(bool Held::* asked, std::int64_t Counts::* count);
    void discardCandidate();
    // Speech goes on: a candidate in hand or decoding is not the final (stopped, never shown).
    void giveUpCandidate();
    // A decode's text as it may be shown: the drop rules and the known phrases (logged), then
    // without echoes.
    // `looped`: set when the text was cut at a loop.
    std::string heard(const WhisperEngine::Result& result, bool* looped = nullptr);
    // The final of the segment's audio up to `until`; the segment ends. A held sentence comes
    // first, joined when the text goes on with it; `open`: the cut may lie inside a sentence,
    // so the last one is held in turn.
    // `heardUntil`: where the audio of the segment ends (the quiet after `until` too), for the
    // seam a probe hears.
    Utterance close(std::int64_t until, bool open, std::int64_t heardUntil);
    // The held sentence goes as a final of its own.
    void release();
    // A final let go outside a segment's end, after any not yet taken.
    void letGo(Utterance utterance);
    // The held sentence as the next decodes see it: without its mark.
    std::string openSentence() const;
    // Whether a point after a digit may be an ordinal's ("im 21. Kapitel"): not in English,
    // where ordinals are written "21st" and "verses 1 to 11." ends a sentence.
    bool ordinalPoints() const;
    // The hints and the finals before; `held`: the held sentence open at its end.
    std::string promptWith(bool held) const;
    // Where a segment cut in running speech ends: its quietest 30 ms in the last cutWindow,
    // after the audio of the sentences agreed on.
    std::int64_t quietestCut() const;
    // What a final's decode of the segment's first `samples` hears first: the end of the last
    // final's audio and the quiet after it, or nothing.
    std::vector<float> beforeAudio(std::size_t samples) const;
    // A partial's text, without what went of its segment before: what two partials agree on
    // goes now.
    std::string agreeOn(std::string text, std::int64_t end);
    // The words of `text` spread over the frames first..last by their length.
    static std::vector<Word> spread(const std::string& text, int first, int last);
    void clearAgreement();

    WhisperEnginePtr engine_;
    Options options_;
    Log log_;
    Now now_;
    WhisperDecodeRunnerPtr runner_;
    // The decode on the runner, if any; only this thread reads or writes it once it is done.
    std::shared_ptr<Decode> decoding_;

    // Samples fed since startStream().
    std::int64_t fed_ = 0;
    // Samples of an unfinished 10 ms frame.
    std::vector<float> pendingFrame_;
    double noiseFloor_ = -70;
    int voicedRun_ = 0;
    int silentRun_ = 0;
    bool speaking_ = false;

    // The segment: audio from shortly before the onset on; segmentStart_ is its first sample.
    std::vector<float> segment_;
    std::int64_t segmentStart_ = 0;
    std::int64_t voiceStart_ = -1; // first voiced sample of the segment, -1: none yet
    std::int64_t voiceEnd_ = 0;    // end of its last voiced frame
    std::int64_t lastPartialAt_ = 0;
    std::string lastText_;
    std::optional<SpokenLanguages> lastLanguages_;
    // The final decoded early, of the segment's audio up to candidateEnd_; the prompt and the
    // language stay the same within a segment, so it is what the final's decode would give.
    std::optional<WhisperEngine::Result> candidate_;
    std::int64_t candidateEnd_ = 0;
    double candidateSeconds_ = 0;
    bool candidateTroubled_ = false;
    // Set when a cut carried the audio after it into the segment: the next startUtterance keeps it.
    bool keepSegment_ = false;
    // The gate closed and the segment has not been ended since.
    bool endUnseen_ = false;
    double carriedSeconds_ = 0;
    // Whether the final collected last needed its second try.
    bool finalTroubled_ = false;
    // The last frames before an onset, so a soft first syllable is not cut.
    std::vector<float> preRoll_;

    struct Held {
        Utterance utterance;
        bool probed = false;
        // The seam's probe did not let it go: asked once more with more of the speech after it.
        bool askAgain = false;
        bool askedAgain = false;
        // Cut without a mark at its end: it goes on whatever the next words' case, so only the
        // probe over its seam asks.
        bool unfinished = false;
        // Its last seamSeconds of audio and the quiet after them, as far as its segment went.
        std::vector<float> seam;
    };
    std::optional<Held> held_;
    // The segment's sentences that went on the partials' agreement, in order; the text of its
    // last partial without them; where the audio of that partial ended; the last frame given to
    // the words that went. A short quiet inside the segment makes partials due.
    std::vector<std::string> agreed_;
    // The finals they went in (a held sentence with them), for the prompt once the segment ends.
    std::vector<std::string> agreedTexts_;
    std::string lastPartial_;
    std::int64_t lastPartialEnd_ = 0;
    std::int64_t agreedAudioEnd_ = 0;
    int agreedFrame_ = -1;
    int gapPartials_ = 0;
    std::int64_t gapPartialAt_ = 0;
    std::optional<Utterance> released_;

    // The last final's audio (its end, at most beforeSeconds, without the quiet after it), its
    // text, and where its audio ended in samples since startStream(). Empty: none to hear.
    std::vector<float> before_;
    std::string beforeText_;
    std::int64_t beforeEnd_ = 0;
    // The last finals since the last trouble, oldest first: the prompt's text before.
    std::vector<std::string> carry_;
    std::string lastDroppedPhrase_;
    std::string lastLanguage_;
    double decodeSum_ = 0;
    double audioSum_ = 0;
    // Set above behindAbove, cleared again below skipPartialsAbove.
    bool behind_ = false;
    bool warnedBehind_ = false;
    Counts counts_;
};

} // namespace kelvane
