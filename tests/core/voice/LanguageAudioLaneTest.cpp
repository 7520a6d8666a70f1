/*
 * Runs a speech lane against a recording writer, a fake synthesizer and a clock that moves only
 * when a test advances it. Sentences go in through enqueue, and each tick lets the lane write
 * speech or silence up to a fixed lead ahead of the clock. What the lane did is read from the
 * writer's pieces and from the timings, log lines and idle count that its callbacks collect.
 * Everything runs on one io_context that the test itself drives, so a call has finished, along
 * with the work it made ready, before the next check.
 */
#include "core/voice/LanguageAudioLane.hpp"

#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "fakes/FakeSynthesizer.hpp"
#include "fakes/ManualClock.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

// Counts what the lane writes; appends fail while `failAppends` is set.
class RecordingWriter final : public AudioStreamWriter {
public:
    struct Piece {
        double time = 0;
        double seconds = 0;
        bool silence = false;
    };
    asio::awaitable<void> append(AudioChunk chunk) override
    {
        // Thrown before anything is stored, so a failed append leaves the pieces and the written
        // length as they were. Silence is not affected by the flag.
        if (failAppends) throw std::runtime_error("Platte voll");
        pieces.push_back({chunk.time, chunk.duration(), false});
        written += chunk.duration();
        co_return;
    }
    asio::awaitable<void> appendSilence(double seconds) override
    {
        // Silence carries no time of its own, so its position is the length written so far.
        pieces.push_back({written, seconds, true});
        written += seconds;
        co_return;
    }
    asio::awaitable<double> writtenSeconds() override { co_return written; }
    asio::awaitable<void> stop() override
    {
        ++stops;
        co_return;
    }
    std::vector<Piece> pieces;
    // Length of the stream in seconds, speech and silence together. The lane reads it through
    // writtenSeconds to learn how far ahead it is.
    double written = 0;
    bool failAppends = false;
    int stops = 0;
};

struct LaneRig {
    // Declared first because the synthesizer below takes its executor while the members are being
    // initialized.
    asio::io_context io;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>(1000);
    std::shared_ptr<RecordingWriter> writer = std::make_shared<RecordingWriter>();
    std::shared_ptr<FakeSynthesizer> synthesizer = std::make_shared<FakeSynthesizer>(io.get_executor());
    std::vector<LaneTiming> timings;
    std::vector<std::string> lines;
    int idles = 0;
    // Its callbacks hold a pointer to this rig and write to the members above, so the rig must
    // stay in place while the lane can still run.
    LanguageAudioLanePtr lane;

    explicit LaneRig(double skip = 12, std::optional<double> idle = std::nullopt)
    {
        LanguageAudioLane::Options o;
        o.audioBacklogSkipSeconds = skip;
        o.idleTimeout = idle;
        o.leadSeconds = 0.5;
        o.onTiming = [this](LaneTiming t) { timings.push_back(std::move(t)); };
        o.onEvent = [this](PipelineEvent e) {
            if (auto log = e.get<PipelineEvent::Log>()) lines.push_back(log->message);
        };
        o.onIdle = [this] { ++idles; };
        lane = LanguageAudioLane::create(io.get_executor(), "fr", synthesizer, writer, clock, std::move(o));
        // Waits until the lane has started, so a test begins with a running lane at clock time
        // 1000.
        run(lane->start());
    }
    // Runs one lane call to its end and returns its result. The handler writes to locals of this
    // function, so the loop must not leave before it has run; an exception from the call is
    // rethrown out of run_one into the test.
    template <class T> T run(asio::awaitable<T> op)
    {
        std::optional<T> out;
        asio::co_spawn(io, std::move(op), [&](std::exception_ptr e, T v) {
            if (e) std::rethrow_exception(e);
            out = std::move(v);
        });
        while (!out) {
            // An io_context that has run out of work counts as stopped, and run_one would then
            // return at once without running anything until it is restarted.
            io.restart();
            io.run_one();
        }
        settle();
        return std::move(*out);
    }
    void run(asio::awaitable<void> op)
    {
        bool done = false;
        asio::co_spawn(io, std::move(op), [&](std::exception_ptr e) {
            if (e) std::rethrow_exception(e);
            done = true;
        });
        while (!done) {
            io.restart();
            io.run_one();
        }
        settle();
    }
    // Lets the renders and pumps that the last call started finish.
    void settle()
    {
        io.restart();
        // poll runs only handlers that are ready and does not wait for timers, so a lane that
        // keeps ticking cannot hold the test here.
        io.poll();
        io.restart();
        io.poll();
    }
    std::vector<LaneTiming> timingsOf(LaneStage stage) const
    {
        std::vector<LaneTiming> out;
        for (const auto& t : timings)
            if (t.stage == stage) out.push_back(t);
        return out;
    }
};

TEST(LanguageAudioLane, FillsTheLeadWithSilenceUntilASentenceIsReady)
{
    LaneRig rig;
    rig.clock->advance(0.25);
    rig.run(rig.lane->tick());
    ASSERT_EQ(rig.writer->pieces.size(), 1u);
    EXPECT_TRUE(rig.writer->pieces[0].silence);
    // The clock moved 0.25 s and the lead is 0.5 s, so one tick on an empty stream writes 0.75 s
    // in a single piece.
    EXPECT_NEAR(rig.writer->pieces[0].seconds, 0.75, 1e-9);
}

TEST(LanguageAudioLane, SpeaksSentencesInOrderAndReportsTheirStages)
{
    LaneRig rig;
    rig.run(rig.lane->enqueue(1, "  Bonjour à tous.  "));
    rig.run(rig.lane->enqueue(2, "Merci."));
    // A number already queued is ignored, and so is the text below that is only white space; this
    // is why two sentences are reported and not four.
    rig.run(rig.lane->enqueue(2, "doppelt"));
    rig.run(rig.lane->enqueue(3, " \n "));
    // Twelve ticks of 0.25 s make 3 s, room for both sentences to be written.
    for (int i = 0; i < 12; ++i) {
        rig.clock->advance(0.25);
        rig.run(rig.lane->tick());
    }
    const auto synthesized = rig.timingsOf(LaneStage::synthesized);
    const auto first = rig.timingsOf(LaneStage::firstAudio);
    ASSERT_EQ(synthesized.size(), 2u);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].seq, 1);
    EXPECT_EQ(first[1].seq, 2);
    // Synthesis ends before the sentence has a place in the stream, so this stage carries no
    // position.
    EXPECT_FALSE(synthesized[0].streamPosition);
    // The first audio's stream position is the time of the piece that starts the sentence.
    for (const auto& t : first) {
        bool found = false;
        for (const auto& p : rig.writer->pieces)
            if (!p.silence && std::abs(p.time - *t.streamPosition) < 1e-9) found = true;
        EXPECT_TRUE(found) << t.seq;
    }
    // The second sentence may not start until the first has had its full second; the tiny
    // allowance is for rounding.
    EXPECT_GE(*first[1].streamPosition, *first[0].streamPosition + 1.0 - 1e-9);
    EXPECT_EQ(rig.run(rig.lane->pendingCount()), 0);
    // Never more than the lead ahead of real time.
    EXPECT_LE(rig.writer->written, 3.0 + 0.5 + 0.01);
}

TEST(LanguageAudioLane, DropsTheOldestQueuedSentencesPastTheSkipLength)
{
    LaneRig rig(20);
    const std::string tenSeconds(150, 'a');
    for (int seq = 1; seq <= 3; ++seq) rig.run(rig.lane->enqueue(seq, tenSeconds));
    // The first is already being written and is never cut; the oldest queued one goes.
    ASSERT_EQ(rig.lines.size(), 1u);
    EXPECT_EQ(rig.lines[0], "Audio fr: Rückstand über 20 s, Satz 2 übersprungen");
    EXPECT_EQ(rig.run(rig.lane->skippedCount()), 1);
    // One skip is enough: without sentence 2 the backlog no longer exceeds the limit, so sentence
    // 3 stays.
    EXPECT_LE(rig.run(rig.lane->backlogSeconds()), 20.0);
    for (int i = 0; i < 4; ++i) {
        rig.clock->advance(0.25);
        rig.run(rig.lane->tick());
    }
    for (const auto& t : rig.timingsOf(LaneStage::firstAudio))
        EXPECT_NE(t.seq, 2) << "a dropped sentence is never heard";
}

TEST(LanguageAudioLane, FailedSynthesisAndFailedWritesAreLoggedAndPassedOver)
{
    LaneRig rig;
    rig.run(rig.lane->enqueue(5, "FEHLER hier"));
    rig.run(rig.lane->enqueue(6, "Suite."));
    ASSERT_FALSE(rig.lines.empty());
    EXPECT_EQ(rig.lines[0], "Stimme fr: Satz 5 nicht gerendert (Stimme kaputt)");
    // Set only after sentence 6 has been queued, so its synthesis succeeds and just the write
    // during the next tick fails.
    rig.writer->failAppends = true;
    rig.clock->advance(0.25);
    rig.run(rig.lane->tick());
    EXPECT_EQ(rig.lines.back(), "Audio fr: Schreiben von Satz 6 fehlgeschlagen (Platte voll)");
    // The first-audio stage is not reported for a sentence whose append threw, nor for one that
    // was never rendered.
    EXPECT_TRUE(rig.timingsOf(LaneStage::firstAudio).empty());
}

// Answers every text with a second of samples at a rate no stream can place.
class RatelessSynthesizer final : public SpeechSynthesizer {
public:
    explicit RatelessSynthesizer(double rate) : rate_(rate) {}
    std::string name() const override { return "kaputt"; }
    asio::awaitable<std::vector<std::string>> availableLanguages() override { co_return std::vector<std::string>{}; }
    asio::awaitable<std::optional<std::string>> voiceDescription(std::string) override { co_return std::nullopt; }

protected:
    asio::awaitable<AudioChunk> synthesizeAtRate(std::string, std::string, double) override
    {
        co_return AudioChunk{std::vector<std::int16_t>(24000, 100), rate_, 0};
    }

private:
    double rate_;
};

TEST(LanguageAudioLane, AudioWithoutAUsableRateIsAFailedSynthesis)
{
    // Infinity passes a plain check for a positive rate and NaN fails every comparison, so the
    // rate must be tested for being finite as well as above zero.
    for (double rate : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        LaneRig rig;
        LanguageAudioLane::Options o;
        o.audioBacklogSkipSeconds = 12;
        o.leadSeconds = 0.5;
        o.tickInterval = 0; // raised to 0.01 s: the ticker must not spin
        o.onEvent = [&](PipelineEvent e) {
            if (auto log = e.get<PipelineEvent::Log>()) rig.lines.push_back(log->message);
        };
        // A second lane beside the rig's own, sharing its writer and clock. Its callback refers to
        // the rig, so it is stopped before the rig goes out of scope.
        auto lane = LanguageAudioLane::create(rig.io.get_executor(), "fr", std::make_shared<RatelessSynthesizer>(rate),
                                              rig.writer, rig.clock, std::move(o));
        rig.run(lane->start());
        rig.run(lane->enqueue(1, "Bonjour."));
        ASSERT_FALSE(rig.lines.empty()) << rate;
        EXPECT_EQ(rig.lines.back(), "Stimme fr: Satz 1 nicht gerendert (ungültige Abtastrate)") << rate;
        rig.run(lane->stop());
    }
}

// The lane counts its listeners from the first one: one alone holds it as well as many, and a
// listener who comes back starts the idle time afresh.
TEST(LanguageAudioLane, OneListenerHoldsTheLaneAsManyDo)
{
    const struct {
        int listeners;
        // With nobody listening, the idle time of 60 s runs out; one listener prevents that just
        // as two do.
        int idles;
    } cases[] = {{0, 1}, {1, 0}, {2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listeners);
        LaneRig rig(12, 60);
        rig.run(rig.lane->setListeners(c.listeners));
        rig.clock->advance(60);
        rig.run(rig.lane->tick());
        EXPECT_EQ(rig.idles, c.idles);
        rig.run(rig.lane->stop());
    }
    LaneRig rig(12, 60);
    rig.run(rig.lane->setListeners(0));
    rig.clock->advance(50);
    rig.run(rig.lane->setListeners(1));
    rig.run(rig.lane->setListeners(0));
    // 100 s have passed since the start but only 50 since the last listener left, which is short
    // of the 60 needed.
    rig.clock->advance(50);
    rig.run(rig.lane->tick());
    EXPECT_EQ(rig.idles, 0) << "the idle time starts again when the last listener leaves";
    rig.run(rig.lane->stop());
}

TEST(LanguageAudioLane, StopsItselfAfterTheIdleTime)
{
    LaneRig rig(12, 60);
    rig.run(rig.lane->setListeners(3));
    rig.clock->advance(100);
    rig.run(rig.lane->tick());
    EXPECT_EQ(rig.idles, 0) << "listeners hold it";
    rig.run(rig.lane->setListeners(0));
    // One second short of the limit. The next tick falls on exactly 60 s, and that is already
    // enough to stop.
    rig.clock->advance(59);
    rig.run(rig.lane->tick());
    EXPECT_EQ(rig.idles, 0);
    rig.clock->advance(1);
    rig.run(rig.lane->tick());
    EXPECT_EQ(rig.idles, 1);
    EXPECT_EQ(rig.lines.back(), "Audio fr: 60 s ohne Hörer, Strom gestoppt");
    EXPECT_EQ(rig.writer->stops, 1);
    rig.run(rig.lane->stop());
    EXPECT_EQ(rig.writer->stops, 1) << "a stopped lane does not stop its writer again";
    rig.run(rig.lane->enqueue(9, "trop tard"));
    // A stopped lane accepts the call but queues nothing.
    EXPECT_EQ(rig.run(rig.lane->pendingCount()), 0);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
