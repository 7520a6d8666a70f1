#include "platform/speech/WhisperDecoder.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include "core/speech/RepetitionLoop.hpp"
#include "core/text/PartialSegmenter.hpp"
#include "platform/speech/SpeechTestSupport.hpp"
#include "platform/speech/StreamTranscriber.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::chunkAt;

// Answers each decode with the next scripted text ("t1", "t2", … once the script is used up)
// and lets the test's time run by `secondsPerSecond` for each second of audio it decodes.
struct ScriptedWhisper {
    struct Call {
        std::size_t samples;
        std::string language;
        std::string prompt;
        // Asked to give up before it began.
        bool stopped = false;
        float temperature = 0;
    };
    std::vector<WhisperEngine::Result> script;
    // When set, it answers every decode instead of the script.
    std::function<WhisperEngine::Result(const WhisperEngine::Request&)> answer;
    // Past the script, the text tells the audio decoded: "n" and its length in 10 ms.
    bool echoLength = false;
    // Written as Whisper writes, a sentence of its own: "Lang… endet." and "Satz… endet.".
    bool sentences = false;
    double secondsPerSecond = 0.05;
    double fixedCost = 0;
    double now = 0;
    std::vector<Call> calls;
};

class ScriptedEngine final : public WhisperEngine {
public:
    explicit ScriptedEngine(ScriptedWhisper& s) : s_(s) {}
    Result transcribe(const Request& r) override
    {
        bool stopped = r.stop && r.stop();
        s_.calls.push_back({r.count, r.language, r.prompt, stopped, r.temperature});
        if (stopped) {
            Result given;
            given.stopped = true;
            return given;
        }
        s_.now += s_.fixedCost + s_.secondsPerSecond * double(r.count) / 16000;
        auto n = s_.calls.size();
        if (s_.answer) return s_.answer(r);
        if (n <= s_.script.size()) return s_.script[n - 1];
        const std::string mark = s_.sentences ? " endet." : "";
        if (s_.echoLength)
            return Result{(s_.sentences ? "Lang" : "n") + std::to_string(r.count / 160) + mark, 0.01f, r.language};
        return Result{(s_.sentences ? "Satz" : "t") + std::to_string(n) + mark, 0.01f, r.language};
    }

private:
    ScriptedWhisper& s_;
};

// Holds each decode until the test runs it (or the decoder waits for it), as a decode on a
// thread of its own that is still running.
class HeldRunner final : public WhisperDecodeRunner {
public:
    struct Jobs {
        Job held;
        int started = 0;
        // Run a job as soon as it is started (the decodes keep up with the audio at once).
        bool runAtOnce = false;
        void run()
        {
            if (auto job = std::exchange(held, nullptr)) job();
        }
    };
    explicit HeldRunner(Jobs& jobs) : jobs_(jobs) {}
    void start(Job job) override
    {
        ++jobs_.started;
        jobs_.held = std::move(job);
        if (jobs_.runAtOnce) jobs_.run();
    }
    bool done() override { return !jobs_.held; }
    void wait() override { jobs_.run(); }

private:
    Jobs& jobs_;
};

struct DecoderRun {
    // Without jobs, each decode runs as it starts (as if it took no time on the feeding thread).
    explicit DecoderRun(WhisperDecoder::Options options = {"de", {}, 2}, HeldRunner::Jobs* jobs = nullptr)
        : decoder(
              std::make_unique<ScriptedEngine>(whisper), std::move(options), log.sink(), [this] { return whisper.now; },
              jobs ? WhisperDecodeRunnerPtr(std::make_unique<HeldRunner>(*jobs)) : WhisperDecodeRunner::inlined())
    {
    }
    ScriptedWhisper whisper;
    test::LogLines log;
    WhisperDecoder decoder;
    test::Events events;
    StreamTranscriber transcriber{decoder, [this](RecognitionEvent e) { events.push_back(std::move(e)); }};

    // `seconds` of chunks of one level from `start` on; returns where they end.
    double feed(double start, double seconds, std::int16_t level)
    {
        int chunks = int(seconds * 10 + 0.5);
        for (int i = 0; i < chunks; ++i) transcriber.feed(chunkAt(start + 0.1 * i, level));
        return start + 0.1 * chunks;
    }
};

constexpr std::int16_t loud = 8000;

TEST(WhisperDecoder, PartialsAboutOnceASecondThenTheFinalAtThePauseOnTheChunkAxis)
{
    DecoderRun run;
    double t = run.feed(100.0, 0.5, 0);
    t = run.feed(t, 3.0, loud);
    run.feed(t, 1.0, 0);

    auto partials = test::partialsOf(run.events);
    auto finals = test::finalsOf(run.events);
    ASSERT_EQ(finals.size(), 1u);
    ASSERT_GE(partials.size(), 2u);
    ASSERT_LE(partials.size(), 4u);
    for (std::size_t i = 1; i < partials.size(); ++i) EXPECT_GT(partials[i].at, partials[i - 1].at + 0.9);
    EXPECT_TRUE(std::holds_alternative<RecognitionEvent::Final>(run.events.back().value));
    EXPECT_NEAR(finals[0].start, 100.5, 0.011);
    EXPECT_NEAR(finals[0].end, 103.5, 0.011);
    EXPECT_EQ(finals[0].text, "t" + std::to_string(run.whisper.calls.size()));
    // The final decodes the voiced stretch with its lead-in and a short tail, not the pause.
    EXPECT_NEAR(double(run.whisper.calls.back().samples) / 16000, 3.0 + 0.3 + 0.1 - 0.03, 0.011);
    EXPECT_EQ(run.whisper.calls.back().language, "de");
}

TEST(WhisperDecoder, TheFinalIsDecodedAfterATenthOfASecondOfQuietAndEmittedOnceThePauseCompletes)
{
    DecoderRun run;
    // Partials at 1.5 s and 2.5 s; the next one would be due in the first quiet chunk.
    double t = run.feed(0, 0.5, 0);
    t = run.feed(t, 2.9, loud);
    auto before = run.whisper.calls.size();
    // Chunk by chunk through the pause: decoded at 0.1 s, emitted at 0.5 s, nothing between.
    std::vector<std::size_t> calls;
    std::vector<std::size_t> finals;
    for (int i = 0; i < 7; ++i) {
        t = run.feed(t, 0.1, 0);
        calls.push_back(run.whisper.calls.size() - before);
        finals.push_back(test::finalsOf(run.events).size());
    }
    EXPECT_EQ(calls, (std::vector<std::size_t>{1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(finals, (std::vector<std::size_t>{0, 0, 0, 0, 1, 1, 1}));
    EXPECT_NEAR(double(run.whisper.calls.back().samples) / 16000, 3.4 + 0.1 - 0.23, 0.011);
    EXPECT_EQ(test::finalsOf(run.events)[0].text, "t" + std::to_string(run.whisper.calls.size()));
    EXPECT_EQ(run.decoder.counts().candidateDecodes, 1);
    EXPECT_EQ(run.decoder.counts().reusedCandidates, 1);
    EXPECT_EQ(run.decoder.counts().finalDecodes, 0);
}

// Decoded up to a pause inside a sentence, Whisper closes the text as a sentence: shown as a
// partial, the sentence cutting would hand it out split off the rest. The partials go on at
// their own pace.
TEST(WhisperDecoder, WhenSpeechResumesInThePauseTheEarlyFinalIsDiscardedUnshown)
{
    DecoderRun run;
    run.whisper.echoLength = true;
    double t = run.feed(0, 3.0, loud);
    t = run.feed(t, 0.3, 0);
    auto decodes = run.whisper.calls.size();
    ASSERT_EQ(run.decoder.counts().candidateDecodes, 1);
    EXPECT_EQ(run.whisper.calls.back().samples, 3100u * 16);
    t = run.feed(t, 0.1, loud);
    EXPECT_EQ(run.whisper.calls.size(), decodes);
    EXPECT_EQ(run.decoder.counts().discardedCandidates, 1);
    EXPECT_EQ(run.decoder.counts().stoppedCandidates, 0);
    EXPECT_TRUE(test::finalsOf(run.events).empty());
    // The next partial decode is a second of audio after the last one (at 3.0 s).
    run.feed(t, 0.9, loud);
    EXPECT_EQ(run.whisper.calls.size(), decodes + 1);
    std::vector<std::string> shown;
    for (const auto& p : test::partialsOf(run.events)) shown.push_back(p.text);
    EXPECT_EQ(shown, (std::vector<std::string>{"n100", "n200", "n300", "n400"}));
}

// Whatever the final's decode began early, each final is what a decode of its audio at the
// pause gives, with the same start and end.
TEST(WhisperDecoder, EarlyDecodesLeaveTheFinalsAsTheyWere)
{
    struct Final {
        std::string text;
        double start, end;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<double, std::int16_t>> audio;
        bool finish;
        double secondsPerSecond;
        std::vector<Final> finals;
        // candidate decodes, reused, discarded, decodes at the pause
        std::vector<std::int64_t> counts;
    };
    std::vector<Case> cases{
        {"pause", {{0.5, 0}, {3.0, loud}, {1.0, 0}}, false, 0.05, {{"n337", 0.5, 3.5}}, {1, 1, 0, 0}},
        {"speech resumes in the pause",
         {{3.0, loud}, {0.3, 0}, {1.0, loud}, {1.0, 0}},
         false,
         0.05,
         {{"n440", 0, 4.3}},
         {2, 1, 1, 0}},
        {"audio ends in the pause", {{2.0, loud}, {0.3, 0}}, true, 0.05, {{"n210", 0, 2.0}}, {1, 1, 0, 0}},
        {"longest segment reached in the pause",
         {{14.7, loud}, {1.0, 0}},
         false,
         0.05,
         {{"n1480", 0, 14.7}},
         {1, 1, 0, 0}},
        {"behind: decoded at the pause",
         {{0.5, 0}, {3.0, loud}, {1.0, 0}},
         false,
         5.0,
         {{"n337", 0.5, 3.5}},
         {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        DecoderRun run;
        run.whisper.echoLength = true;
        run.whisper.secondsPerSecond = c.secondsPerSecond;
        double t = 0;
        for (auto [seconds, level] : c.audio) t = run.feed(t, seconds, level);
        if (c.finish) run.transcriber.finish();
        auto finals = test::finalsOf(run.events);
        ASSERT_EQ(finals.size(), c.finals.size()) << c.name;
        for (std::size_t i = 0; i < finals.size(); ++i) {
            EXPECT_EQ(finals[i].text, c.finals[i].text) << c.name;
            EXPECT_NEAR(finals[i].start, c.finals[i].start, 0.011) << c.name;
            EXPECT_NEAR(finals[i].end, c.finals[i].end, 0.011) << c.name;
        }
        const auto& n = run.decoder.counts();
        EXPECT_EQ(
            (std::vector<std::int64_t>{n.candidateDecodes, n.reusedCandidates, n.discardedCandidates, n.finalDecodes}),
            c.counts)
            << c.name;
        EXPECT_TRUE(std::holds_alternative<RecognitionEvent::Final>(run.events.back().value)) << c.name;
    }
}

// With the decodes on a thread of their own: the gate goes on while a partial is decoded, and
// the final's decode at the pause never waits for that partial, it stops it.
TEST(WhisperDecoder, TheFinalStopsThePartialInHandAndItsTextComesWithTheNextChunk)
{
    HeldRunner::Jobs jobs;
    DecoderRun run({"de", {}, 2}, &jobs);
    run.whisper.echoLength = true;
    // The first partial falls due at 1.0 s of voice and is held (still decoding) from then on.
    double t = run.feed(0, 1.5, loud);
    ASSERT_EQ(jobs.started, 1);
    t = run.feed(t, 1.5, loud);
    // One decode at a time, and nothing shown before it is done.
    EXPECT_EQ(jobs.started, 1);
    EXPECT_TRUE(test::partialsOf(run.events).empty());
    jobs.run();
    // Its text comes with the next chunk, which starts the partial that was due meanwhile.
    t = run.feed(t, 0.1, loud);
    auto partials = test::partialsOf(run.events);
    ASSERT_EQ(partials.size(), 1u);
    EXPECT_EQ(partials[0].text, "n100");
    EXPECT_NEAR(partials[0].at, 3.1, 0.011);
    EXPECT_EQ(jobs.started, 2);

    // That partial is still held when the speech stops; 0.1 s into the quiet it is given up
    // and the final's decode starts.
    t = run.feed(t, 0.9, loud);
    EXPECT_EQ(jobs.started, 2);
    t = run.feed(t, 0.1, 0);
    ASSERT_EQ(jobs.started, 3);
    ASSERT_EQ(run.whisper.calls.size(), 2u);
    EXPECT_TRUE(run.whisper.calls[1].stopped);
    EXPECT_EQ(run.decoder.counts().stoppedPartials, 1);
    // The pause completes while the final is still decoding: the decoder waits for it.
    run.feed(t, 0.4, 0);
    ASSERT_EQ(run.whisper.calls.size(), 3u);
    auto finals = test::finalsOf(run.events);
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].text, "n410");
    EXPECT_EQ(test::partialsOf(run.events).size(), 1u);
    EXPECT_EQ(run.decoder.counts().reusedCandidates, 1);
    EXPECT_EQ(run.decoder.counts().finalDecodes, 0);
}

// Three seconds of speech, their partials decoded at once, then 0.3 s of quiet, whose early
// final (a candidate) is held at its start. The seconds fed.
double feedToAHeldCandidate(DecoderRun& run, HeldRunner::Jobs& jobs)
{
    run.whisper.echoLength = true;
    jobs.runAtOnce = true;
    double t = run.feed(0, 3.0, loud);
    jobs.runAtOnce = false;
    const auto before = jobs.started;
    t = run.feed(t, 0.3, 0);
    EXPECT_EQ(jobs.started, before + 1);
    EXPECT_TRUE(jobs.held);
    return t;
}

// A candidate still decoding when the speech resumes is stopped: most of its decode is still to
// come, and its text would not be shown.
TEST(WhisperDecoder, ACandidateStillDecodingWhenTheSpeechResumesIsStoppedAndNeverShown)
{
    HeldRunner::Jobs jobs;
    DecoderRun run({"de", {}, 2}, &jobs);
    double t = feedToAHeldCandidate(run, jobs);
    const auto started = jobs.started;
    t = run.feed(t, 0.3, loud);
    jobs.run();
    run.feed(t, 0.1, loud);
    EXPECT_TRUE(run.whisper.calls.back().stopped);
    EXPECT_EQ(jobs.started, started);
    EXPECT_EQ(test::partialsOf(run.events).back().text, "n300");
    EXPECT_EQ(run.decoder.counts().discardedCandidates, 1);
    EXPECT_EQ(run.decoder.counts().stoppedCandidates, 1);
    EXPECT_EQ(run.decoder.counts().stoppedPartials, 0);
    EXPECT_TRUE(test::finalsOf(run.events).empty());
}

// One that ended before it saw its stop (the stop came between its last look and its return)
// is not shown either.
TEST(WhisperDecoder, ACandidateThatEndedBeforeItsStopIsNotShownEither)
{
    HeldRunner::Jobs jobs;
    DecoderRun run({"de", {}, 2}, &jobs);
    double t = feedToAHeldCandidate(run, jobs);
    ASSERT_TRUE(jobs.held);
    // The decode runs to its end before the speech resumes and stops it.
    auto job = std::exchange(jobs.held, nullptr);
    job();
    jobs.held = [] {};
    t = run.feed(t, 0.1, loud);
    jobs.run();
    run.feed(t, 0.1, loud);
    EXPECT_FALSE(run.whisper.calls.back().stopped);
    EXPECT_EQ(test::partialsOf(run.events).back().text, "n300");
    EXPECT_EQ(run.decoder.counts().stoppedCandidates, 1);
    EXPECT_TRUE(test::finalsOf(run.events).empty());
}

// A decoder dropped while a decode runs (the recognition cancelled) gives it up and waits for
// it, so the job never outlives the engine it decodes with.
TEST(WhisperDecoder, ADecoderDroppedMidDecodeStopsAndAwaitsIt)
{
    HeldRunner::Jobs jobs;
    {
        DecoderRun run({"de", {}, 2}, &jobs);
        run.feed(0, 1.5, loud);
        ASSERT_EQ(jobs.started, 1);
        ASSERT_TRUE(jobs.held);
    }
    EXPECT_FALSE(jobs.held);
}

TEST(WhisperDecoder, SilenceAndAQuietRoomAreNeverDecoded)
{
    DecoderRun run;
    double t = run.feed(0, 3.0, 0);
    run.feed(t, 3.0, 90); // -51 dBFS: below the gate
    run.transcriber.finish();
    EXPECT_TRUE(run.whisper.calls.empty());
    EXPECT_TRUE(run.events.empty());
}

TEST(WhisperDecoder, LongSpeechEndsASegmentAtFifteenSeconds)
{
    DecoderRun run;
    run.whisper.sentences = true;
    run.feed(0, 20.0, loud);
    run.transcriber.finish();
    auto finals = test::finalsOf(run.events);
    ASSERT_EQ(finals.size(), 2u);
    EXPECT_NEAR(finals[0].end - finals[0].start, WhisperDecoder::longest, 0.15);
    EXPECT_NEAR(finals[1].start, finals[0].end, 0.15);
    EXPECT_NEAR(finals[1].end, 20.0, 0.011);
}

TEST(WhisperDecoder, ADecoderThatFallsBehindSkipsPartialsSaysSoOnceAndCutsShorter)
{
    DecoderRun run;
    run.whisper.sentences = true;
    run.whisper.secondsPerSecond = 1.2;
    run.feed(0, 20.0, loud);
    run.transcriber.finish();

    EXPECT_GT(run.decoder.health(), WhisperDecoder::behindAbove);
    EXPECT_GT(run.decoder.counts().skippedPartials, 5);
    std::vector<std::string> behind;
    for (const auto& line : run.log.lines())
        if (line.find("kommt nicht nach") != std::string::npos) behind.push_back(line);
    ASSERT_EQ(behind.size(), 1u);
    EXPECT_EQ(behind[0].rfind("Spracherkennung: Whisper kommt nicht nach (1.", 0), 0u) << behind[0];
    EXPECT_NE(behind[0].find("Abschnitte höchstens 8 s"), std::string::npos);
    EXPECT_GE(run.decoder.counts().cutSegments, 2);
    auto finals = test::finalsOf(run.events);
    ASSERT_FALSE(finals.empty());
    EXPECT_NEAR(finals[0].end - finals[0].start, WhisperDecoder::longestWhileBehind, 0.15);
}

TEST(WhisperDecoder, ADecoderThatKeepsUpDecodesEveryPartial)
{
    DecoderRun run;
    run.whisper.secondsPerSecond = 0.04;
    run.feed(0, 6.0, loud);
    EXPECT_LT(run.decoder.health(), WhisperDecoder::partialShare);
    EXPECT_EQ(run.decoder.counts().skippedPartials, 0);
    EXPECT_GE(run.decoder.counts().partialDecodes, 5);
}

TEST(WhisperDecoder, TheDropRules)
{
    struct Case {
        const char* text;
        float noSpeech;
        const char* kept;
    };
    std::vector<Case> cases{
        {" Der Herr sei mit euch.", 0.1f, "Der Herr sei mit euch."},
        {"Der Herr sei mit euch.", 0.7f, ""},
        {" you you you", 0.1f, ""},
        {"Amen, amen, Amen.", 0.1f, "Amen, amen, Amen."},
        {"Heilig, heilig, heilig.", 0.1f, "Heilig, heilig, heilig."},
        {"ja ja ja", 0.1f, ""},
        {"Das ist ein Wort, ein Wort.", 0.1f, "Das ist ein Wort, ein Wort."},
        {"Barmherzigkeit Barmherzigkeit Barmherzigkeit", 0.1f, "Barmherzigkeit Barmherzigkeit Barmherzigkeit"},
        {"Heilig, heilig, heilig ist der Herr Zebaoth.", 0.1f, "Heilig, heilig, heilig ist der Herr Zebaoth."},
        {" [Musik]", 0.1f, ""},
        {"(Applaus)", 0.1f, ""},
        {"   ", 0.1f, ""},
        {"Gr\xc3\xbc\xc3", 0.1f, "Grü\xef\xbf\xbd"},
    };
    for (const auto& c : cases) EXPECT_EQ(WhisperDecoder::acceptable({c.text, c.noSpeech, "de"}), c.kept) << c.text;
}

// The congregation's response said alone reaches the phones once, as said; Whisper's word for a
// cough does not, and a response said until the token bound is a loop, cut to the word once.
TEST(WhisperDecoder, AResponseSaidAloneComesThroughOnceAndItsLoopIsCut)
{
    struct Case {
        const char* heard;
        const char* final;
    };
    const std::vector<Case> cases{
        {"Amen, Amen, Amen.", "Amen, Amen, Amen."},
        {"Amen.", "Amen."},
        {"Heilig, heilig, heilig.", "Heilig, heilig, heilig."},
        {"Amen, Amen, Amen, Amen, Amen, Amen, Amen, Amen, Amen, Amen", "Amen"},
        {"you you you", ""},
    };
    for (const auto& c : cases) {
        DecoderRun run;
        run.whisper.answer = [&](const WhisperEngine::Request&) { return WhisperEngine::Result{c.heard, 0.01f, "de"}; };
        double t = run.feed(0, 0.5, 0);
        t = run.feed(t, 2.0, loud);
        run.feed(t, 1.0, 0);
        auto finals = test::finalsOf(run.events);
        if (!*c.final) {
            EXPECT_TRUE(finals.empty()) << c.heard;
            continue;
        }
        ASSERT_EQ(finals.size(), 1u) << c.heard;
        EXPECT_EQ(finals[0].text, c.final) << c.heard;
    }
}

// Whisper on organ and room noise writes words it is unsure of ("Und jetzt," at -2.8, room noise
// at -2.15); a real word said alone is decoded with little confidence too ("Hotdog" at -1.09).
TEST(WhisperDecoder, TextOfLittleConfidenceIsDropped)
{
    auto result = [](float logProbability, int tokens) {
        WhisperEngine::Result r{" Und jetzt,", 0.1f, "de"};
        r.tokens = tokens;
        r.averageLogProbability = logProbability;
        return r;
    };
    EXPECT_EQ(WhisperDecoder::acceptable(result(-0.4f, 4)), "Und jetzt,");
    EXPECT_EQ(WhisperDecoder::acceptable(result(-1.0f, 4)), "Und jetzt,");
    EXPECT_EQ(WhisperDecoder::acceptable(result(-1.09f, 4)), "Und jetzt,");
    EXPECT_EQ(WhisperDecoder::acceptable(result(-1.9f, 4)), "Und jetzt,");
    EXPECT_EQ(WhisperDecoder::acceptable(result(-2.15f, 4)), "");
    EXPECT_EQ(WhisperDecoder::acceptable(result(-2.8f, 4)), "");
    EXPECT_EQ(WhisperDecoder::acceptable(result(-2.8f, 0)), "Und jetzt,") << "no tokens, no figure";
}

// Whisper's no-speech figure rises where its prompt ends inside a sentence: a sentence it is
// sure of goes all the same; likely silence whose tokens are unsure, or that has no figure for
// them, does not.
TEST(WhisperDecoder, LikelySilenceIsDroppedOnlyWhenItsTokensAreUnsure)
{
    struct Case {
        float noSpeech;
        float logProbability;
        int tokens;
        bool kept;
    };
    const std::vector<Case> cases{
        {0.70f, -0.06f, 18, true}, {0.64f, -0.08f, 10, true}, {0.70f, -1.2f, 18, false},
        {0.95f, -1.5f, 6, false},  {0.70f, 0, 0, false},      {0.50f, -1.5f, 6, true},
    };
    for (const auto& c : cases) {
        WhisperEngine::Result r{" give courage to those who care for others.", c.noSpeech, "en"};
        r.tokens = c.tokens;
        r.averageLogProbability = c.logProbability;
        EXPECT_EQ(WhisperDecoder::acceptable(r).empty(), !c.kept) << c.noSpeech << " " << c.logProbability;
    }
}

TEST(WhisperDecoder, ADroppedFinalEmitsNothingAndIsCounted)
{
    DecoderRun run;
    run.whisper.script = {{"you", 0.9f, "de"}, {"you you you", 0.1f, "de"}, {"you you you", 0.1f, "de"}};
    double t = run.feed(0, 1.5, loud);
    run.feed(t, 1.0, 0);
    EXPECT_TRUE(test::finalsOf(run.events).empty());
    EXPECT_TRUE(test::partialsOf(run.events).empty());
    EXPECT_EQ(run.decoder.counts().droppedFinals, 1);
}

TEST(WhisperDecoder, KnownPhrasesOnSilence)
{
    struct Case {
        const char* text;
        bool known;
    };
    const std::vector<Case> cases{
        {"Untertitel im Auftrag des ZDF, 2017", true},
        {" Untertitel im Auftrag des ZDF für funk, 2017", true},
        {"Untertitelung des ZDF, 2020", true},
        {"Untertitel der Amara.org-Community", true},
        {"Vielen Dank fürs Zuschauen!", true},
        {"VIELEN DANK FÜRS ZUSCHAUEN.", true},
        {"Thank you for watching.", true},
        {"Thanks for watching!", true},
        {"Vielen Dank für Ihre Aufmerksamkeit.", false},
        {"Vielen Dank fürs Zuschauen und Zuhören heute hier bei uns in der Kirche.", false},
        {"Der Herr sei mit euch.", false},
        {"Wir danken dem ZDF für die Übertragung des Gottesdienstes.", false},
    };
    for (const auto& c : cases) EXPECT_EQ(WhisperDecoder::isKnownPhrase(c.text), c.known) << c.text;
}

// The last line after the sound means: a known phrase is neither a partial nor a final, and
// the log says once for each text what was dropped.
TEST(WhisperDecoder, AKnownPhraseIsDroppedWithOneLogLine)
{
    DecoderRun run;
    run.whisper.script = {{"Untertitel im Auftrag des ZDF, 2017", 0.1f, "de"},
                          {"Untertitel im Auftrag des ZDF, 2017", 0.1f, "de"},
                          {"Untertitel im Auftrag des ZDF, 2017", 0.1f, "de"}};
    double t = run.feed(0, 2.5, loud);
    run.feed(t, 1.0, 0);
    EXPECT_TRUE(test::finalsOf(run.events).empty());
    EXPECT_TRUE(test::partialsOf(run.events).empty());
    EXPECT_EQ(run.decoder.counts().droppedFinals, 1);
    EXPECT_GE(run.decoder.counts().droppedPhrases, 2);
    EXPECT_EQ(
        run.log.lines(),
        std::vector<std::string>{"Spracherkennung: Whisper-Floskel verworfen: „Untertitel im Auftrag des ZDF, 2017“"});
}

// A segment of a sentence or two hears more when the finals before prime it, as a 30 s window's
// decode is primed; a response said again two finals on is no echo of the prompt.
TEST(WhisperDecoder, TheFinalsBeforeAreThePromptAndAResponseSaidAgainComesThrough)
{
    DecoderRun run({"de", {"Kelvane"}, 2});
    const std::vector<std::string> said{"Wir bitten dich, erhöre uns.", "Für die Kinder unserer Gemeinde.",
                                        "Wir bitten dich, erhöre uns."};
    std::size_t segment = 0;
    run.whisper.answer = [&](const WhisperEngine::Request&) {
        return WhisperEngine::Result{said[std::min(segment, said.size() - 1)], 0.01f, "de"};
    };
    double t = run.feed(0, 0.5, 0);
    for (; segment < said.size(); ++segment) {
        t = run.feed(t, 2.0, loud);
        t = run.feed(t, 1.0, 0);
    }
    auto finals = test::finalsOf(run.events);
    ASSERT_EQ(finals.size(), 3u);
    for (std::size_t i = 0; i < said.size(); ++i) EXPECT_EQ(finals[i].text, said[i]);
    EXPECT_EQ(run.whisper.calls.back().prompt, "Kelvane. " + said[0] + " " + said[1]);
    EXPECT_EQ(run.decoder.prompt(), "Kelvane. " + said[0] + " " + said[1] + " " + said[2]);

    // As many whole finals as fit, the newest last; the hints always stay in front.
    // Long finals that neither loop nor compress well, 300 bytes each.
    auto longFinal = [](int n) {
        std::string text;
        unsigned state = 12345u + unsigned(n);
        for (int i = 0; i < 300; ++i) {
            state = state * 1103515245u + 12345u;
            text += char('a' + (state >> 16) % 26);
        }
        return text;
    };
    int n = 0;
    run.whisper.answer = [&](const WhisperEngine::Request&) {
        return WhisperEngine::Result{longFinal(n), 0.01f, "de"};
    };
    for (; n < 4; ++n) {
        t = run.feed(t, 2.0, loud);
        t = run.feed(t, 1.0, 0);
    }
    EXPECT_EQ(run.decoder.prompt(), "Kelvane. " + longFinal(2) + " " + longFinal(3));
}

TEST(WhisperDecoder, HintsAndTheLastFinalAreThePromptOfTheNextDecode)
{
    DecoderRun run({"de", {"Kelvane", "Bethlehem"}, 2});
    EXPECT_EQ(run.decoder.prompt(), "Kelvane, Bethlehem.");
    run.whisper.script = {{"Der Herr", 0, "de"}, {"Der Herr sei mit euch.", 0, "de"}};
    double t = run.feed(0, 1.5, loud);
    t = run.feed(t, 1.0, 0);
    ASSERT_EQ(test::finalsOf(run.events).size(), 1u);
    EXPECT_EQ(run.whisper.calls[0].prompt, "Kelvane, Bethlehem.");
    EXPECT_EQ(run.decoder.prompt(), "Kelvane, Bethlehem. Der Herr sei mit euch.");
    run.feed(t, 1.5, loud);
    EXPECT_EQ(run.whisper.calls.back().prompt, "Kelvane, Bethlehem. Der Herr sei mit euch.");
}

// Whisper imitates its prompt: a final written without marks would keep the next ones without.
TEST(WhisperDecoder, AFinalWithoutMarksPrimesNothing)
{
    const std::string bare = "before we begin a few announcements for the coming week on tuesday at seven in the "
                             "evening the youth group meets in the parish hall the women's breakfast starts";
    const std::string marked = "Before we begin, a few announcements for the coming week: on Tuesday at seven in the "
                               "evening the youth group meets in the parish hall, the women's breakfast starts.";
    const std::string longSentence = "Als Lukas sein Evangelium schrieb war der Tempel in Jerusalem bereits zerstört "
                                     "und die junge Gemeinde fragte sich wie es weitergehen sollte.";
    struct Case {
        std::string text;
        bool primes;
    };
    const std::string bareEnd =
        "raised one thousand two hundred and fifty pounds for the food bank thank you very much";
    const std::string shortBare = "and the mother of Jesus was there";
    const std::vector<Case> cases{{bare, false},    {marked, true},        {longSentence, true},
                                  {bareEnd, false}, {bareEnd + ".", true}, {shortBare, true}};
    for (const auto& c : cases) {
        DecoderRun run({"en", {"Andrews"}, 2});
        run.whisper.answer = [&](const WhisperEngine::Request&) { return WhisperEngine::Result{c.text, 0.01f, "en"}; };
        double t = run.feed(0, 3.0, loud);
        run.feed(t, 1.0, 0);
        auto finals = test::finalsOf(run.events);
        ASSERT_EQ(finals.size(), 1u) << c.text;
        EXPECT_EQ(finals[0].text, c.text) << "the final itself goes as it is";
        EXPECT_EQ(run.decoder.prompt(), c.primes ? "Andrews. " + c.text : "Andrews.") << c.text;
    }
}

TEST(WhisperDecoder, EchoesOfTheLastFinalAndOfTheSentenceBeforeAreCut)
{
    struct Case {
        const char* text;
        const char* lastFinal;
        const char* kept;
    };
    const char* last = "Besonders willkommen heiße ich unsere Gäste. Sie kamen mit dem Bus.";
    std::vector<Case> cases{
        {"Bevor wir beginnen, einige Worte.", last, "Bevor wir beginnen, einige Worte."},
        {"Sie kamen mit dem Bus.", last, ""},
        {" sie kamen mit dem Bus Bevor wir beginnen.", last, "sie kamen mit dem Bus Bevor wir beginnen."},
        {"Besonders willkommen heiße ich unsere Gäste. Sie kamen mit dem Bus. Bevor wir beginnen.", last,
         "Bevor wir beginnen."},
        {"Wir beginnen. Sie kamen mit dem Bus.", last, "Wir beginnen. Sie kamen mit dem Bus."},
        {"Die Kollekte ist für die Diakonie. Die Kollekte ist für die Diakonie. Die Kollekte ist", "",
         "Die Kollekte ist für die Diakonie. Die Kollekte ist"},
        {"Amen.", "Amen.", "Amen."},
        {"Fürchtet euch nicht. Fürchtet euch nicht.", "", "Fürchtet euch nicht. Fürchtet euch nicht."},
        {"Um 3.15 Uhr? Ja! Ja!", "", "Um 3.15 Uhr? Ja! Ja!"},
    };
    for (const auto& c : cases) EXPECT_EQ(WhisperDecoder::withoutEchoes(c.text, c.lastFinal), c.kept) << c.text;
}

TEST(WhisperDecoder, AFinalThatOnlyEchoesTheLastOneEmitsNothingAndIsCounted)
{
    DecoderRun run;
    run.whisper.script = {{"Der Herr sei mit euch.", 0, "de"},
                          {"Der Herr sei mit euch.", 0, "de"},
                          {"Der Herr sei mit euch.", 0, "de"},
                          {"Der Herr sei mit euch.", 0, "de"},
                          // Heard after the sentence before, the words are all that one's: the
                          // segment is decoded alone, and says them again.
                          {"Der Herr sei mit euch.", 0, "de"}};
    double t = run.feed(0, 1.5, loud);
    t = run.feed(t, 1.0, 0);
    ASSERT_EQ(test::finalsOf(run.events).size(), 1u);
    auto partials = test::partialsOf(run.events).size();
    t = run.feed(t, 1.5, loud);
    run.feed(t, 1.0, 0);
    EXPECT_EQ(test::finalsOf(run.events).size(), 1u);
    EXPECT_EQ(test::partialsOf(run.events).size(), partials);
    EXPECT_EQ(run.decoder.counts().echoedFinals, 1);
}

TEST(WhisperDecoder, PartialsAndTheFinalCarryWhatWhisperHeardOfTheLanguage)
{
    DecoderRun run;
    // Each decode rates the audio a little more English; the third one's text is dropped, so
    // the partial keeps the text and the rating of the decode before.
    for (int i = 0; i < 8; ++i) {
        WhisperEngine::Result r{"t" + std::to_string(i + 1), 0.01f, "de", SpokenLanguages{0.5 - 0.05 * i, 0.1 * i}};
        if (i == 2) r.text = "[Musik]";
        run.whisper.script.push_back(r);
    }
    double t = run.feed(0, 0.5, 0);
    t = run.feed(t, 4.0, loud);
    run.feed(t, 1.0, 0);

    auto partials = test::partialsOf(run.events);
    auto finals = test::finalsOf(run.events);
    ASSERT_GE(partials.size(), 2u);
    ASSERT_EQ(finals.size(), 1u);
    for (const auto& p : partials) {
        ASSERT_TRUE(p.languages) << p.text;
        int decode = std::stoi(p.text.substr(1)) - 1;
        EXPECT_EQ(*p.languages, run.whisper.script[std::size_t(decode)].languages) << p.text;
    }
    ASSERT_TRUE(finals[0].languages);
    EXPECT_EQ(*finals[0].languages, *run.whisper.script[run.whisper.calls.size() - 1].languages);

    // A model that cannot tell gives events without a rating.
    DecoderRun english;
    t = english.feed(0, 0.5, 0);
    t = english.feed(t, 2.0, loud);
    english.feed(t, 1.0, 0);
    ASSERT_FALSE(english.events.empty());
    for (const auto& f : test::finalsOf(english.events)) EXPECT_FALSE(f.languages);
    for (const auto& p : test::partialsOf(english.events)) EXPECT_FALSE(p.languages);
}
// A decode for a final that loops is decoded once more, sampled and without a prompt; what the
// phones get holds no loop, and the next segment's decode starts with an empty prompt.
TEST(WhisperDecoder, ALoopingFinalIsDecodedAgainWithoutPromptAndTheNextSentenceComesThrough)
{
    DecoderRun run({"de", {}, 2});
    const std::string loop = "Der Friede Gottes bewahre eure Herzen und Sinne und Sinne und Sinne und Sinne und Sinne";
    int segment = 0;
    run.whisper.answer = [&](const WhisperEngine::Request& r) {
        WhisperEngine::Result result{"", 0.01f, "de"};
        if (segment == 0)
            result.text = r.temperature > 0 ? "Der Friede Gottes bewahre eure Herzen und Sinne." : loop;
        else if (segment == 1)
            result.text = r.prompt.empty() ? "Amen." : loop;
        else
            result.text = "Wir singen das Lied 331.";
        return result;
    };
    double t = run.feed(0, 0.5, 0);
    t = run.feed(t, 3.0, loud);
    t = run.feed(t, 1.0, 0);
    ASSERT_EQ(test::finalsOf(run.events).size(), 1u);
    EXPECT_EQ(test::finalsOf(run.events)[0].text, "Der Friede Gottes bewahre eure Herzen und Sinne.");
    ASSERT_FALSE(run.whisper.calls.empty());
    EXPECT_EQ(run.whisper.calls.back().temperature, WhisperDecoder::retryTemperature);
    EXPECT_EQ(run.whisper.calls.back().prompt, "");
    EXPECT_EQ(run.decoder.prompt(), "") << "a final that needed its second try primes nothing";
    EXPECT_GE(run.decoder.counts().retriedDecodes, 1);

    segment = 1;
    t = run.feed(t, 1.5, loud);
    t = run.feed(t, 1.0, 0);
    segment = 2;
    t = run.feed(t, 2.0, loud);
    run.feed(t, 1.0, 0);
    auto finals = test::finalsOf(run.events);
    ASSERT_EQ(finals.size(), 3u);
    EXPECT_EQ(finals[1].text, "Amen.");
    EXPECT_EQ(finals[2].text, "Wir singen das Lied 331.");
    for (const auto& e : run.events) {
        std::string text;
        if (const auto* p = std::get_if<RecognitionEvent::Partial>(&e.value)) text = p->text;
        if (const auto* f = std::get_if<RecognitionEvent::Final>(&e.value)) text = f->text;
        EXPECT_FALSE(repetition::findLoop(text)) << text;
    }
}

// A loop the second try cannot mend either is cut where it begins, and primes nothing.
TEST(WhisperDecoder, ALoopThatStaysIsCutAndLeavesThePromptEmpty)
{
    DecoderRun run({"de", {"Bonhoeffer"}, 2});
    run.whisper.answer = [](const WhisperEngine::Request&) {
        return WhisperEngine::Result{"Die ich nicht, die ich nicht, die ich nicht, die ich nicht, die ich", 0.01f,
                                     "de"};
    };
    double t = run.feed(0, 2.5, loud);
    run.feed(t, 1.0, 0);
    auto finals = test::finalsOf(run.events);
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].text, "Die ich nicht");
    for (const auto& p : test::partialsOf(run.events)) EXPECT_EQ(p.text, "Die ich nicht");
    EXPECT_EQ(run.decoder.prompt(), "Bonhoeffer.") << "the hints stay, the loop goes";
    EXPECT_GE(run.decoder.counts().cutLoops, 1);
}

TEST(WhisperDecoder, WhenAFinalIsDecodedASecondTime)
{
    auto result = [](const char* text, float logProbability, float noSpeech = 0.01f) {
        WhisperEngine::Result r{text, noSpeech, "de"};
        r.tokens = 12;
        r.averageLogProbability = logProbability;
        return r;
    };
    std::string compressing = "Gnade";
    for (int i = 0; i < 30; ++i) compressing += " sei mit euch Gnade";
    struct Case {
        WhisperEngine::Result result;
        bool again;
    };
    const std::vector<Case> cases{
        {result("Der Herr sei mit euch.", -0.3f), false},
        {result("Der Herr sei mit euch.", -1.2f), true},
        {result("Der Herr sei mit euch.", -1.2f, 0.9f), false},
        {result("und Sinne und Sinne und Sinne und Sinne", -0.2f), true},
        {result(compressing.c_str(), -0.2f), true},
        {result("Heilig, heilig, heilig ist der Herr.", -0.4f), false},
    };
    for (const auto& c : cases) EXPECT_EQ(WhisperDecoder::needsAnotherTry(c.result), c.again) << c.result.text;

    // The second try is kept when it passes, or when it loops where the first does not.
    auto loops = result("und Sinne und Sinne und Sinne und Sinne", -0.1f);
    auto unsure = result("und Sinne", -1.5f);
    auto fine = result("und Sinne.", -0.4f);
    EXPECT_EQ(&WhisperDecoder::better(loops, fine), &fine);
    EXPECT_EQ(&WhisperDecoder::better(loops, unsure), &unsure);
    EXPECT_EQ(&WhisperDecoder::better(unsure, loops), &unsure);
    auto lessSure = result("und sinne", -1.8f);
    EXPECT_EQ(&WhisperDecoder::better(unsure, lessSure), &unsure);
}

// A preacher who hardly pauses: after 6 s of voice a quarter second of quiet ends the segment,
// and a segment at its longest is cut in its quietest gap, the audio after the gap decoded with
// the next one: every sample of speech is decoded once, whatever the decodes' timing.
TEST(WhisperDecoder, ContinuousSpeechIsCutInItsGapsAndNoAudioIsLostOrDecodedTwice)
{
    for (bool held : {false, true}) {
        HeldRunner::Jobs jobs;
        jobs.runAtOnce = !held;
        DecoderRun run({"de", {}, 2}, held ? &jobs : nullptr);
        run.whisper.echoLength = true;
        run.whisper.sentences = true;
        double t = run.feed(0, 0.5, 0);
        // 7 s of voice, 0.3 s of quiet: one segment.
        t = run.feed(t, 7.0, loud);
        t = run.feed(t, 0.3, 0);
        // Its sentence waits for what follows the short quiet.
        EXPECT_TRUE(test::finalsOf(run.events).empty()) << held;
        // Then 20 s without a pause, a softer stretch at 13.0-13.1 s into it: the cut lies there.
        t = run.feed(t, 13.0, loud);
        t = run.feed(t, 0.1, loud / 8);
        t = run.feed(t, 6.9, loud);
        run.feed(t, 1.0, 0);
        auto finals = test::finalsOf(run.events);
        ASSERT_FALSE(finals.empty()) << held;
        EXPECT_NEAR(finals[0].end, 7.5, 0.011);
        // Each segment's sentence ("Lang" and its audio in 10 ms), held at its cut and let go
        // with what follows, in order; the 20 s end to end, each sample once: the 50 ms before
        // the onset that the first segment's end left, the 20 s and the final's tail of 0.1 s.
        std::vector<double> lengths;
        for (const auto& f : finals)
            for (auto at = f.text.find("Lang"); at != std::string::npos; at = f.text.find("Lang", at + 1))
                lengths.push_back(std::stod(f.text.substr(at + 4)) / 100);
        ASSERT_EQ(lengths.size(), 3u) << held;
        EXPECT_GE(lengths[1], 0.05 + 13.0 - 0.011) << held;
        EXPECT_LE(lengths[1], 0.05 + 13.1 + 0.011) << held;
        EXPECT_NEAR(lengths[1] + lengths[2], 0.05 + 20.0 + 0.1, 0.011) << held;
        EXPECT_NEAR(finals.back().end, t, 0.011) << held;
        EXPECT_EQ(run.decoder.counts().cutSegments, 1);
    }
}

// A pause that closes the gate and speech that opens it again within one chunk: the transcriber
// never sees the pause, so the segment goes on; its speech before the pause was dropped unheard.
TEST(WhisperDecoder, APauseWithinOneChunkLosesNothing)
{
    DecoderRun run;
    run.whisper.echoLength = true;
    double t = run.feed(0, 0.5, 0);
    t = run.feed(t, 3.0, loud);
    // 0.55 s of quiet and 0.15 s of speech in one chunk of 0.7 s.
    std::vector<std::int16_t> samples(std::size_t(0.55 * 16000), 0);
    samples.resize(std::size_t(0.7 * 16000), loud);
    run.transcriber.feed(AudioChunk{samples, 16000, t});
    t += 0.7;
    t = run.feed(t, 2.0, loud);
    run.feed(t, 1.0, 0);
    auto finals = test::finalsOf(run.events);
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_NEAR(finals[0].start, 0.5, 0.011);
    EXPECT_NEAR(finals[0].end, 6.2, 0.011);
    // All of it decoded: the lead-in, 3 s, the chunk, 2 s and the tail.
    EXPECT_NEAR(std::stod(finals[0].text.substr(1)) / 100, 0.3 + 3.0 + 0.7 + 2.0 + 0.1 - 0.03, 0.011);
}

// A preacher who pauses briefly inside a sentence: the segment ends at the pause after 6 s, and
// Whisper closes it with a mark of its own ("… fragte sich."). That last sentence waits for the
// speech after it, decoded with the sentence open at its prompt's end: what goes on with it (in
// lower case, after a comma) is one final with it; a new sentence lets it go at once, on the
// probe's first words; so does a pause.
TEST(WhisperDecoder, ASentenceCutAtAShortPauseWaitsForWhatFollowsIt)
{
    struct Case {
        const char* name;
        const char* before; // Whisper's text of the segment before the short pause
        const char* probe;  // the probe's text over the seam, "" for no second segment
        const char* after;  // its final after it
        double pause;       // the quiet after the first segment
        const char* prompt; // the prompt of the final after it: the held sentence open at its end
        std::vector<std::string> finals;
    };
    const std::vector<Case> cases{
        {"relative clause",
         "Wir warteten am Gleis auf den Zug?",
         "auf den Zug, der wieder",
         "der wieder einmal Verspätung hatte.",
         0.3,
         "Wir warteten am Gleis auf den Zug",
         {"Wir warteten am Gleis auf den Zug der wieder einmal Verspätung hatte."}},
        {"after a comma",
         "Er stand auf. Er fragte sich.",
         "fragte sich, wie es",
         ", wie es weitergehen sollte.",
         0.3,
         "Er stand auf. Er fragte sich",
         {"Er stand auf.", "Er fragte sich, wie es weitergehen sollte."}},
        {"a new sentence",
         "Er stand auf. Er fragte sich.",
         "fragte sich. Dann ging",
         "Dann ging er heim.",
         0.3,
         "Er stand auf. Er fragte sich",
         {"Er stand auf.", "Er fragte sich.", "Dann ging er heim."}},
        {"a pause", "Er stand auf. Er fragte sich.", "", "", 0.6, "", {"Er stand auf.", "Er fragte sich."}},
        {"an ordinal",
         "Wir lesen im 21. Kapitel.",
         "21. Kapitel die Verse",
         "die Verse eins bis fünf.",
         0.3,
         "Wir lesen im 21. Kapitel",
         {"Wir lesen im 21. Kapitel die Verse eins bis fünf."}},
    };
    for (const auto& c : cases) {
        DecoderRun run;
        std::vector<WhisperEngine::Request> probes;
        std::vector<std::string> afterPrompts;
        run.whisper.answer = [&](const WhisperEngine::Request& r) {
            WhisperEngine::Result result{c.before, 0.01f, "de"};
            if (r.maxTokens == WhisperDecoder::seamProbeTokens) {
                probes.push_back(r);
                result.text = c.probe;
                return result;
            }
            if (r.prompt.empty()) return result;
            afterPrompts.push_back(r.prompt);
            result.text = c.after;
            return result;
        };
        double t = run.feed(0, 0.5, 0);
        t = run.feed(t, 7.0, loud);
        t = run.feed(t, c.pause, 0);
        std::size_t finalsAtTheCut = test::finalsOf(run.events).size();
        if (*c.after) t = run.feed(t, 3.0, loud);
        run.feed(t, 1.0, 0);
        auto finals = test::finalsOf(run.events);
        std::vector<std::string> texts;
        for (const auto& f : finals) texts.push_back(f.text);
        EXPECT_EQ(texts, c.finals) << c.name;
        // What it held went on no line: the first sentences at once, the held one not yet.
        EXPECT_EQ(finalsAtTheCut,
                  c.finals.size() - (*c.after ? 1 : 0) - (std::string(c.name) == "a new sentence" ? 1 : 0))
            << c.name;
        if (!*c.after) continue;
        // The speech after it was decoded with the sentence open at the prompt's end; the probe
        // heard the sentence's end and the quiet after it instead, without it in its prompt.
        // (Let go on the probe, it is there as it went, with its mark.)
        const bool letGo = std::string(c.name) == "a new sentence";
        ASSERT_FALSE(afterPrompts.empty()) << c.name;
        EXPECT_EQ(afterPrompts.back(), letGo ? std::string(c.prompt) + "." : std::string(c.prompt)) << c.name;
        ASSERT_EQ(probes.size(), 1u) << c.name;
        std::string held = std::string(c.before).substr(WhisperDecoder::lastSentence(c.before));
        held.pop_back();
        EXPECT_EQ(probes[0].prompt.empty() ? held : probes[0].prompt + " " + held, c.prompt) << c.name;
        const auto heard = double(probes[0].count) / 16000;
        EXPECT_GE(heard, WhisperDecoder::seamSeconds + c.pause + WhisperDecoder::probeAfter) << c.name;
        // Every final keeps the time of its own words: the joined one from the first segment on.
        EXPECT_GT(finals.back().end, 10.7) << c.name;
        if (std::string(c.name) == "a new sentence") {
            // Let go on the probe, before the next segment's final, with the first segment's time.
            EXPECT_NEAR(finals[1].end, 7.5, 0.011);
            EXPECT_EQ(run.decoder.counts().releasedOnProbe, 1);
        } else {
            EXPECT_LT(finals.back().start, 7.5) << c.name;
            EXPECT_EQ(run.decoder.counts().joinedSentences, 1) << c.name;
        }
    }
}

// Whisper ends what it takes for a sentence with a mark: a segment whose text has none at a cut
// stops inside a sentence, and goes on with the next segment's words, a capital noun as well.
TEST(WhisperDecoder, ATextCutWithoutAMarkGoesOnWithWhatFollows)
{
    for (const bool pause : {false, true}) {
        DecoderRun run;
        int probes = 0;
        run.whisper.answer = [&](const WhisperEngine::Request& r) {
            if (r.maxTokens == WhisperDecoder::probeTokens) ++probes;
            return WhisperEngine::Result{r.prompt.empty() ? "Die anderen Frauen kommen am" : "Morgen oder am Abend.",
                                         0.01f, "de"};
        };
        double t = run.feed(0, 0.5, 0);
        t = run.feed(t, 7.0, loud);
        t = run.feed(t, pause ? 0.6 : 0.3, 0);
        EXPECT_EQ(test::finalsOf(run.events).empty(), !pause) << pause;
        if (!pause) t = run.feed(t, 3.0, loud);
        run.feed(t, 1.0, 0);
        auto texts = test::finalTexts(run.events);
        const std::vector<std::string> wanted{pause ? "Die anderen Frauen kommen am"
                                                    : "Die anderen Frauen kommen am Morgen oder am Abend."};
        EXPECT_EQ(texts, wanted) << pause;
        EXPECT_EQ(probes, 0) << "no case of a first word can end it";
    }
}

// Whisper leaves a sentence's end unmarked at times (an English voice with short gaps between
// its sentences): a text cut at a short pause without a mark waits for what follows, but where
// the probe over its seam hears a sentence end there, it goes at once. Over a pause inside a
// sentence the seam runs on, and where the seam does not show the text's last word, the final
// after it decides as before.
TEST(WhisperDecoder, ATextCutWithoutAMarkGoesWhereItsSeamEndsASentence)
{
    struct Case {
        const char* name;
        const char* before; // the segment's final, no mark at its end
        const char* seam;   // the probe's text over the seam
        const char* after;  // the next segment's text
        std::vector<std::string> finals;
        bool releasedOnProbe;
    };
    const std::vector<Case> cases{
        {"a sentence left unmarked",
         "On Tuesday the youth group meets in the parish hall",
         "in the parish hall. The women's breakfast",
         "The women's breakfast starts at nine.",
         {"On Tuesday the youth group meets in the parish hall", "The women's breakfast starts at nine."},
         true},
        {"a pause inside a sentence",
         "Die anderen Frauen kommen am",
         "Frauen kommen am Morgen oder",
         "Morgen oder am Abend.",
         {"Die anderen Frauen kommen am Morgen oder am Abend."},
         false},
        {"a lower-case word after the mark",
         "We pray for our town council",
         "our town council. for our schools",
         "for our schools and for the night.",
         {"We pray for our town council for our schools and for the night."},
         false},
        {"the seam shows nothing after it",
         "Die anderen Frauen kommen am",
         "Die anderen Frauen kommen am",
         "Morgen oder am Abend.",
         {"Die anderen Frauen kommen am Morgen oder am Abend."},
         false},
    };
    for (const auto& c : cases) {
        DecoderRun run;
        run.whisper.answer = [&](const WhisperEngine::Request& r) {
            WhisperEngine::Result result{c.before, 0.01f, "en"};
            if (r.maxTokens == WhisperDecoder::seamProbeTokens)
                result.text = c.seam;
            else if (!r.prompt.empty())
                result.text = c.after;
            return result;
        };
        double t = run.feed(0, 0.5, 0);
        t = run.feed(t, 7.0, loud);
        t = run.feed(t, 0.3, 0);
        EXPECT_TRUE(test::finalsOf(run.events).empty()) << c.name;
        t = run.feed(t, WhisperDecoder::probeAfter + 0.2, loud);
        EXPECT_EQ(test::finalsOf(run.events).size(), c.releasedOnProbe ? 1u : 0u) << c.name;
        t = run.feed(t, 2.0, loud);
        run.feed(t, 1.0, 0);
        auto texts = test::finalTexts(run.events);
        EXPECT_EQ(texts, c.finals) << c.name;
        EXPECT_EQ(run.decoder.counts().probeDecodes, 1) << c.name;
        EXPECT_EQ(run.decoder.counts().releasedOnProbe, c.releasedOnProbe ? 1 : 0) << c.name;
    }
}

// German writes ordinals with a point ("im 21. Kapitel"), English does not: cut at a short
// pause, an English text goes up to its number's point at once, a German one waits whole.
TEST(WhisperDecoder, APointAfterANumberEndsAnEnglishSentenceButNoGermanOne)
{
    struct Case {
        const char* language; // set; empty: Whisper detects it
        const char* detected;
        const char* text;
        std::vector<std::string> atTheCut;
    };
    const char* english = "Our reading is verses 1 to 11. On the third day there was a wedding.";
    const std::vector<Case> cases{
        {"en", "en", english, {"Our reading is verses 1 to 11."}},
        {"", "en", english, {"Our reading is verses 1 to 11."}},
        {"de", "de", "Wir lesen im 21. Kapitel die Verse 1 bis 5.", {}},
        {"", "de", "Wir lesen im 21. Kapitel die Verse 1 bis 5.", {}},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.language) + "/" + c.detected;
        DecoderRun run(WhisperDecoder::Options{c.language, {}, 2});
        run.whisper.answer = [&](const WhisperEngine::Request&) {
            return WhisperEngine::Result{c.text, 0.01f, c.detected};
        };
        double t = run.feed(0, 0.5, 0);
        t = run.feed(t, 7.0, loud);
        run.feed(t, 0.3, 0);
        auto texts = test::finalTexts(run.events);
        EXPECT_EQ(texts, c.atTheCut) << label;
        EXPECT_EQ(run.decoder.counts().heldSentences, 1) << label;
    }
}

// The audio ends while a sentence is held: it still goes.
TEST(WhisperDecoder, ASentenceHeldWhenTheAudioEndsStillGoes)
{
    DecoderRun run;
    run.whisper.answer = [](const WhisperEngine::Request&) {
        return WhisperEngine::Result{"Er fragte sich.", 0.01f, "de"};
    };
    double t = run.feed(0, 0.5, 0);
    t = run.feed(t, 7.0, loud);
    run.feed(t, 0.3, 0);
    EXPECT_TRUE(test::finalsOf(run.events).empty());
    run.transcriber.finish();
    auto finals = test::finalsOf(run.events);
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].text, "Er fragte sich.");
    EXPECT_NEAR(finals[0].end, 7.5, 0.011);
}

// The sentence source behind the decoder, fed as the recognizer and the session feed it: a
// partial with a tick at its time, a final, and progress after a chunk outside speech that
// brought no partial (Whisper's partials come seconds apart, so none while it hears speech).
struct SentenceRun {
    DecoderRun run;
    PartialSegmenter sentences = PartialSegmenter::live();
    // Each sentence handed out, with the audio fed when it was.
    std::vector<std::pair<std::string, double>> out;
    // Whether the chunk being fed is quiet: a decode that starts then is the final's.
    bool quiet = false;

    double feed(double start, double seconds, std::int16_t level)
    {
        quiet = level == 0;
        const int chunks = int(seconds * 10 + 0.5);
        for (int i = 0; i < chunks; ++i) {
            const double heard = start + 0.1 * (i + 1);
            const std::size_t before = run.events.size();
            run.transcriber.feed(chunkAt(start + 0.1 * i, level));
            bool partial = false;
            for (std::size_t e = before; e < run.events.size(); ++e) {
                const auto& value = run.events[e].value;
                if (const auto* p = std::get_if<RecognitionEvent::Partial>(&value)) {
                    take(sentences.addPartial(p->text, p->at), heard);
                    take(sentences.tick(p->at), heard);
                    partial = partial || std::abs(p->at - heard) < 1e-9;
                } else if (const auto* f = std::get_if<RecognitionEvent::Final>(&value)) {
                    take(sentences.addFinal(f->text, f->start, f->end), heard);
                }
            }
            if (!partial && !run.decoder.inSpeech()) take(sentences.tick(heard), heard);
        }
        return start + 0.1 * chunks;
    }
    void take(std::vector<SegmentedSentence> cut, double heard)
    {
        for (auto& s : cut) out.emplace_back(std::move(s.text), heard);
    }
};

// Whisper closes the text of every decode with a mark, also a partial's that ends inside a
// sentence; the decoder holds a sentence cut at a short pause open until the speech after it
// shows whether it goes on. The sentence source must not take the mark of the partial before
// for that sentence's end.
TEST(WhisperDecoder, ASentenceHeldOverAShortPauseIsOneSentenceOfTheSentenceSource)
{
    struct Case {
        const char* name;
        const char* partial; // Whisper's partials of the first segment
        const char* before;  // its final
        double pause;        // the quiet after it
        const char* probe;   // the first words after it, "" for no speech after it
        const char* after;   // the final of the speech after it
        std::vector<std::string> sentences;
        // A sentence that ended, and the audio fed by when it must be out.
        const char* ended = nullptr;
        double endedBy = 0;
    };
    const std::vector<Case> cases{
        {"goes on",
         "Liebe Gemeinde, heute.",
         "Liebe Gemeinde, heute ist der zweite Sonntag nach Epiphanias.",
         0.3,
         "nach Epiphanias, und wir",
         "und wir haben uns versammelt.",
         {"Liebe Gemeinde, heute ist der zweite Sonntag nach Epiphanias und wir haben uns versammelt."}},
        // A sentence that ended goes at the pause (or on the probe), not with the next one.
        {"ends at a pause",
         "Liebe Gemeinde, heute ist Sonntag.",
         "Liebe Gemeinde, heute ist Sonntag.",
         0.6,
         "",
         "",
         {"Liebe Gemeinde, heute ist Sonntag."},
         "Liebe Gemeinde, heute ist Sonntag.",
         7.5 + WhisperDecoder::pauseLength + 0.1},
        {"a new sentence after it",
         "Er stand auf. Er fragte sich.",
         "Er stand auf. Er fragte sich.",
         0.3,
         "fragte sich. Dann ging",
         "Dann ging er heim.",
         {"Er stand auf.", "Er fragte sich.", "Dann ging er heim."},
         "Er fragte sich.",
         7.5 + 0.3 + WhisperDecoder::probeAfter + 0.2},
    };
    for (const auto& c : cases) {
        SentenceRun run;
        run.run.whisper.answer = [&](const WhisperEngine::Request& r) {
            WhisperEngine::Result result{run.quiet ? c.before : c.partial, 0.01f, "de"};
            if (r.maxTokens == WhisperDecoder::seamProbeTokens) {
                result.text = c.probe;
                return result;
            }
            if (r.prompt.empty()) return result;
            result.text = c.after;
            return result;
        };
        double t = run.feed(0, 0.5, 0);
        t = run.feed(t, 7.0, loud);
        t = run.feed(t, c.pause, 0);
        if (*c.after) t = run.feed(t, 3.0, loud);
        t = run.feed(t, 2.0, 0);
        run.take(run.sentences.flush(), t);
        std::vector<std::string> texts;
        for (const auto& [text, at] : run.out) texts.push_back(text);
        EXPECT_EQ(texts, c.sentences) << c.name;
        if (!c.ended) continue;
        auto ended = std::find_if(run.out.begin(), run.out.end(), [&](const auto& s) { return s.first == c.ended; });
        ASSERT_NE(ended, run.out.end()) << c.name;
        EXPECT_LE(ended->second, c.endedBy + 1e-9) << c.name;
    }
}

// Given a sentence open at its prompt's end, Whisper goes on with it in lower case whatever the
// voice does next; the probe hears the seam instead (the held sentence's end, the quiet, the
// first words after it) and reads the marks Whisper writes there.
TEST(WhisperDecoder, TheProbeHearsWhetherTheVoiceEndedTheHeldSentence)
{
    struct Case {
        const char* name;
        const char* before;      // the segment's final, the sentence held at the short pause
        const char* seam;        // the probe's text over the seam
        const char* afterOpen;   // the next final, the held sentence open at its prompt's end
        const char* afterClosed; // the same, the held sentence gone
        std::vector<std::string> finals;
        bool releasedOnProbe;
    };
    const std::vector<Case> cases{
        {"a new sentence after an honest gap",
         "He told the servants to do whatever he told them.",
         "whatever he told them. The youth group",
         "the youth group meets on Thursday.",
         "The youth group meets on Thursday.",
         {"He told the servants to do whatever he told them.", "The youth group meets on Thursday."},
         true},
        {"a relative clause after a short pause",
         "Wir warteten am Gleis auf den Zug.",
         "auf den Zug, der wieder",
         "der wieder einmal Verspätung hatte.",
         "Der wieder einmal Verspätung hatte.",
         {"Wir warteten am Gleis auf den Zug der wieder einmal Verspätung hatte."},
         false},
        {"no mark at the seam",
         "Er gab ihnen Brot.",
         "gab ihnen Brot und Wein",
         "und Wein für alle.",
         "Und Wein für alle.",
         {"Er gab ihnen Brot und Wein für alle."},
         false},
        {"a question, then a new sentence",
         "Wer ist mein Nächster?",
         "mein Nächster? Jesus antwortet",
         "jesus antwortet ihm.",
         "Jesus antwortet ihm.",
         {"Wer ist mein Nächster?", "Jesus antwortet ihm."},
         true},
        {"the seam misheard: the final decides",
         "Wir warteten am Gleis auf den Zug.",
         "warten auf den Tag. Der wieder",
         "der wieder einmal Verspätung hatte.",
         "Der wieder einmal Verspätung hatte.",
         {"Wir warteten am Gleis auf den Zug der wieder einmal Verspätung hatte."},
         false},
    };
    for (const auto& c : cases) {
        DecoderRun run;
        std::string open = c.before;
        open.pop_back();
        run.whisper.answer = [&](const WhisperEngine::Request& r) {
            WhisperEngine::Result result{c.before, 0.01f, "en"};
            if (r.maxTokens == WhisperDecoder::seamProbeTokens)
                result.text = c.seam;
            else if (!r.prompt.empty())
                result.text = r.prompt.ends_with(open) ? c.afterOpen : c.afterClosed;
            return result;
        };
        double t = run.feed(0, 0.5, 0);
        t = run.feed(t, 7.0, loud);
        t = run.feed(t, 0.3, 0);
        // The held sentence is out on the probe, 0.8 s into the next speech, or not before the
        // next final.
        t = run.feed(t, WhisperDecoder::probeAfter + 0.2, loud);
        EXPECT_EQ(test::finalsOf(run.events).size(), c.releasedOnProbe ? 1u : 0u) << c.name;
        t = run.feed(t, 2.0, loud);
        run.feed(t, 1.0, 0);
        auto texts = test::finalTexts(run.events);
        EXPECT_EQ(texts, c.finals) << c.name;
        EXPECT_EQ(run.decoder.counts().releasedOnProbe, c.releasedOnProbe ? 1 : 0) << c.name;
        EXPECT_EQ(run.decoder.counts().probeDecodes, 1) << c.name;
    }
}

// With short gaps between words a candidate falls due while the probe still decodes: the probe
// runs to its end all the same, or the final, decoded with the sentence open, would decide.
TEST(WhisperDecoder, AProbeStillDecodingIsNotGivenUpForACandidate)
{
    HeldRunner::Jobs jobs;
    jobs.runAtOnce = true;
    DecoderRun run({"en", {}, 2}, &jobs);
    const std::string before = "He told the servants to do whatever he told them.";
    run.whisper.answer = [&](const WhisperEngine::Request& r) {
        WhisperEngine::Result result{before, 0.01f, "en"};
        if (r.maxTokens == WhisperDecoder::seamProbeTokens)
            result.text = "whatever he told them. The youth group";
        else if (!r.prompt.empty())
            result.text = "the youth group meets on Thursday.";
        return result;
    };
    double t = run.feed(0, 0.5, 0);
    t = run.feed(t, 7.0, loud);
    t = run.feed(t, 0.3, 0);
    t = run.feed(t, 0.5, loud);
    // From here the decodes wait: the probe starts and is still decoding in the word gap.
    jobs.runAtOnce = false;
    t = run.feed(t, 0.5, loud);
    ASSERT_EQ(run.decoder.counts().probeDecodes, 1);
    t = run.feed(t, 0.2, 0);
    jobs.runAtOnce = true;
    jobs.run();
    t = run.feed(t, 0.3, loud);
    auto finals = test::finalsOf(run.events);
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].text, before);
    EXPECT_EQ(run.decoder.counts().releasedOnProbe, 1);
    for (const auto& call : run.whisper.calls) EXPECT_FALSE(call.stopped);
}

TEST(WhisperDecoder, TheSeamIsAskedAgainWhereItsFirstWordsWentOn)
{
    struct Case {
        const char* name;
        const char* seam;      // the first probe's text over the seam
        const char* again;     // the second's, with more of the speech after it
        const char* afterOpen; // the next final, the held sentence open at its prompt's end
        std::vector<std::string> finals;
        bool early; // the held sentence out before the next final
        int probes;
    };
    const char* before = "My grandmother kept a pot of coffee that was never empty.";
    const std::vector<Case> cases{
        {"a comma at the first words, a sentence's end with more",
         "that was never empty, whoever rang",
         "that was never empty. Whoever rang the bell got a cup",
         "whoever rang the bell got a cup of coffee.",
         {"My grandmother kept a pot of coffee that was never empty.", "Whoever rang the bell got a cup of coffee."},
         true,
         2},
        {"a clause that goes on both times",
         "that was never empty, whoever rang",
         "that was never empty, whoever rang the bell, she said",
         "whoever rang the bell got a cup of coffee.",
         {"My grandmother kept a pot of coffee that was never empty whoever rang the bell got a cup of coffee."},
         false,
         2},
        {"no mark at the seam, then a seam that tells nothing",
         "was never empty and the",
         "and the bell rang",
         "and the bell rang at noon.",
         {"My grandmother kept a pot of coffee that was never empty and the bell rang at noon."},
         false,
         2},
        {"a seam that tells nothing, then a sentence's end",
         "Whoever rang",
         "that was never empty. Whoever rang the bell got a cup",
         "whoever rang the bell got a cup of coffee.",
         {"My grandmother kept a pot of coffee that was never empty.", "Whoever rang the bell got a cup of coffee."},
         true,
         2},
        {"a sentence's end at the first words: asked once",
         "that was never empty. Whoever rang",
         "",
         "whoever rang the bell got a cup of coffee.",
         {"My grandmother kept a pot of coffee that was never empty.", "Whoever rang the bell got a cup of coffee."},
         true,
         1},
    };
    for (const auto& c : cases) {
        DecoderRun run({"en", {}, 2});
        std::string open = before;
        open.pop_back();
        run.whisper.answer = [&](const WhisperEngine::Request& r) {
            WhisperEngine::Result result{before, 0.01f, "en"};
            if (r.maxTokens == WhisperDecoder::seamProbeTokens)
                result.text = c.seam;
            else if (r.maxTokens == WhisperDecoder::probeAgainTokens)
                result.text = c.again;
            else if (!r.prompt.empty())
                result.text = r.prompt.ends_with(open) ? c.afterOpen : "Whoever rang the bell got a cup of coffee.";
            return result;
        };
        double t = run.feed(0, 0.5, 0);
        t = run.feed(t, 7.0, loud);
        t = run.feed(t, 0.3, 0);
        t = run.feed(t, WhisperDecoder::probeAgainAfter + 0.3, loud);
        EXPECT_EQ(test::finalsOf(run.events).size(), c.early ? 1u : 0u) << c.name;
        t = run.feed(t, 1.0, loud);
        run.feed(t, 1.0, 0);
        auto texts = test::finalTexts(run.events);
        EXPECT_EQ(texts, c.finals) << c.name;
        EXPECT_EQ(run.decoder.counts().probeDecodes, 1) << c.name;
        EXPECT_EQ(run.decoder.counts().probedAgain, c.probes - 1) << c.name;
        EXPECT_EQ(run.decoder.counts().releasedOnSecondProbe, c.early && c.probes == 2 ? 1 : 0) << c.name;
    }
}

TEST(WhisperDecoder, WhatTheSeamSaysOfTheHeldSentence)
{
    struct Case {
        const char* probe;
        const char* held;
        std::optional<bool> ended;
        bool ordinalPoints = true;
    };
    const std::vector<Case> cases{
        {"whatever he told them. The youth", "He did whatever he told them.", true},
        // A German ordinal's point at the seam, where a pause cut the sentence; in English the
        // point after a number ends it.
        {"Am 1. Weihnachtstag predigt", "Am 1.", false},
        {"verses 1 to 11. On the third", "Read verses 1 to 11.", true, false},
        {"told them, and the", "He did whatever he told them.", false},
        {"auf den Zug der wieder", "Wir warteten auf den Zug?", false},
        {"auf den Zug. der wieder", "Wir warteten auf den Zug?", false},
        {"mein Nächster? \"Jesus", "Wer ist mein Nächster?", true},
        {"Kapitel. Die Verse", "Wir lesen im 21. Kapitel.", true},
        // The word said earlier in the seam's audio is not the sentence's last.
        {"ging. Er sah ihn und ging, als", "Sie sah ihn und ging.", false},
        {"fragte sich... und dann", "Er fragte sich.", std::nullopt},
        {"fragte sich.", "Er fragte sich.", std::nullopt},
        {"ganz andere Worte", "Er fragte sich.", std::nullopt},
        {"", "Er fragte sich.", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WhisperDecoder::endsAtSeam(c.probe, c.held, c.ordinalPoints), c.ended) << c.probe;
}

TEST(WhisperDecoder, WhereTheLastSentenceBeginsAndWhatGoesOnWithIt)
{
    EXPECT_EQ(WhisperDecoder::lastSentence("Er kam. Er ging."), 8u);
    EXPECT_EQ(WhisperDecoder::lastSentence("Er ging?"), 0u);
    EXPECT_EQ(WhisperDecoder::lastSentence("Im 21. Kapitel."), 0u);
    EXPECT_EQ(WhisperDecoder::lastSentence("Er kam. Mit der Gemeinde St. Marien."), 8u);
    EXPECT_EQ(WhisperDecoder::lastSentence("Zum Beispiel z. B. so."), 0u);
    EXPECT_EQ(WhisperDecoder::lastSentence("Er kam! \"Wer?\""), 8u);
    EXPECT_EQ(WhisperDecoder::lastSentence("Er kam. Und dann"), std::string::npos);
    // English writes no ordinal with a point: after a number it ends a sentence.
    EXPECT_EQ(WhisperDecoder::lastSentence("Verses 1 to 11. On the third day.", false), 16u);
    EXPECT_EQ(WhisperDecoder::lastSentence("Verses 1 to 11. On the third day."), 0u);
    EXPECT_EQ(WhisperDecoder::lastSentence("We met Dr. Brown.", false), 0u);
    for (const char* on : {"der wieder", ", wie es", "über den Berg", "- und dann"})
        EXPECT_TRUE(WhisperDecoder::goesOn(on)) << on;
    for (const char* off : {"Der Zug", "Über den Berg", "", "21 Verse"})
        EXPECT_FALSE(WhisperDecoder::goesOn(off)) << off;
}

// A sentence that ends inside a segment (the quiet after it too short to end the segment)
// goes as soon as two partials agree on it and on the first word after it, a new sentence's;
// its words are taken off the final's front. What agrees on no such word waits for the
// segment's end as before: a mark at a decode's end, a clause after a comma, Whisper's mark
// before a lower-case word, an ordinal, an abbreviation.
TEST(WhisperDecoder, ASentenceTwoPartialsAgreeOnGoesBeforeItsSegmentEnds)
{
    struct Case {
        const char* name;
        const char* before;              // the partials of the voice before the short quiet
        std::vector<const char*> after;  // the partials after it, in turn
        const char* final;               // the segment's final
        std::vector<std::string> finals; // the finals emitted
        std::size_t early;               // of those, out before the segment ends
    };
    const std::vector<Case> cases{
        {"a new sentence",
         "Er stand auf.",
         {"Er stand auf. Dann", "Er stand auf. Dann ging er"},
         "Er stand auf. Dann ging er heim.",
         {"Er stand auf.", "Dann ging er heim."},
         1},
        // The partials before the quiet agree on the first already.
        {"two sentences and a question",
         "Er kam. Wer ist das?",
         {"Er kam. Wer ist das? Jesus", "Er kam. Wer ist das? Jesus antwortet"},
         "Er kam. Wer ist das? Jesus antwortet ihm.",
         {"Er kam.", "Wer ist das?", "Jesus antwortet ihm."},
         2},
        {"the final writes it otherwise",
         "Er stand auf.",
         {"Er stand auf. Dann", "Er stand auf. Dann ging"},
         "Er stand dann auf. Dann ging er heim.",
         {"Er stand auf.", "Dann ging er heim."},
         1},
        {"the final leaves a word of it out",
         "Er stand schnell auf.",
         {"Er stand schnell auf. Dann", "Er stand schnell auf. Dann ging"},
         "Er stand auf. Dann ging er heim.",
         {"Er stand schnell auf.", "Dann ging er heim."},
         1},
        {"a clause goes on",
         "Wir warteten auf den Zug.",
         {"Wir warteten auf den Zug, der", "Wir warteten auf den Zug, der wieder"},
         "Wir warteten auf den Zug, der wieder einmal Verspätung hatte.",
         {"Wir warteten auf den Zug, der wieder einmal Verspätung hatte."},
         0},
        {"a mark only at each decode's end",
         "Liebe Gemeinde, heute.",
         {"Liebe Gemeinde, heute ist.", "Liebe Gemeinde, heute ist Sonntag."},
         "Liebe Gemeinde, heute ist Sonntag.",
         {"Liebe Gemeinde, heute ist Sonntag."},
         0},
        {"Whisper's mark before a lower-case word",
         "Er gab ihnen Brot.",
         {"Er gab ihnen Brot. und Wein", "Er gab ihnen Brot. und Wein für"},
         "Er gab ihnen Brot und Wein für alle.",
         {"Er gab ihnen Brot und Wein für alle."},
         0},
        {"the next word not agreed on",
         "Er stand auf.",
         {"Er stand auf. Dann", "Er stand auf. Denn"},
         "Er stand auf. Dann ging er heim.",
         {"Er stand auf. Dann ging er heim."},
         0},
        {"the sentence not agreed on",
         "Er stand auf.",
         {"Er stand auf. Dann ging", "Er stand da. Dann ging"},
         "Er stand auf. Dann ging er heim.",
         {"Er stand auf. Dann ging er heim."},
         0},
        {"an ordinal and an abbreviation",
         "Wir lesen im 21.",
         {"Wir lesen im 21. Kapitel bei Dr. Weber", "Wir lesen im 21. Kapitel bei Dr. Weber und"},
         "Wir lesen im 21. Kapitel bei Dr. Weber und Lukas.",
         {"Wir lesen im 21. Kapitel bei Dr. Weber und Lukas."},
         0},
    };
    for (const auto& c : cases) {
        DecoderRun run;
        // 2.5 s of voice from 0.5 s, a quiet of 0.3 s, 2.5 s of voice, the pause: one segment
        // (less than shortPauseAfter of voice before the quiet, so it does not end there).
        constexpr double gapEnds = 3.3, voiceEnds = 5.8;
        std::size_t afterGap = 0;
        run.whisper.answer = [&](const WhisperEngine::Request& r) {
            const double heardUntil = 0.2 + double(r.count) / 16000;
            WhisperEngine::Result result{c.before, 0.01f, "de"};
            if (heardUntil > voiceEnds + 0.05)
                result.text = c.final;
            else if (heardUntil > gapEnds)
                result.text = c.after[afterGap++ % c.after.size()];
            return result;
        };
        double t = run.feed(0, 0.5, 0);
        t = run.feed(t, 2.5, loud);
        t = run.feed(t, 0.3, 0);
        t = run.feed(t, 2.5, loud);
        const auto early = test::finalsOf(run.events).size();
        run.feed(t, 1.0, 0);
        auto texts = test::finalTexts(run.events);
        EXPECT_EQ(texts, c.finals) << c.name;
        EXPECT_EQ(early, c.early) << c.name;
        EXPECT_EQ(run.decoder.counts().agreedSentences, std::int64_t(c.early)) << c.name;
        if (c.early == 0) continue;
        // The words keep their order on the chunk axis; the rest begins after what went and
        // ends with the voice.
        const auto finals = test::finalsOf(run.events);
        std::string all;
        for (std::size_t i = 0; i < finals.size(); ++i) {
            if (i > 0) EXPECT_LE(finals[i - 1].end, finals[i].start + 1e-9) << c.name;
            all += (i > 0 ? " " : "") + finals[i].text;
        }
        EXPECT_NEAR(finals.back().end, voiceEnds, 0.011) << c.name;
        // The next decode's prompt holds them all, in order.
        EXPECT_EQ(run.decoder.prompt(), all) << c.name;
    }
}

// Where the share leaves the partials out, those after a short quiet are decoded all the same,
// but not by a decoder near real time: there the segment's final tells.
TEST(WhisperDecoder, PartialsFallDueAfterAShortQuietWhereTheShareLeavesThemOutUnlessNearRealTime)
{
    struct Case {
        const char* name;
        double secondsPerSecond;
        double fixedCost; // of each decode
        bool busy;        // the decodes took more than gapPartialShare of the audio's time
        std::int64_t gapPartials;
        std::vector<std::string> early; // the finals before the segment ends
        // Audio up to which Whisper writes only the first sentence: the first partial after the
        // quiet may end at its mark, with no word after it that the agreement could take.
        double firstAlone = 3.8;
    };
    const std::vector<Case> cases{
        {"room for them", 0.1, 0, false, WhisperDecoder::agreeingPartials, {"Er stand auf."}},
        {"the first without a word after the mark",
         0.1,
         0,
         false,
         WhisperDecoder::agreeingPartials,
         {"Er stand auf."},
         4.6},
        {"near real time", 0.1, 1.2, true, 0, {}},
    };
    for (const auto& c : cases) {
        DecoderRun run;
        run.whisper.secondsPerSecond = c.secondsPerSecond;
        run.whisper.fixedCost = c.fixedCost;
        run.whisper.answer = [&](const WhisperEngine::Request& r) {
            const double heardUntil = 0.2 + double(r.count) / 16000;
            return WhisperEngine::Result{
                heardUntil > c.firstAlone ? "Er stand auf. Dann ging er heim." : "Er stand auf.", 0.01f, "de"};
        };
        double t = run.feed(0, 0.5, 0);
        t = run.feed(t, 3.0, loud);
        t = run.feed(t, 0.3, 0);
        // To where the first of them falls due.
        t = run.feed(t, WhisperDecoder::agreeingAfter, loud);
        const double load = run.decoder.health();
        EXPECT_GT(load, WhisperDecoder::partialShare) << c.name;
        EXPECT_EQ(load > WhisperDecoder::gapPartialShare, c.busy) << c.name;
        // Busy, not behind: the segments keep their length.
        EXPECT_EQ(run.decoder.longestUtterance(), WhisperDecoder::longest) << c.name;
        t = run.feed(t, 2.5, loud);
        EXPECT_EQ(run.decoder.counts().gapPartials, c.gapPartials) << c.name;
        auto texts = test::finalTexts(run.events);
        EXPECT_EQ(texts, c.early) << c.name;
        run.feed(t, 1.0, 0);
        std::string all;
        for (const auto& f : test::finalsOf(run.events)) all += (all.empty() ? "" : " ") + f.text;
        EXPECT_EQ(all, "Er stand auf. Dann ging er heim.") << c.name;
    }
}

// A sentence held over a short pause before the segment goes with the first sentence the
// partials agree on: one with it when it begins in lower case.
TEST(WhisperDecoder, ASentenceHeldFromTheSegmentBeforeGoesWithTheAgreedOne)
{
    DecoderRun run;
    // Decodes cheap enough that the second probe over the seam leaves the partials their share.
    run.whisper.secondsPerSecond = 0.02;
    run.whisper.answer = [&](const WhisperEngine::Request& r) {
        WhisperEngine::Result result{"Er stand auf. Er fragte sich.", 0.01f, "de"};
        if (r.maxTokens == WhisperDecoder::seamProbeTokens)
            result.text = "fragte sich, wie es";
        else if (r.maxTokens == WhisperDecoder::probeAgainTokens)
            result.text = "fragte sich, wie es weiterging.";
        else if (!r.prompt.empty())
            result.text = double(r.count) / 16000 > 3.2 ? "wie es weiterging. Dann ging er heim."
                                                        : "wie es weiterging. Dann ging";
        return result;
    };
    double t = run.feed(0, 0.5, 0);
    t = run.feed(t, 7.0, loud);
    t = run.feed(t, 0.3, 0);
    t = run.feed(t, 3.0, loud);
    auto texts = test::finalTexts(run.events);
    EXPECT_EQ(texts, (std::vector<std::string>{"Er stand auf.", "Er fragte sich wie es weiterging."}));
    t = run.feed(t, 1.5, loud);
    run.feed(t, 1.0, 0);
    texts = test::finalTexts(run.events);
    EXPECT_EQ(texts,
              (std::vector<std::string>{"Er stand auf.", "Er fragte sich wie es weiterging.", "Dann ging er heim."}));
    EXPECT_EQ(run.decoder.counts().joinedSentences, 1);
}

TEST(WhisperDecoder, WhatTwoDecodesAgreeOnAndWhatIsLeftAfterIt)
{
    struct Agreed {
        const char* before;
        const char* now;
        const char* sentences;
    };
    const std::vector<Agreed> agreed{
        {"Er kam. Dann", "Er kam. Dann ging", "Er kam."},
        {"Er kam. Wer? Jesus", "Er kam. Wer? Jesus sprach. Und", "Er kam. Wer?"},
        {"Er kam. \"Wer?\" Jesus", "Er kam. \"Wer?\" Jesus", "Er kam. \"Wer?\""},
        {"Er kam.", "Er kam. Dann", ""},
        {"Er kam. dann", "Er kam. dann ging", ""},
        {"Er kam, dann", "Er kam, dann ging", ""},
        {"Im 21. Kapitel", "Im 21. Kapitel steht", ""},
        {"Mit St. Marien", "Mit St. Marien", ""},
        {"Er sagte... Dann", "Er sagte... Dann", ""},
        // The same words with another comma or case: the later decode's text.
        {"You turned water into wine. Be with", "you turned water into wine. Be with all",
         "you turned water into wine."},
        {"Sometimes, faith looks like that. My", "Sometimes faith looks like that. My",
         "Sometimes faith looks like that."},
        {"Er kam? Dann", "Er kam. Dann ging", "Er kam."},
        // Not where one of them ends no sentence there, or goes on after the mark.
        {"Er kam, Dann", "Er kam. Dann ging", ""},
        {"Er kam... Dann", "Er kam. Dann ging", ""},
        {"Er kam. der", "Er kam. Der Zug", ""},
        {"Er kam. Der", "Er kam. der Zug", ""},
    };
    for (const auto& c : agreed)
        EXPECT_EQ(WhisperDecoder::agreedSentences(c.before, c.now), c.sentences) << c.before << " / " << c.now;
    EXPECT_EQ(WhisperDecoder::agreedSentences("Verses 1 to 11. On the", "Verses 1 to 11. On the third", false),
              "Verses 1 to 11.");
    struct After {
        const char* text;
        const char* gone;
        const char* rest;
    };
    const std::vector<After> after{
        {"Er kam. Dann ging er.", "Er kam.", "Dann ging er."},
        {"er kam, dann ging er.", "Er kam.", "dann ging er."},
        {"Er kam heim. Dann ging er.", "Er kam.", "Dann ging er."},
        {"Jesus. Dann ging er.", "Jesus kam.", "Dann ging er."},
        {"Er kam. Er kam wieder.", "Er kam.", "Er kam wieder."},
        {"Er kam.", "Er kam.", ""},
        {"Dann ging er.", "", "Dann ging er."},
        // A text that leaves out the first words that went, and one that leaves out all: a response
        // said again begins a new petition.
        {"raised £1,250 for the food bank. Thank you very much.",
         "Last month the collection raised 1,250 pounds for the food bank.", "Thank you very much."},
        {"Wir bitten dich, erhöre uns, für die Regierenden und für den Frieden in der Welt.",
         "Wir bitten dich. Erhöhrer uns, für die Kinder und die Jugendlichen unserer Gemeinde.",
         "Wir bitten dich, erhöre uns, für die Regierenden und für den Frieden in der Welt."},
    };
    for (const auto& c : after) EXPECT_EQ(WhisperDecoder::after(c.text, c.gone), c.rest) << c.text;
}

TEST(WhisperDecoder, WhatIsLeftOfATextDecodedAfterTheSentenceBefore)
{
    struct Case {
        const char* text;
        const char* before;
        std::optional<std::string> rest;
    };
    const std::string before = "Liebe Gemeinde, eine Hochzeit ist ein Fest.";
    const std::vector<Case> cases{
        // As the sentence before was written, or only its last seconds.
        {"Liebe Gemeinde, eine Hochzeit ist ein Fest. Heute lesen wir.", before.c_str(), "Heute lesen wir."},
        {"Hochzeit ist ein Fest. Heute lesen wir.", before.c_str(), "Heute lesen wir."},
        {"eine HOCHZEIT ist ein Fest, heute lesen wir.", before.c_str(), "heute lesen wir."},
        // Its words heard otherwise, a word at the front cut in two.
        {"Liebe Gemeinden, eine Hochzeit is ein Fest. Heute lesen wir.", before.c_str(), "Heute lesen wir."},
        {"Verschiedene Hochzeit ist ein Fest. Heute lesen wir.", before.c_str(), "Heute lesen wir."},
        {"zeit ist ein Fest. Heute lesen wir.", before.c_str(), "Heute lesen wir."},
        {"ist ein Fest. - Heute lesen wir.", before.c_str(), "Heute lesen wir."},
        // Not written again (as the prompt, Whisper has them): all of it stays.
        {"Heute lesen wir aus dem Johannesevangelium.", before.c_str(), "Heute lesen wir aus dem Johannesevangelium."},
        {" Heute lesen wir.", before.c_str(), "Heute lesen wir."},
        // Too little of them to cut on.
        {"Ein Test war eine Hochzeit nicht.", before.c_str(), std::nullopt},
        {"Fest und Feier.", before.c_str(), std::nullopt},
        // A phrase said again, not the sentence before written again.
        {"Some of us have run out of money, some of us have run out of hope.",
         "In the weeks before Christmas many of us feel that we have run out of something.", std::nullopt},
        {"Heute lesen wir.", "", std::nullopt},
        // All of it the sentence before.
        {"Eine Hochzeit ist ein Fest.", before.c_str(), ""},
        // The speaker says the same again: it stays.
        {"Amen. Amen.", "Amen.", "Amen."},
        {"lasst uns beten. Lasst uns beten für die Kranken.", "Lasst uns beten.", "Lasst uns beten für die Kranken."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WhisperDecoder::withoutHeardBefore(c.text, c.before), c.rest) << c.text << " / " << c.before;
}

// The sentence before sounds first in a final's decode, with the text before as its prompt, and
// its words come off the text again; where they are not found, the segment is decoded alone.
TEST(WhisperDecoder, AFinalHearsTheSentenceBeforeFirst)
{
    struct Case {
        double hearBefore;
        // What the decode that heard the sentence before writes.
        std::string heard;
        std::string second;
        std::int64_t heardBefore;
        std::int64_t alone;
    };
    const std::vector<Case> cases{
        {WhisperDecoder::beforeSeconds, "der Herr sei mit euch. Und mit deinem Geist.", "Und mit deinem Geist.", 1, 0},
        {WhisperDecoder::beforeSeconds, "Und mit deinem Geiste.", "Und mit deinem Geiste.", 1, 0},
        {WhisperDecoder::beforeSeconds, "Euch ist heute der Heiland geboren.", "Und mit deinem Geist.", 1, 1},
        {WhisperDecoder::beforeSeconds, "Der Herr sei mit euch.", "Und mit deinem Geist.", 1, 1},
        {0, "der Herr sei mit euch. Und mit deinem Geist.", "Und mit deinem Geist.", 0, 0},
    };
    for (const auto& c : cases) {
        DecoderRun run({"de", {}, 2, c.hearBefore});
        // The first segment is 1.5 s of voice, the second 1 s: a decode of more than 2.5 s heard
        // the sentence before.
        run.whisper.answer = [&](const WhisperEngine::Request& r) {
            if (r.prompt.empty()) return WhisperEngine::Result{"Der Herr sei mit euch.", 0.01f, "de"};
            if (r.count > 16000 * 5 / 2) return WhisperEngine::Result{c.heard, 0.01f, "de"};
            return WhisperEngine::Result{"Und mit deinem Geist.", 0.01f, "de"};
        };
        double t = run.feed(0, 1.5, loud);
        t = run.feed(t, 1.0, 0);
        ASSERT_EQ(test::finalsOf(run.events).size(), 1u);
        const auto first = run.whisper.calls.size();
        t = run.feed(t, 1.0, loud);
        run.feed(t, 1.0, 0);
        auto finals = test::finalsOf(run.events);
        ASSERT_EQ(finals.size(), 2u) << c.heard;
        EXPECT_EQ(finals[1].text, c.second) << c.heard;
        EXPECT_EQ(run.decoder.counts().heardBefore, c.heardBefore) << c.heard;
        EXPECT_EQ(run.decoder.counts().decodedAlone, c.alone) << c.heard;
        // What it heard first: the first segment's voice and tail (1.6 s) and 0.3 s of quiet.
        std::size_t longest = 0;
        for (auto i = first; i < run.whisper.calls.size(); ++i) {
            const auto& call = run.whisper.calls[i];
            EXPECT_EQ(call.prompt, "Der Herr sei mit euch.");
            if (call.stopped) continue;
            longest = std::max(longest, call.samples);
        }
        // The second segment's final alone is its voice and lead-in and tail, 1.37 s.
        EXPECT_NEAR(double(longest) / 16000, c.heardBefore ? 1.6 + 0.3 + 1.37 : 1.37, 0.05) << c.heard;
        EXPECT_NEAR(double(run.whisper.calls.back().samples) / 16000,
                    c.heardBefore && !c.alone ? 1.6 + 0.3 + 1.37 : 1.37, 0.05)
            << c.heard;
    }
}

// A sentence held over a short pause: whether the next segment goes on with it shows in how its
// text begins, so that decode hears nothing before it.
TEST(WhisperDecoder, TheSegmentAfterAHeldSentenceIsHeardAlone)
{
    DecoderRun run;
    run.whisper.answer = [](const WhisperEngine::Request& r) {
        return WhisperEngine::Result{r.prompt.empty() ? "Er kam heim." : "Dann ging er.", 0.01f, "de"};
    };
    double t = run.feed(0, 6.5, loud);
    t = run.feed(t, 0.3, 0);
    EXPECT_EQ(run.decoder.heldText(), "Er kam heim");
    t = run.feed(t, 1.0, loud);
    run.feed(t, 1.0, 0);
    EXPECT_EQ(run.decoder.counts().heldSentences, 1);
    EXPECT_EQ(run.decoder.counts().heardBefore, 0);
    EXPECT_LT(double(run.whisper.calls.back().samples) / 16000, 2.0);
}

// After a final that looped, its audio is no more heard first than its text is the prompt.
TEST(WhisperDecoder, AFinalThatLoopedIsNotHeardBeforeTheNext)
{
    DecoderRun run;
    const std::string loop = "und die Jünger, und die Jünger, und die Jünger, und die Jünger, und die Jünger, "
                             "und die Jünger, und die Jünger, und die Jünger.";
    run.whisper.answer = [&](const WhisperEngine::Request& r) {
        if (run.decoder.counts().retriedDecodes == 0 && test::finalsOf(run.events).empty())
            return WhisperEngine::Result{loop, 0.01f, "de"};
        return WhisperEngine::Result{r.prompt.empty() && r.temperature > 0 ? loop : "Und mit deinem Geist.", 0.01f,
                                     "de"};
    };
    double t = run.feed(0, 1.5, loud);
    t = run.feed(t, 1.0, 0);
    ASSERT_EQ(test::finalsOf(run.events).size(), 1u);
    t = run.feed(t, 1.0, loud);
    run.feed(t, 1.0, 0);
    EXPECT_EQ(run.decoder.counts().heardBefore, 0);
    for (const auto& call : run.whisper.calls) EXPECT_LT(double(call.samples) / 16000, 2.5);
}

// A final written without marks leaves the prompt empty; heard first without its text as the
// prompt, Whisper would write its words again in the next final.
TEST(WhisperDecoder, AFinalWrittenWithoutMarksIsNotHeardBeforeTheNext)
{
    DecoderRun run;
    const std::string unmarked =
        "und die Diener füllten die Krüge bis oben und er sprach zu ihnen schöpft nun und bringt es";
    run.whisper.answer = [&](const WhisperEngine::Request&) {
        if (test::finalsOf(run.events).empty()) return WhisperEngine::Result{unmarked, 0.01f, "de"};
        return WhisperEngine::Result{"Und sie brachten es dem Speisemeister.", 0.01f, "de"};
    };
    double t = run.feed(0, 1.5, loud);
    t = run.feed(t, 1.0, 0);
    ASSERT_EQ(test::finalsOf(run.events).size(), 1u);
    t = run.feed(t, 1.0, loud);
    run.feed(t, 1.0, 0);
    EXPECT_EQ(test::finalsOf(run.events).size(), 2u);
    EXPECT_EQ(run.decoder.counts().heardBefore, 0);
    for (const auto& call : run.whisper.calls) EXPECT_LT(double(call.samples) / 16000, 2.5);
}

// A decoder slower than the audio: a decode still running when its segment ends is waited for
// there, and its answer (a held sentence let go on its probe, a sentence two partials agreed
// on) falls due in the same step as the segment's final. Whatever falls due together, the
// sentences go in the order of their audio, each once.
TEST(WhisperDecoder, SentencesFallingDueTogetherGoInTheOrderOfTheirAudio)
{
    enum class Due { probe, agreement };
    struct Case {
        const char* name;
        Due due;
        const char* seam; // the probe's text over the seam
        std::vector<std::string> finals;
        bool audioEnds = false; // the audio ends in the speech after the held sentence
    };
    const std::vector<Case> cases{
        // The probe runs through the next segment's pause: the final waits for it.
        {"the probe lets the held sentence go as the pause ends the segment",
         Due::probe,
         "fragte sich. Dann ging",
         {"Er stand auf.", "Er fragte sich.", "Dann ging er heim."}},
        {"the probe joins the held sentence as the pause ends the segment",
         Due::probe,
         "fragte sich, wie es",
         {"Er stand auf.", "Er fragte sich, wie es weiterging."}},
        {"the probe lets the held sentence go as the audio ends",
         Due::probe,
         "fragte sich. Dann ging",
         {"Er stand auf.", "Er fragte sich.", "Dann ging er heim."},
         true},
        // The partial's decode ends in the chunk that cuts the segment at its longest.
        {"two partials agree as the segment is cut at its longest",
         Due::agreement,
         "",
         {"Er stand auf.", "Dann ging er heim.", "Er schlief ein."}},
    };
    for (const auto& c : cases) {
        HeldRunner::Jobs jobs;
        jobs.runAtOnce = true;
        DecoderRun run({"de", {}, 2}, &jobs);
        // Set while the decodes answer for the segment's end.
        bool agreeing = false, cutting = false, cut = false;
        run.whisper.answer = [&](const WhisperEngine::Request& r) {
            WhisperEngine::Result result{"", 0.01f, "de"};
            if (c.due == Due::probe) {
                if (r.maxTokens == WhisperDecoder::seamProbeTokens)
                    result.text = c.seam;
                else if (r.prompt.empty())
                    result.text = "Er stand auf. Er fragte sich.";
                else
                    result.text = r.prompt.ends_with("sich") ? ", wie es weiterging." : "Dann ging er heim.";
            } else if (cutting) {
                cutting = false;
                cut = true;
                result.text = "Er stand auf. Dann ging er heim. Er schlief ein.";
            } else if (!cut) {
                result.text = agreeing ? "Er stand auf. Dann ging er" : "Er stand auf, dann ging er";
            }
            return result;
        };
        double t = run.feed(0, 0.5, 0);
        if (c.due == Due::probe) {
            // A segment cut at a short pause after 6 s of voice: its last sentence is held.
            t = run.feed(t, 7.0, loud);
            t = run.feed(t, 0.3, 0);
            ASSERT_EQ(test::finalsOf(run.events).size(), 1u) << c.name;
            // From here the machine is busy: each decode takes longer than the audio it runs for.
            run.whisper.fixedCost = 1.5;
            jobs.runAtOnce = false;
            t = run.feed(t, 2.0, loud);
            ASSERT_EQ(run.decoder.counts().probeDecodes, 1) << c.name;
            ASSERT_TRUE(jobs.held) << c.name;
            if (c.audioEnds)
                run.transcriber.finish();
            else
                t = run.feed(t, 0.6, 0);
        } else {
            // A short quiet inside the segment makes the partials after it look for a
            // sentence's end; the two last ones agree on one, the second ending on the decode
            // thread in the last chunk before the segment's longest.
            run.whisper.secondsPerSecond = 0.01;
            t = run.feed(t, 2.5, loud);
            t = run.feed(t, 0.3, 0);
            // Partials every second from 1.5 s on; the segment is cut in the chunk that ends
            // at 15.5 s.
            t = run.feed(t, 9.7, loud);
            agreeing = true;
            t = run.feed(t, 1.0, loud);
            jobs.runAtOnce = false;
            t = run.feed(t, 1.4, loud);
            ASSERT_TRUE(jobs.held) << c.name;
            jobs.run();
            cutting = true;
            t = run.feed(t, 0.1, loud);
            ASSERT_EQ(run.decoder.counts().cutSegments, 1) << c.name;
            jobs.runAtOnce = true;
            t = run.feed(t, 1.0, 0);
        }
        run.feed(t, 1.0, 0);
        run.transcriber.finish();
        const auto finals = test::finalsOf(run.events);
        std::vector<std::string> texts;
        for (const auto& f : finals) texts.push_back(f.text);
        EXPECT_EQ(texts, c.finals) << c.name;
        for (std::size_t i = 1; i < finals.size(); ++i) EXPECT_LE(finals[i - 1].end, finals[i].start + 1e-9) << c.name;
        // So the sentence source hands them on to the phones, the translator and the voices
        // (its time limit past the scripted partials, which say the same words for 12 s).
        PartialSegmenter sentences{0.7, 25, 20, 0.4, 1.5};
        std::vector<std::string> said;
        auto take = [&](std::vector<SegmentedSentence> cut) {
            for (auto& s : cut) said.push_back(std::move(s.text));
        };
        for (const auto& e : run.events) {
            if (const auto* p = std::get_if<RecognitionEvent::Partial>(&e.value)) {
                take(sentences.addPartial(p->text, p->at));
                take(sentences.tick(p->at));
            } else if (const auto* f = std::get_if<RecognitionEvent::Final>(&e.value)) {
                take(sentences.addFinal(f->text, f->start, f->end));
            }
        }
        take(sentences.flush());
        EXPECT_EQ(said, c.finals) << c.name;
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
