#include "platform/audio/ClipPlayer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <numbers>
#include <thread>

#include <gtest/gtest.h>

#include "core/voice/WAVEncoder.hpp"
#include "fakes/PulseDaemon.hpp"
#include "fakes/WAVFile.hpp"
#include "platform/audio/PulseCaptureSystem.hpp"
#include "platform/audio/PulseSuite.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using namespace std::chrono_literals;

using test::eventuallyPlayed;

std::string toneWAV(double frequency, double seconds, int rate = 24000)
{
    AudioChunk chunk;
    chunk.sampleRate = rate;
    chunk.samples = test::sineFrames(rate, 1, frequency, 0.5, seconds);
    return WAVEncoder::data(chunk);
}

// What a source delivers, its channels averaged, as the capture path hands it over.
class SourceRecording {
public:
    explicit SourceRecording(const std::string& source)
    {
        AudioCaptureSystem::Callbacks callbacks;
        callbacks.audio = [this](const float* frames, std::size_t count) {
            std::lock_guard lock(mutex_);
            for (std::size_t f = 0; f < count; ++f) {
                float sum = 0;
                for (std::size_t c = 0; c < channels_; ++c) sum += frames[f * channels_ + c];
                samples_.push_back(channels_ ? sum / static_cast<float>(channels_) : 0.0f);
            }
        };
        callbacks.lost = [] {};
        capture_ = system_.open(source, std::move(callbacks));
        std::lock_guard lock(mutex_);
        channels_ = static_cast<std::size_t>(capture_->format().channels);
        rate_ = capture_->format().sampleRate;
    }
    std::vector<float> samples() const
    {
        std::lock_guard lock(mutex_);
        return samples_;
    }
    double rate() const
    {
        std::lock_guard lock(mutex_);
        return rate_;
    }

private:
    PulseCaptureSystem system_;
    mutable std::mutex mutex_;
    std::size_t channels_ = 0;
    double rate_ = 0;
    std::vector<float> samples_;
    std::unique_ptr<AudioCaptureSystem::Capture> capture_;
};

// Power of one frequency in the samples (Goertzel), per sample.
double power(const std::vector<float>& samples, double rate, double frequency)
{
    const double k = 2 * std::cos(2 * std::numbers::pi * frequency / rate);
    double s1 = 0, s2 = 0;
    for (float x : samples) {
        const double s0 = x + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double p = s1 * s1 + s2 * s2 - k * s1 * s2;
    return samples.empty() ? 0 : p / static_cast<double>(samples.size() * samples.size());
}

double loudness(const std::vector<float>& samples)
{
    double sum = 0;
    for (float x : samples) sum += static_cast<double>(x) * x;
    return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// A private PulseAudio daemon whose default sink is the null sink "null".
class ClipPlayerPulseTest : public test::PulseSuite<ClipPlayerPulseTest> {
protected:
    static void SetUpTestSuite() { startDaemon(); }
    static std::size_t playbackStreams()
    {
        const auto out = daemon_->output("pactl list short sink-inputs");
        return static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n'));
    }
};

TEST_F(ClipPlayerPulseTest, TheClipSoundsOnTheDefaultSinkAndItsStreamClosesAtTheEnd)
{
    SourceRecording monitor("null.monitor");
    ClipPlayer player(&ClipPlayerPulseTest::connection);
    player.play(toneWAV(440, 0.6));
    ASSERT_TRUE(eventuallyPlayed([&] { return player.counts().started == 1; }));
    EXPECT_EQ(playbackStreams(), 1u);
    ASSERT_TRUE(eventuallyPlayed([&] { return !player.counts().busy; }));
    EXPECT_EQ(playbackStreams(), 0u) << "the stream goes with the clip";
    // What reached the sink is the clip: its tone, not silence and not another.
    const auto heard = monitor.samples();
    ASSERT_GT(heard.size(), static_cast<std::size_t>(0.5 * monitor.rate()));
    EXPECT_GT(loudness(heard), 0.05);
    EXPECT_GT(power(heard, monitor.rate(), 440), 100 * power(heard, monitor.rate(), 1000));
    EXPECT_EQ(player.counts().dropped, 0u);
}

TEST_F(ClipPlayerPulseTest, ANewClipEndsTheOnePlaying)
{
    ClipPlayer player(&ClipPlayerPulseTest::connection);
    player.play(toneWAV(880, 20));
    ASSERT_TRUE(eventuallyPlayed([&] { return player.counts().started == 1; }));
    EXPECT_DOUBLE_EQ(player.counts().playingSeconds, 20);
    player.play(toneWAV(440, 0.3));
    ASSERT_TRUE(eventuallyPlayed([&] { return player.counts().started == 2; }));
    EXPECT_DOUBLE_EQ(player.counts().playingSeconds, 0.3);
    EXPECT_EQ(playbackStreams(), 1u) << "the first clip's stream is closed";
    // The short one plays to its end long before the first would have.
    ASSERT_TRUE(eventuallyPlayed([&] { return !player.counts().busy; }));
    EXPECT_EQ(playbackStreams(), 0u);
}

TEST_F(ClipPlayerPulseTest, BytesWithoutAudioAreDroppedAndPlayNothing)
{
    ClipPlayer player(&ClipPlayerPulseTest::connection);
    player.play("keine Hörprobe");
    ASSERT_TRUE(eventuallyPlayed([&] { return player.counts().dropped == 1; }));
    EXPECT_EQ(player.counts().started, 0u);
    EXPECT_FALSE(player.counts().busy);
    EXPECT_FALSE(player.counts().outputError);
    EXPECT_EQ(playbackStreams(), 0u);
    // The player goes on with the next clip.
    player.play(toneWAV(440, 0.2));
    ASSERT_TRUE(eventuallyPlayed([&] { return player.counts().started == 1; }));
}

TEST_F(ClipPlayerPulseTest, StopEndsTheClipAtOnce)
{
    ClipPlayer player(&ClipPlayerPulseTest::connection);
    player.play(toneWAV(440, 20));
    ASSERT_TRUE(eventuallyPlayed([&] { return player.counts().started == 1; }));
    player.stop();
    ASSERT_TRUE(eventuallyPlayed([&] { return !player.counts().busy; }));
    EXPECT_EQ(playbackStreams(), 0u);
}

TEST(ClipPlayer, WithoutAnOutputTheClipIsDropped)
{
    ClipPlayer player([]() -> PulseContextPtr { throw PulseError("kein Server"); });
    player.play(toneWAV(440, 0.2));
    ASSERT_TRUE(eventuallyPlayed([&] { return player.counts().dropped == 1; }));
    EXPECT_EQ(player.counts().outputError, std::optional<std::string>("kein Server"));
    EXPECT_EQ(player.counts().started, 0u);
    EXPECT_FALSE(player.counts().busy);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
