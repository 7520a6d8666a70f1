// The enrolment sample recording alone, against a fake host: what it keeps of the input, the
// bound, the refusals and a file that cannot be written.
#include "engine/sample_recording/SessionSampleRecording.hpp"

#include <filesystem>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "core/records/AudioChunk.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/TaskGroup.hpp"
#include "core/voice/WAVDecoder.hpp"
#include "engine/window/SpeakerEngine.hpp"
#include "fakes/FakeSampleRecordingHost.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;

// Member order matters: tasks is built from io's executor and area from host and tasks, so each is
// declared before its user. Destruction runs in reverse, dropping the Rig's reference to area
// first.
struct Rig {
    test::TempDir dir;
    boost::asio::io_context io;
    TaskGroup tasks{io.get_executor()};
    test::FakeSampleRecordingHost host;
    std::shared_ptr<SessionSampleRecording> area;

    Rig()
    {
        host.folder = dir.path();
        area = SessionSampleRecording::create(host, tasks);
    }
    // Runs the coroutine to its end on the calling thread. The lambda writes to out by reference,
    // which holds because run() returns only when io has no work left, before out goes out of
    // scope.
    AppSampleRecording stop()
    {
        AppSampleRecording out;
        boost::asio::co_spawn(
            io, [&]() -> boost::asio::awaitable<void> { out = co_await area->stop(); }, boost::asio::detached);
        io.run();
        // Once run() has run out of work the context counts as stopped, and a later run() would
        // return at once without doing anything. The restart lets a test call stop() again.
        io.restart();
        return out;
    }
    void feed(std::size_t count, std::int16_t value, double rate)
    {
        // A chunk lasts count / rate seconds, so 1600 samples at 16000 are 0.1 s.
        area->feed(AudioChunk{std::vector<std::int16_t>(count, value), rate, 0});
    }
};

TEST(SessionSampleRecording, KeepsTheInputAtItsFirstRateAndWritesItAtTheStop)
{
    Rig rig;
    const auto started = rig.area->start();
    EXPECT_TRUE(started.running);
    EXPECT_EQ(started.number, 1u);
    EXPECT_EQ(started.input, "Replay: predigt.wav");
    EXPECT_EQ(started.limit, 180);
    EXPECT_EQ(rig.host.holds, (std::vector<bool>{true}));
    // Changed after the start on purpose: the status and the log line must still name the input
    // seen by start().
    rig.host.input = "another input";
    rig.feed(1600, 700, 16000);
    rig.feed(800, 5, 8000); // another rate midway: left out
    rig.feed(1600, 900, 16000);
    const auto running = rig.area->status();
    // Two chunks of 0.1 s each. The 800 samples at 8000 would have added another 0.1 s had they
    // been kept.
    EXPECT_DOUBLE_EQ(running.seconds, 0.2);
    EXPECT_EQ(running.input, "Replay: predigt.wav") << "the input as it was at the start";

    const auto stopped = rig.stop();
    EXPECT_FALSE(stopped.running);
    ASSERT_TRUE(stopped.file);
    EXPECT_EQ(stopped.file->parent_path(), rig.dir.path() / "Sample-Aufnahmen");
    EXPECT_DOUBLE_EQ(stopped.seconds, 0.2);
    // One hold is taken at the start and released once at the end.
    EXPECT_EQ(rig.host.holds, (std::vector<bool>{true, false}));
    std::vector<std::int16_t> expected(1600, 700);
    expected.insert(expected.end(), 1600, 900);
    EXPECT_EQ(WAVDecoder::decodePCM16(*readFile(*stopped.file)).samples, expected);
    EXPECT_TRUE(rig.host.logged("Sample-Aufnahme gestartet: Replay: predigt.wav"));
    EXPECT_TRUE(rig.host.logged("Sample-Aufnahme fertig: 0.2 s, " + stopped.file->filename().string()));
    EXPECT_EQ(rig.stop(), stopped) << "a second stop only reports";
}

TEST(SessionSampleRecording, TheBoundEndsTheRecordingAndWritesInTheBackground)
{
    Rig rig;
    ASSERT_TRUE(rig.area->start().running);
    // The low rate keeps the data small: at 100 samples a second the 180 s limit is 18,000
    // samples. This chunk brings 100 s and stays below it.
    rig.feed(10'000, 100, 100);
    EXPECT_TRUE(rig.area->state().running);
    // This would make 200 s, so only the first 8,000 samples of the chunk fit.
    rig.feed(10'000, 100, 100);
    EXPECT_FALSE(rig.area->state().running);
    // Nothing has run io yet, so the save is still pending. That makes the refusal of a new start
    // below repeatable.
    EXPECT_TRUE(rig.area->state().saving);
    EXPECT_EQ(rig.host.holds, (std::vector<bool>{true, false}));
    EXPECT_TRUE(rig.host.logged("Sample-Aufnahme: Höchstlänge erreicht"));
    EXPECT_EQ(rig.area->start().error, "Die letzte Aufnahme wird noch gespeichert");
    rig.io.run();
    rig.io.restart();
    const auto ended = rig.area->status();
    ASSERT_TRUE(ended.file);
    EXPECT_DOUBLE_EQ(ended.seconds, 180);
    EXPECT_EQ(WAVDecoder::decodePCM16(*readFile(*ended.file)).samples.size(), 18'000u);
    // The bound has already ended the recording, so stop() reports the same result.
    EXPECT_EQ(rig.stop(), ended);
}

TEST(SessionSampleRecording, RefusalsAnswerTheStatusWithTheirText)
{
    Rig rig;
    // While the host gives a reason here, start() hands it back as both error and missingInput,
    // takes no hold and uses up no number.
    rig.host.missing = "Kein Eingang gewählt: keine NDI-Quelle";
    const auto refused = rig.area->start();
    EXPECT_EQ(refused.error, rig.host.missing);
    EXPECT_EQ(refused.missingInput, rig.host.missing);
    EXPECT_EQ(refused.number, 0u);
    EXPECT_FALSE(refused.running);
    EXPECT_TRUE(rig.host.holds.empty());

    rig.host.missing.reset();
    ASSERT_TRUE(rig.area->start().running);
    // Refusing a second start leaves the running recording alone: it still runs and keeps number
    // 1.
    const auto again = rig.area->start();
    EXPECT_EQ(again.error, "Aufnahme läuft schon");
    EXPECT_TRUE(again.running);
    EXPECT_EQ(again.number, 1u);
}

TEST(SessionSampleRecording, NoAudioOrAnUnwritableFolderEndsWithAGermanError)
{
    struct Case {
        bool audio;
        std::string error;
    };
    // The second text is only the beginning of the error, since the detail after it depends on the
    // failure, hence starts_with below.
    for (const auto& c : {Case{false, "Eingang lieferte kein Audio"}, Case{true, "Aufnahme nicht gespeichert: "}}) {
        SCOPED_TRACE(c.error);
        Rig rig;
        // A plain file where the recordings' folder would go.
        test::writeText(rig.dir / "blocked", "x");
        rig.host.folder = rig.dir / "blocked";
        ASSERT_TRUE(rig.area->start().running);
        if (c.audio) rig.feed(1600, 300, 16000);
        const auto stopped = rig.stop();
        ASSERT_TRUE(stopped.error);
        EXPECT_TRUE(stopped.error->starts_with(c.error)) << *stopped.error;
        EXPECT_FALSE(stopped.file);
        EXPECT_TRUE(rig.host.logged("Sample-Aufnahme: " + c.error));
        // A failed recording keeps its number, so this start gets 2, and neither running nor
        // saving is left set to block it.
        EXPECT_EQ(rig.area->start().number, 2u) << "the next recording may start";
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
