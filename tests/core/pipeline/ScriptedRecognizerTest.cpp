/*
 * Plays scripted transcripts against audio fed by hand and checks which recognition events come
 * out, and when. Replay owns the io_context, pushes chunks into the audio stream and polls the
 * context after each one, while its consumer coroutine collects the events; a test then compares
 * what arrived between two steps. The schedule tests look at the computed due times without any
 * audio, and the transcript tests cover saving, loading and rejecting files. Time here is the
 * position of the audio, so no test waits on a clock.
 */
#include "core/pipeline/ScriptedRecognizer.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {

// Readable failures; internal linkage so that other test files may have their own.
[[maybe_unused]] static void PrintTo(const RecognitionEvent& e, std::ostream* os)
{
    // GoogleTest finds this function by argument-dependent lookup, so it has to stand in the
    // namespace of the event and not in the inner one.
    if (auto p = std::get_if<RecognitionEvent::Partial>(&e.value))
        *os << "partial(\"" << p->text << "\", " << p->at << ")";
    if (auto f = std::get_if<RecognitionEvent::Final>(&e.value))
        *os << "final(\"" << f->text << "\", " << f->start << ", " << f->end << ")";
    if (e.isEnded()) *os << "ended";
    if (auto g = std::get_if<RecognitionEvent::Progress>(&e.value)) *os << "progress(" << g->at << ")";
}

namespace KELVANE_FILE_LOCAL {

using Event = RecognitionEvent;
using Events = std::vector<Event>;
using Entry = ScriptedTranscript::Entry;
using Partial = ScriptedTranscript::Partial;
using Audio = AsyncStream<AudioChunk>;

// Drives one recognition by hand: audio goes in half a second at a time (times exact in
// binary), and after each chunk the context runs until nothing is left to do.
class Replay {
public:
    Replay(ScriptedTranscript transcript, double latency, bool generatesPartials)
        : recognizer_(ctx_.get_executor(), std::move(transcript), latency, generatesPartials)
    {
        auto [stream, producer] = Audio::makeStream();
        audio_.emplace(producer);
        // Registered before the recognizer gets the stream, so that no ending is missed. It
        // captures this, so a Replay must not move.
        audio_->onTermination([this](Audio::Termination why) { audioEnded = why; });
        events_ = recognizer_.recognize(std::move(stream), SourceLanguage::de(), {"Gnade"});
        // The coroutine works on members through this and nobody waits for it; the destructor has
        // to bring it to its end before the members go.
        boost::asio::co_spawn(ctx_, consume(), boost::asio::detached);
        // Lets the consumer reach its first wait before any audio is fed.
        ctx_.poll();
    }
    // A coroutine left waiting on a stream would own itself; end both tasks.
    ~Replay()
    {
        audio_->finish();
        // A context that has run out of work is stopped, and poll would then do nothing; restart
        // clears that state.
        ctx_.restart();
        ctx_.poll();
    }

    // Audio up to `seconds`; returns the events released on the way.
    Events feedUntil(double seconds)
    {
        // Goes on from where the last call stopped. From 0, feedUntil(2.0) sends four chunks that
        // start at 0, 0.5, 1.0 and 1.5; 8000 samples at 16000 per second make half a second. A
        // position already reached sends nothing.
        while (position_ < seconds) {
            audio_->yield(AudioChunk{std::vector<std::int16_t>(8000), 16000, position_});
            position_ += 0.5;
            ctx_.poll();
        }
        return take();
    }
    // A null error is the normal end of the audio.
    Events endAudio(std::exception_ptr error = nullptr)
    {
        audio_->finish(error);
        ctx_.poll();
        return take();
    }
    // Empties the list as it returns it, so the next check sees new events alone.
    Events take() { return std::exchange(received_, {}); }
    // Takes effect after the next event of any kind, since the flag is looked at once per turn of
    // the loop.
    void stopReading() { stopReading_ = true; }
    boost::asio::io_context& context() { return ctx_; }

    std::optional<Audio::Termination> audioEnded;
    // Stays false when the consumer leaves early; it is set when the stream runs out.
    bool streamEnded = false;
    // The progress reports, kept apart from the texts.
    std::vector<double> heard;

private:
    boost::asio::awaitable<void> consume()
    {
        // Moved into the coroutine so that leaving it destroys the stream. Left in the member, the
        // stream would live as long as the Replay, and the recognizer would not notice that its
        // consumer is gone.
        auto events = std::move(events_);
        while (auto e = co_await events.next()) {
            if (const auto* progress = std::get_if<Event::Progress>(&e->value))
                heard.push_back(progress->at);
            else
                received_.push_back(*e);
            if (stopReading_) co_return; // drops the stream: the consumer is gone
        }
        streamEnded = true;
    }

    // Declared before the recognizer, which is built from its executor. Members are destroyed in
    // reverse order, so the context also outlives the streams.
    boost::asio::io_context ctx_;
    ScriptedRecognizer recognizer_;
    std::optional<Audio::Continuation> audio_;
    AsyncStream<Event> events_;
    Events received_;
    double position_ = 0;
    bool stopReading_ = false;
};

TEST(ScriptedRecognizerTest, ReleasesGeneratedPartialsAndTheFinalInStepWithTheAudio)
{
    // Three words share the 1.5 seconds from 2.0 to 3.5, so a partial falls due every half second:
    // 2.5, 3.0 and 3.5. The last one comes together with the final and goes ahead of it.
    Replay replay(ScriptedTranscript{{Entry{"Gott ist treu", 2.0, 3.5}}}, 0, true);
    EXPECT_EQ(replay.feedUntil(2.0), Events{});
    EXPECT_EQ(replay.feedUntil(2.5), Events{Event::partial("Gott", 2.5)});
    EXPECT_EQ(replay.feedUntil(3.0), Events{Event::partial("Gott ist", 3.0)});
    EXPECT_EQ(replay.feedUntil(3.5),
              (Events{Event::partial("Gott ist treu", 3.5), Event::final("Gott ist treu", 2.0, 3.5)}));
    EXPECT_EQ(replay.endAudio(), Events{Event::ended()});
    EXPECT_TRUE(replay.streamEnded);
}

TEST(ScriptedRecognizerTest, LatencyDelaysRelease)
{
    Replay replay(ScriptedTranscript{{Entry{"Amen", 9.0, 10.0}}}, 0.8, false);
    // The final is due at 10.0 + 0.8 = 10.8, which the audio passes with the chunk that ends at
    // 11.0.
    EXPECT_EQ(replay.feedUntil(10.5), Events{});
    EXPECT_EQ(replay.feedUntil(11.0), Events{Event::final("Amen", 9.0, 10.0)});
    // It says it has listened as far as the audio less its latency, never before 0.
    ASSERT_EQ(replay.heard.size(), 21u);
    // Of the 22 chunks, the first ends at 0.5, less than the latency, and brings no report. The
    // second gives 1.0 - 0.8 = 0.2, the last 11.0 - 0.8 = 10.2.
    EXPECT_DOUBLE_EQ(replay.heard.front(), 0.2);
    EXPECT_DOUBLE_EQ(replay.heard.back(), 10.2);
}

TEST(ScriptedRecognizerTest, EarlyEndOfAudioDeliversFinalsAndDropsPartials)
{
    ScriptedTranscript t{{Entry{"Eins", 1, 2, std::vector<Partial>{{"Ei", 1.5}}}, Entry{"Zwei Worte", 6, 8},
                          Entry{"Drei", 11, 12, std::vector<Partial>{{"Dr", 11.5}}}}};
    Replay replay(t, 0, true);
    // Given partials replace generated ones even with the switch on: "Ei" comes at 1.5, and no
    // "Eins" at 2.
    EXPECT_EQ(replay.feedUntil(5), (Events{Event::partial("Ei", 1.5), Event::final("Eins", 1, 2)}));
    // Two entries are still open at 5 seconds. Their partials are skipped, but the finals keep
    // their scripted times, although the audio never got that far.
    EXPECT_EQ(replay.endAudio(),
              (Events{Event::final("Zwei Worte", 6, 8), Event::final("Drei", 11, 12), Event::ended()}));
}

TEST(ScriptedRecognizerTest, AudioThatFailsEndsLikeAudioThatEnds)
{
    Replay replay(ScriptedTranscript{{Entry{"Amen", 1, 2}}}, 0, false);
    replay.feedUntil(0.5);
    // The exception does not reach the consumer: the open final and the end event arrive as usual.
    EXPECT_EQ(replay.endAudio(std::make_exception_ptr(std::runtime_error("Gerät weg"))),
              (Events{Event::final("Amen", 1, 2), Event::ended()}));
}

TEST(ScriptedRecognizerTest, EmptyTranscriptOnlyEnds)
{
    Replay replay(ScriptedTranscript{}, 0, true);
    EXPECT_EQ(replay.feedUntil(3), Events{});
    EXPECT_EQ(replay.endAudio(), Events{Event::ended()});
}

TEST(ScriptedRecognizerTest, ConsumerThatStopsCancelsTheRecognition)
{
    Replay replay(ScriptedTranscript{{Entry{"Eins", 0, 0.5}, Entry{"Zwei", 1, 1.5}}}, 0, false);
    replay.stopReading();
    // The consumer leaves after its first event, so a text arriving here also shows that texts go
    // out before the progress report for the same audio.
    EXPECT_EQ(replay.feedUntil(0.5), Events{Event::final("Eins", 0, 0.5)});
    // Had poll left the context stopped, run would return at once and prove nothing.
    replay.context().restart();
    replay.context().run(); // returns: nothing is left running
    EXPECT_EQ(replay.audioEnded, Audio::Termination::cancelled);
    EXPECT_FALSE(replay.streamEnded);
}

TEST(ScriptedRecognizerTest, Schedule)
{
    struct Case {
        const char* name;
        Entry entry;
        bool generatesPartials;
        std::vector<ScriptedRecognizer::Scheduled> schedule;
    };
    // A missing list of partials and an empty one differ: the first lets the switch generate them,
    // the second means none at all. Given partials are used with the switch off too. In the last
    // case three words over 3 seconds fall due at 1, 2 and 3; partials join the words with single
    // spaces, while the final keeps its text as written.
    const Case cases[] = {
        {"given partials, one after the end is stamped with the end",
         Entry{"Halleluja", 1, 2, std::vector<Partial>{{"Hal", 1.5}, {"Halle", 9}}},
         false,
         {{1.5, Event::partial("Hal", 1.5)}, {2, Event::partial("Halle", 2)}, {2, Event::final("Halleluja", 1, 2)}}},
        {"an empty list makes none",
         Entry{"Gott ist treu", 1, 2, std::vector<Partial>{}},
         true,
         {{2, Event::final("Gott ist treu", 1, 2)}}},
        {"no partials without the switch",
         Entry{"Gott ist treu", 1, 2},
         false,
         {{2, Event::final("Gott ist treu", 1, 2)}}},
        {"blank text: no generated partials", Entry{"  ", 1, 2}, true, {{2, Event::final("  ", 1, 2)}}},
        {"words split at any whitespace",
         Entry{" Gnade\n und  Friede", 0, 3},
         true,
         {{1, Event::partial("Gnade", 1)},
          {2, Event::partial("Gnade und", 2)},
          {3, Event::partial("Gnade und Friede", 3)},
          {3, Event::final(" Gnade\n und  Friede", 0, 3)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boost::asio::io_context ctx;
        ScriptedRecognizer r(ctx.get_executor(), ScriptedTranscript{{c.entry}}, 0, c.generatesPartials);
        EXPECT_EQ(r.schedule(), c.schedule);
    }
}

TEST(ScriptedRecognizerTest, ScheduleIsSortedStablyByDueTime)
{
    boost::asio::io_context ctx;
    // With a latency of 0.25 the partial at 3 and the final ending at 3 are both due at 3.25, and
    // the entry listed first stays first. Latency moves the due time, not the times inside the
    // events.
    ScriptedTranscript t{{Entry{"spät", 5, 8, std::vector<Partial>{{"sp", 3}}}, Entry{"früh", 1, 3}}};
    ScriptedRecognizer r(ctx.get_executor(), t, 0.25, false);
    EXPECT_EQ(r.schedule(), (std::vector<ScriptedRecognizer::Scheduled>{{3.25, Event::partial("sp", 3)},
                                                                        {3.25, Event::final("früh", 1, 3)},
                                                                        {8.25, Event::final("spät", 5, 8)}}));
    EXPECT_EQ(r.name(), "Skript");
}

TEST(ScriptedTranscriptTest, SavesAndLoads)
{
    test::TempDir dir;
    // The first entry has no list and the second an empty one. The file has to keep them apart, by
    // a missing key and by [], or a loaded transcript would get a different schedule.
    ScriptedTranscript t{{Entry{"Grüß Gott", 0.5, 1.25}, Entry{"Amen", 2, 3, std::vector<Partial>{}},
                          Entry{"Halleluja", 4, 5, std::vector<Partial>{{"Halle", 4.5}}}}};
    t.save(dir / "skript.json");
    auto text = test::readText(dir / "skript.json");
    // Parsed values are compared, so layout and key order do not matter.
    EXPECT_EQ(json::parse(text), json::parse(R"([
        {"end": 1.25, "start": 0.5, "text": "Grüß Gott"},
        {"end": 3, "partials": [], "start": 2, "text": "Amen"},
        {"end": 5, "partials": [{"at": 4.5, "text": "Halle"}], "start": 4, "text": "Halleluja"}])"));
    EXPECT_EQ(ScriptedTranscript::load(dir / "skript.json"), t);

    boost::asio::io_context ctx;
    ScriptedRecognizer fromFile(ctx.get_executor(), dir / "skript.json", 0, false);
    EXPECT_EQ(fromFile.transcript(), t);
}

TEST(ScriptedTranscriptTest, RejectsWhatIsNoTranscript)
{
    test::TempDir dir;
    // Broken JSON and valid JSON of the wrong shape end in the same DecodeError; a file that is
    // not there gives a FileError instead.
    const std::pair<const char*, std::string> broken[] = {
        {"object at the top", R"({"entries": []})"},
        {"missing end", R"([{"text": "a", "start": 1}])"},
        {"partial without at", R"([{"text": "a", "start": 1, "end": 2, "partials": [{"text": "b"}]}])"},
        {"not JSON", "[{"},
    };
    for (const auto& [name, content] : broken) {
        SCOPED_TRACE(name);
        test::writeText(dir / "skript.json", content);
        EXPECT_THROW(ScriptedTranscript::load(dir / "skript.json"), DecodeError);
    }
    EXPECT_THROW(ScriptedTranscript::load(dir / "fehlt.json"), FileError);
    boost::asio::io_context ctx;
    EXPECT_THROW(ScriptedRecognizer(ctx.get_executor(), dir / "fehlt.json", 0, false), FileError);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
