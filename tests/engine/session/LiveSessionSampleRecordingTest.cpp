// The enrolment sample recorded from the session's input, through the window's engine
// operations: a replayed file as the input, the three-minute bound, the refusals in German.
#include <algorithm>
#include <mutex>

#include <gtest/gtest.h>

#include "core/util/AtomicFile.hpp"
#include "core/voice/WAVDecoder.hpp"
#include "core/voice/WAVEncoder.hpp"
#include "engine/SessionRig.hpp"
#include "engine/window/LiveEngine.hpp"
#include "fakes/WAVFile.hpp"
#include "platform/media/ReplayInput.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Lets a replay run as fast as it is read: each deadline is reached at once.
class InstantPacer final : public ReplayPacer {
public:
    // Reading takes the same lock as moving the clock, so the pacer may be used from more than one
    // thread.
    double now() override
    {
        std::lock_guard lock(mutex_);
        return now_;
    }
    // Moves the clock to the deadline without waiting. max keeps it from running backwards: from
    // 1000, a deadline of 1008 moves it to 1008 and a later call with 1005 leaves it there. The
    // result is false once the replay is cancelled.
    bool sleepUntil(double deadline, ReplayCancel& cancel) override
    {
        std::lock_guard lock(mutex_);
        now_ = std::max(now_, deadline);
        return !cancel.cancelled();
    }

private:
    std::mutex mutex_;
    double now_ = 1000.0;
};

// A rig with a window engine on top of its session. As a member of the derived struct the engine
// is released before the base's session and folder.
struct RecordingRig : test::SessionRig {
    std::shared_ptr<LiveEngine> engine;
    std::vector<std::int16_t> input;

    // The input is a replayed tone of `seconds`, played as fast as it is read.
    void replay(double seconds, const std::string& settings = R"({"inputGainDb": 0})")
    {
        const auto wav = (dir / "eingang.wav").string();
        // Kept as a member so that a test can compare the recorded file with the samples that went
        // in. The gain of 0 dB in the default settings is what makes that comparison possible.
        input = test::sineFrames(16000, 1, 440, 0.25, seconds);
        test::writeWAV(wav, 16000, 1, input);
        build(settings, [&](LiveSessionConfig& c) {
            c.audioSource = std::make_shared<ReplayInput>(wav, 1.0, std::nullopt, std::nullopt, nullptr,
                                                          std::make_shared<InstantPacer>());
            c.monitorResources = false;
        });
        makeEngine();
    }
    // Needs a built session. It is separate from replay() because the refusal test builds its
    // session with settings of its own and no replay.
    void makeEngine() { engine = LiveEngine::create(session, dir / "web", dir / "hls", nullptr); }

    // Takes one of the three sample operations as a member pointer, since they share a signature,
    // and awaits it on the rig.
    AppSampleRecording run(boost::asio::awaitable<AppSampleRecording> (SpeakerEngine::*op)())
    {
        AppSampleRecording out;
        await([&]() -> boost::asio::awaitable<void> { out = co_await (engine->speakerEngine().*op)(); });
        return out;
    }
    AppSampleRecording recording() { return run(&SpeakerEngine::sampleRecording); }
    AppSampleRecording startRecording() { return run(&SpeakerEngine::startSampleRecording); }
    AppSampleRecording stopRecording() { return run(&SpeakerEngine::stopSampleRecording); }
    // A missing folder counts as no files; directory_iterator would throw on it.
    std::vector<fs::path> files() const
    {
        std::vector<fs::path> out;
        if (fs::exists(dir / "Sample-Aufnahmen"))
            for (const auto& entry : fs::directory_iterator(dir / "Sample-Aufnahmen")) out.push_back(entry.path());
        return out;
    }
};

// Follows one recording through its states, from idle over running to stopped, then stops twice
// and records again. The input is opened by the recording and closed with it, as no service is
// running.
TEST(LiveSessionSampleRecording, TheFileHoldsTheReplayedInput)
{
    RecordingRig rig;
    rig.replay(8);
    const auto before = rig.recording();
    EXPECT_FALSE(before.running);
    EXPECT_FALSE(before.missingInput);
    EXPECT_EQ(before.input, "Replay: eingang.wav");
    EXPECT_EQ(before.limit, 180);

    const auto started = rig.startRecording();
    ASSERT_FALSE(started.error) << *started.error;
    EXPECT_TRUE(started.running);
    EXPECT_EQ(started.number, 1u);
    EXPECT_EQ(started.input, "Replay: eingang.wav");
    EXPECT_TRUE(rig.probe().inputMonitor().running()) << "outside a service the recording opens the input";
    // The replay outruns real time, so the test polls until the full eight seconds have been
    // recorded. Stopping earlier would give a shorter file.
    ASSERT_TRUE(rig.runUntil([&] { return rig.recording().seconds >= 8; }));
    EXPECT_TRUE(rig.recording().running) << "the end of the input does not end the recording";

    const auto stopped = rig.stopRecording();
    EXPECT_FALSE(stopped.running);
    EXPECT_FALSE(stopped.error);
    ASSERT_TRUE(stopped.file);
    EXPECT_EQ(stopped.number, 1u);
    EXPECT_DOUBLE_EQ(stopped.seconds, 8);
    EXPECT_EQ(stopped.file->parent_path(), rig.dir / "Sample-Aufnahmen");
    EXPECT_FALSE(rig.probe().inputMonitor().running()) << "the input closes with the recording";
    const auto recorded = WAVDecoder::decodePCM16(*readFile(*stopped.file));
    EXPECT_EQ(recorded.sampleRate, 16000);
    ASSERT_EQ(recorded.samples.size(), rig.input.size());
    // Samples may differ by one 16-bit step. ASSERT ends the test at the first larger difference
    // instead of reporting up to 128000 of them.
    for (std::size_t i = 0; i < rig.input.size(); ++i) ASSERT_NEAR(recorded.samples[i], rig.input[i], 1) << i;
    EXPECT_TRUE(rig.logged("Sample-Aufnahme gestartet: Replay: eingang.wav"));
    EXPECT_TRUE(rig.logged("Sample-Aufnahme fertig: 8.0 s, " + stopped.file->filename().string()));

    // A second stop is harmless: the same answer, no second file.
    EXPECT_EQ(rig.stopRecording(), stopped);
    EXPECT_EQ(rig.files().size(), 1u);

    // The next recording has a number and a file of its own.
    EXPECT_EQ(rig.startRecording().number, 2u);
    // The previous file is no longer reported once a new recording has begun.
    EXPECT_FALSE(rig.recording().file);
    ASSERT_TRUE(rig.runUntil([&] { return rig.recording().seconds >= 8; }));
    const auto second = rig.stopRecording();
    ASSERT_TRUE(second.file);
    EXPECT_NE(*second.file, *stopped.file);
    EXPECT_EQ(rig.files().size(), 2u);
}

// The input is 190 seconds long, ten more than the bound, so it is the bound and not the end of
// the input that stops the recording.
TEST(LiveSessionSampleRecording, TheBoundEndsTheRecordingByItself)
{
    RecordingRig rig;
    rig.replay(190);
    ASSERT_TRUE(rig.startRecording().running);
    // No stop is called: the file appears by itself when the bound is reached. The instant pacer
    // makes three minutes of audio fit into this wait.
    ASSERT_TRUE(rig.runUntil([&] { return rig.recording().file.has_value(); }, 30s));
    const auto ended = rig.recording();
    EXPECT_FALSE(ended.running);
    EXPECT_DOUBLE_EQ(ended.seconds, 180);
    // The size is exact: 180 s at 16000 samples and 2 bytes each are 5760000 bytes after the
    // header, so not one sample beyond the bound was written.
    EXPECT_EQ(fs::file_size(*ended.file), WAVEncoder::headerBytes + 2u * 180u * 16000u);
    EXPECT_TRUE(rig.logged("Sample-Aufnahme: Höchstlänge erreicht"));
    EXPECT_FALSE(rig.probe().inputMonitor().running());
    // The operator's stop comes after the bound: it only reports.
    EXPECT_EQ(rig.stopRecording(), ended);
    EXPECT_EQ(rig.files().size(), 1u);
}

TEST(LiveSessionSampleRecording, WithoutAnInputTheStartIsRefusedInGerman)
{
    struct Case {
        std::string settings;
        std::string text;
    };
    // A replay without a file, a replay whose file is gone, and an NDI source whose name is a
    // blank, which counts as none. For the lost file the message shows the name without its
    // folder.
    const std::vector<Case> cases{
        {R"({"audioInputKind": "replay"})", "Kein Eingang gewählt: Replay ohne Datei"},
        {R"({"audioInputKind": "replay", "replayFile": "/nirgends/weg.wav"})", "Replay-Datei nicht gefunden: weg.wav"},
        {R"({"audioInputKind": "ndi", "ndiSourceName": " "})", "Kein Eingang gewählt: keine NDI-Quelle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        RecordingRig rig;
        rig.build(c.settings, [](LiveSessionConfig& config) { config.monitorResources = false; });
        rig.makeEngine();
        // The reason is already known before a start is tried, and the refused start repeats it as
        // its error.
        EXPECT_EQ(rig.recording().missingInput, c.text);
        const auto refused = rig.startRecording();
        EXPECT_EQ(refused.error, c.text);
        EXPECT_FALSE(refused.running);
        // A refused start uses up no number, so the count stays at zero.
        EXPECT_EQ(refused.number, 0u);
        EXPECT_FALSE(rig.probe().inputMonitor().running());
        // Nothing to stop: a plain answer.
        const auto stopped = rig.stopRecording();
        EXPECT_FALSE(stopped.running);
        EXPECT_FALSE(stopped.file);
        EXPECT_FALSE(stopped.error);
        EXPECT_TRUE(rig.files().empty());
    }
}

// The service is set up but not started, and no audio is pushed. A second start reports an error
// and yet describes the recording that goes on, still number 1.
TEST(LiveSessionSampleRecording, OneAtATimeAndASilentInputEndsWithAGermanError)
{
    test::IdleService s;
    s.setUp("");
    auto engine = LiveEngine::create(s.session, s.dir / "web", s.dir / "hls", nullptr);
    auto run = [&](boost::asio::awaitable<AppSampleRecording> (SpeakerEngine::*op)()) {
        AppSampleRecording out;
        s.await([&]() -> boost::asio::awaitable<void> { out = co_await (engine->speakerEngine().*op)(); });
        return out;
    };
    ASSERT_TRUE(run(&SpeakerEngine::startSampleRecording).running);
    const auto again = run(&SpeakerEngine::startSampleRecording);
    EXPECT_EQ(again.error, "Aufnahme läuft schon");
    EXPECT_TRUE(again.running);
    EXPECT_EQ(again.number, 1u);
    const auto stopped = run(&SpeakerEngine::stopSampleRecording);
    // The recording ends with no sample received, so there is an error instead of an empty file.
    EXPECT_EQ(stopped.error, "Eingang lieferte kein Audio");
    EXPECT_FALSE(stopped.file);
    // Each opening of the source is matched by a stop, even after a recording that failed.
    EXPECT_EQ(s.source->stops, s.source->starts);
}

TEST(LiveSessionSampleRecording, DuringAServiceThePumpFeedsTheRecording)
{
    test::IdleService s;
    s.start(R"({"inputGainDb": 0})", 0, [](LiveSessionConfig& c) { c.monitorResources = false; });
    auto engine = LiveEngine::create(s.session, s.dir / "web", s.dir / "hls", nullptr);
    auto run = [&](boost::asio::awaitable<AppSampleRecording> (SpeakerEngine::*op)()) {
        AppSampleRecording out;
        s.await([&]() -> boost::asio::awaitable<void> { out = co_await (engine->speakerEngine().*op)(); });
        return out;
    };
    // Taken after the service has opened its source, so any increase later would come from the
    // recording.
    const int starts = s.source->starts;
    ASSERT_TRUE(run(&SpeakerEngine::startSampleRecording).running);
    for (int i = 0; i < 4; ++i) s.source->push(AudioChunk{std::vector<std::int16_t>(1600, 1200), 16000, 0.1 * i});
    // The chunks reach the recording while the rig runs, so the test waits for all 4 × 0.1 s
    // before it stops.
    ASSERT_TRUE(s.runUntil([&] { return run(&SpeakerEngine::sampleRecording).seconds >= 0.4; }));
    const auto stopped = run(&SpeakerEngine::stopSampleRecording);
    ASSERT_TRUE(stopped.file);
    EXPECT_EQ(s.source->starts, starts) << "no second input is opened";
    const auto recorded = WAVDecoder::decodePCM16(*readFile(*stopped.file));
    // Four chunks of 1600 samples make 6400. The values must match exactly, so the gain of 0 dB
    // leaves 1200 as it is.
    EXPECT_EQ(recorded.samples, std::vector<std::int16_t>(6400, 1200));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
