#include "platform/media/ReplayInput.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "fakes/ChunkCollector.hpp"
#include "fakes/WAVFile.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::ChunkCollector;
using test::LogRecorder;

// Jumps to each deadline instead of sleeping, and remembers the deadlines.
class JumpingPacer final : public ReplayPacer {
public:
    double now() override
    {
        std::lock_guard lock(mutex_);
        return now_;
    }
    bool sleepUntil(double deadline, ReplayCancel& cancel) override
    {
        std::lock_guard lock(mutex_);
        deadlines_.push_back(deadline - 1000.0);
        now_ = deadline;
        return !cancel.cancelled();
    }
    std::vector<double> deadlines()
    {
        std::lock_guard lock(mutex_);
        return deadlines_;
    }

private:
    std::mutex mutex_;
    double now_ = 1000.0;
    std::vector<double> deadlines_;
};

// Mono 16 kHz samples that say where they are: sample i holds i modulo 20000.
std::vector<std::int16_t> numbered(std::size_t count)
{
    std::vector<std::int16_t> out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::int16_t>(i % 20000);
    return out;
}

struct Rig {
    test::TempDir dir;
    std::shared_ptr<JumpingPacer> pacer = std::make_shared<JumpingPacer>();
    LogRecorder log;

    std::string file(const std::string& name, int rate, int channels, const std::vector<std::int16_t>& frames)
    {
        auto path = (dir.path() / name).string();
        test::writeWAV(path, rate, channels, frames);
        return path;
    }

    ReplayInput replay(const std::string& path, double speed = 1, std::optional<double> from = {},
                       std::optional<double> to = {})
    {
        return ReplayInput(path, speed, from, to, log.callable(), pacer);
    }

    std::vector<AudioChunk> play(ReplayInput& input)
    {
        ChunkCollector collector(input.start());
        EXPECT_TRUE(collector.waitFinished());
        return collector.chunks();
    }
};

void expectAxis(const std::vector<AudioChunk>& chunks)
{
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        EXPECT_EQ(chunks[k].sampleRate, 16000.0);
        EXPECT_DOUBLE_EQ(chunks[k].time, static_cast<double>(k) * 0.1) << k;
        if (k + 1 < chunks.size()) {
            EXPECT_EQ(chunks[k].samples.size(), 1600u) << k;
        }
    }
}

TEST(ReplayInputTest, SixteenKilohertzMonoIsDeliveredAsItIs)
{
    Rig rig;
    auto samples = numbered(16000 + 700);
    auto input = rig.replay(rig.file("predigt.wav", 16000, 1, samples));
    EXPECT_EQ(input.name(), "Replay predigt.wav");
    EXPECT_DOUBLE_EQ(input.duration(), 16700.0 / 16000);
    auto chunks = rig.play(input);
    ASSERT_EQ(chunks.size(), 11u);
    expectAxis(chunks);
    EXPECT_EQ(chunks.back().samples.size(), 700u);
    std::vector<std::int16_t> all;
    for (const auto& c : chunks) all.insert(all.end(), c.samples.begin(), c.samples.end());
    EXPECT_EQ(all, samples);
}

TEST(ReplayInputTest, StereoAt44100IsConvertedToMonoChunksWithTheTailDrained)
{
    Rig rig;
    auto frames = test::sineFrames(44100, 2, 440, 0.5, 2.0);
    auto input = rig.replay(rig.file("ton.wav", 44100, 2, frames));
    auto chunks = rig.play(input);
    ASSERT_FALSE(chunks.empty());
    expectAxis(chunks);
    std::size_t total = 0;
    for (const auto& c : chunks) total += c.samples.size();
    // 2 s at 16 kHz, with the converter's tail drained at the end.
    EXPECT_NEAR(static_cast<double>(total), 32000.0, 2.0);
    EXPECT_NEAR(chunks[5].peak(), 0.5, 0.03);
}

TEST(ReplayInputTest, PacingFollowsTheSpeed)
{
    for (double speed : {2.0, 0.5, 1.0}) {
        Rig rig;
        auto input = rig.replay(rig.file("a.wav", 16000, 1, numbered(16000)), speed);
        auto chunks = rig.play(input);
        ASSERT_EQ(chunks.size(), 10u);
        // Chunk 0 is due at the start; chunk k no earlier than 0.1 k / speed.
        auto deadlines = rig.pacer->deadlines();
        ASSERT_EQ(deadlines.size(), 9u) << speed;
        for (std::size_t k = 1; k < 10; ++k) EXPECT_NEAR(deadlines[k - 1], 0.1 * static_cast<double>(k) / speed, 1e-9);
    }
}

TEST(ReplayInputTest, StartAndEndPositions)
{
    struct Case {
        std::optional<double> from, to;
        std::size_t samples;      // delivered in all
        std::int16_t firstSample; // of the first chunk, when any
    } cases[] = {
        {1.0, std::nullopt, 32000, 16000},
        {1.0, 1.5, 8000, 16000},
        {std::nullopt, 0.25, 4000, 0},
        {0.5, 99.0, 40000, 8000},  // an end beyond the file is its end
        {5.0, std::nullopt, 0, 0}, // beyond the file
        {2.0, 1.0, 0, 0},          // end before start
        {-3.0, 0.1, 1600, 0},      // a negative start is the beginning
        {std::numeric_limits<double>::quiet_NaN(), 0.1, 1600, 0},
        {0.0, std::numeric_limits<double>::infinity(), 48000, 0},
        {0.0, std::numeric_limits<double>::quiet_NaN(), 48000, 0},
    };
    Rig rig;
    auto path = rig.file("lang.wav", 16000, 1, numbered(48000));
    for (const auto& c : cases) {
        auto input = rig.replay(path, 1000, c.from, c.to);
        auto chunks = rig.play(input);
        std::size_t total = 0;
        for (const auto& chunk : chunks) total += chunk.samples.size();
        EXPECT_EQ(total, c.samples) << c.from.value_or(-1) << " " << c.to.value_or(-1);
        if (chunks.empty()) continue;
        EXPECT_EQ(chunks[0].time, 0.0);
        EXPECT_EQ(chunks[0].samples[0], c.firstSample);
        expectAxis(chunks);
    }
}

TEST(ReplayInputTest, UnreadableFileFinishesTheStreamAndReportsWhy)
{
    Rig rig;
    auto path = rig.dir.path() / "notiz.m4a";
    test::writeText(path, "kein Ton, nur Text");
    ReplayInput input(path, 1, std::nullopt, std::nullopt, rig.log.callable(), rig.pacer);
    testing::internal::CaptureStderr();
    auto chunks = rig.play(input);
    auto stderrText = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(chunks.empty());
    EXPECT_EQ(rig.log.lines(), std::vector<std::string>{"Replay-Fehler: Datei nicht lesbar: notiz.m4a"});
    EXPECT_NE(stderrText.find("Replay-Fehler: Datei nicht lesbar: notiz.m4a"), std::string::npos);
    EXPECT_EQ(input.duration(), 0.0);
}

TEST(ReplayInputTest, RatesNoRecordingHasAreRefusedBeforeDecoding)
{
    // 40 000 frames at 1 Hz would be 640 million samples at 16 kHz.
    for (const int rate : {1, 7999, 192001}) {
        Rig rig;
        const auto name = "r" + std::to_string(rate) + ".wav";
        ReplayInput input(rig.file(name, rate, 1, numbered(40'000)), 1, std::nullopt, std::nullopt, rig.log.callable(),
                          rig.pacer);
        testing::internal::CaptureStderr();
        auto chunks = rig.play(input);
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(chunks.empty()) << rate;
        EXPECT_EQ(rig.log.lines(), std::vector<std::string>{"Replay-Fehler: Datei nicht lesbar: " + name});
        EXPECT_EQ(input.duration(), 0.0);
    }
    Rig rig;
    ReplayInput lowest(rig.file("low.wav", 8000, 1, numbered(8000)), 1, std::nullopt, std::nullopt, rig.log.callable(),
                       rig.pacer);
    std::size_t samples = 0;
    for (const auto& chunk : rig.play(lowest)) samples += chunk.samples.size();
    EXPECT_NEAR(static_cast<double>(samples), 16000, 64);
}

TEST(ReplayInputTest, StopDuringASleepEndsTheStream)
{
    Rig rig;
    // Real pacing, slowed down so that the second chunk would take ten seconds.
    ReplayInput input(rig.file("a.wav", 16000, 1, numbered(16000)), 0.01);
    ChunkCollector collector(input.start());
    ASSERT_TRUE(collector.waitFor(1));
    input.stop();
    ASSERT_TRUE(collector.waitFinished());
    EXPECT_EQ(collector.count(), 1u);
}

TEST(ReplayInputTest, CopiesShareOneReplayAndARestartEndsTheFirst)
{
    Rig rig;
    ReplayInput input(rig.file("a.wav", 16000, 1, numbered(16000)), 0.01);
    ReplayInput copy = input;
    ChunkCollector first(input.start());
    ASSERT_TRUE(first.waitFor(1));
    ChunkCollector second(copy.start());
    ASSERT_TRUE(first.waitFinished());
    ASSERT_TRUE(second.waitFor(1));
    EXPECT_EQ(second.chunks()[0].time, 0.0);
    input.stop();
    EXPECT_TRUE(second.waitFinished());
}

TEST(ReplayInputTest, SpeedStaysAtLeastAHundredth)
{
    ReplayInput input("x.wav", 0);
    EXPECT_EQ(input.speed(), 0.01);
    input.setSpeed(-2);
    EXPECT_EQ(input.speed(), 0.01);
    input.setSpeed(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(input.speed(), 0.01);
    input.setSpeed(3);
    EXPECT_EQ(input.speed(), 3.0);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
