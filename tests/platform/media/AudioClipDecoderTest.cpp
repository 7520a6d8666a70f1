#include "platform/media/AudioClipDecoder.hpp"

#include <cmath>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

#include "core/util/AtomicFile.hpp"
#include "core/voice/WAVEncoder.hpp"
#include "fakes/RunCommand.hpp"
#include "fakes/WAVFile.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Sign changes of one channel per second: twice the frequency of a pure tone.
double toneFrequency(const AudioClip& clip, int channel)
{
    const std::size_t frames = clip.frames();
    const auto width = static_cast<std::size_t>(clip.channels);
    // The edges are left out: an encoder fades in and pads.
    const std::size_t from = frames / 10, to = frames - frames / 10;
    int changes = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        const float a = clip.samples[(i - 1) * width + static_cast<std::size_t>(channel)];
        const float b = clip.samples[i * width + static_cast<std::size_t>(channel)];
        if ((a < 0) != (b < 0)) ++changes;
    }
    return changes / 2.0 / (static_cast<double>(to - from) / clip.sampleRate);
}

double rms(const AudioClip& clip)
{
    double sum = 0;
    for (float v : clip.samples) sum += static_cast<double>(v) * v;
    return clip.samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(clip.samples.size()));
}

// A file ffmpeg makes at test time, read back as bytes; empty when ffmpeg failed.
std::string ffmpegClip(const test::TempDir& dir, const std::string& name, const std::string& arguments)
{
    const auto path = (dir.path() / name).string();
    const auto made =
        test::runCommand("ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments + " '" + path + "' 2>&1");
    EXPECT_EQ(made.status, 0) << made.out;
    return readFile(path).value_or("");
}

TEST(AudioClipDecoder, OurWAVComesBackSampleForSample)
{
    AudioChunk chunk;
    chunk.sampleRate = 24000;
    chunk.samples = test::sineFrames(24000, 1, 440, 0.5, 1.0);
    const auto clip = AudioClipDecoder::decode(WAVEncoder::data(chunk));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels, 1);
    EXPECT_EQ(clip->sampleRate, 24000);
    ASSERT_EQ(clip->frames(), chunk.samples.size());
    for (std::size_t i = 0; i < chunk.samples.size(); i += 97)
        ASSERT_NEAR(clip->samples[i], chunk.samples[i] / 32768.0f, 1e-6) << i;
    EXPECT_NEAR(clip->seconds(), 1.0, 1e-9);
}

TEST(AudioClipDecoder, AnMP3MadeByFFmpegKeepsItsToneLengthAndStereo)
{
    test::TempDir dir;
    const auto bytes = ffmpegClip(dir, "probe.mp3",
                                  "-f lavfi -i 'aevalsrc=0.25*sin(2*PI*660*t)|0.25*sin(2*PI*660*t):s=44100:d=1.5' "
                                  "-c:a libmp3lame -b:a 128k");
    ASSERT_FALSE(bytes.empty());
    const auto clip = AudioClipDecoder::decode(bytes);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels, 2);
    EXPECT_EQ(clip->sampleRate, 44100);
    // The encoder's delay and padding add a few milliseconds.
    EXPECT_NEAR(clip->seconds(), 1.5, 0.06);
    EXPECT_NEAR(toneFrequency(*clip, 0), 660, 5);
    EXPECT_NEAR(toneFrequency(*clip, 1), 660, 5);
    // A quarter of full scale on each channel; the encoder's silent edges take a little off.
    EXPECT_NEAR(rms(*clip), 0.25 / std::numbers::sqrt2, 0.012);
}

TEST(AudioClipDecoder, SixChannelsAreMixedToStereoAndTheLengthIsCut)
{
    test::TempDir dir;
    const auto bytes = ffmpegClip(dir, "surround.wav",
                                  "-f lavfi -i sine=frequency=330:sample_rate=48000:duration=2 "
                                  "-af 'pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0' -c:a pcm_s16le");
    ASSERT_FALSE(bytes.empty());
    const auto clip = AudioClipDecoder::decode(bytes, 0.5);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels, 2);
    EXPECT_EQ(clip->frames(), 24000u);
    EXPECT_GT(rms(*clip), 0.05);
}

TEST(AudioClipDecoder, BytesThatHoldNoAudioGiveNothing)
{
    AudioChunk chunk;
    chunk.sampleRate = 16000;
    chunk.samples = test::sineFrames(16000, 1, 440, 0.5, 0.2);
    const std::string wav = WAVEncoder::data(chunk);
    std::mt19937 random(53);
    std::string noise(20000, '\0');
    for (auto& c : noise) c = static_cast<char>(random());
    AudioChunk silentRate;
    silentRate.sampleRate = 100; // no recording comes at such a rate
    silentRate.samples = std::vector<std::int16_t>(400, 1000);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"nothing", ""},
        {"text", "Hörprobe fehlgeschlagen"},
        {"the header alone", wav.substr(0, WAVEncoder::headerBytes)},
        {"a cut header", wav.substr(0, 20)},
        {"noise", noise},
        {"a rate of 100 Hz", WAVEncoder::data(silentRate)},
    };
    for (const auto& c : cases) EXPECT_FALSE(AudioClipDecoder::decode(c.bytes)) << c.what;
}

TEST(AudioClipDecoder, ACutFileGivesWhatItHolds)
{
    AudioChunk chunk;
    chunk.sampleRate = 16000;
    chunk.samples = test::sineFrames(16000, 1, 440, 0.5, 1.0);
    const std::string wav = WAVEncoder::data(chunk);
    const auto clip = AudioClipDecoder::decode(wav.substr(0, WAVEncoder::headerBytes + 8000));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->frames(), 4000u);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
