/*
 * Measures and normalizes synthetic tones whose level can be worked out by hand. Loudness and true
 * peak are read before and after normalizing, and the difference is compared with the gain
 * expected from the target, the largest boost and the peak ceiling. Silence and clips almost on
 * target must come back unchanged.
 */
#include "core/speakers/Loudness.hpp"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// A 1 kHz tone (K-weighting adds about +0.7 dB there) of `amplitude` (0…1) for `seconds`.
AudioChunk tone(double amplitude, double seconds, double rate = 48000, double frequency = 1000, double phase = 0)
{
    AudioChunk c{{}, rate, 2.5};
    const auto n = static_cast<std::size_t>(seconds * rate);
    for (std::size_t i = 0; i < n; ++i)
        c.samples.push_back(static_cast<std::int16_t>(
            std::lround(amplitude * 32767 * std::sin(2 * std::numbers::pi * frequency * i / rate + phase))));
    return c;
}

// Only for audible clips: silence has no integrated loudness, and the optional would be empty
// here.
double lufsOf(const AudioChunk& c) { return *Loudness::integrated(c.samples, c.sampleRate); }

TEST(Loudness, SilenceIsNotMeasuredAndStaysAsItIs)
{
    AudioChunk silence{std::vector<std::int16_t>(48000, 0), 48000, 0};
    EXPECT_FALSE(Loudness::integrated(silence.samples, 48000));
    EXPECT_TRUE(std::isinf(Loudness::truePeak(silence.samples, 48000)));
    EXPECT_EQ(Loudness::normalize(silence), silence);
}

TEST(Loudness, AShortClipIsMeasuredByItsLoudWindows)
{
    // At 0.3 s the clip is shorter than one 400 ms measuring block of BS.1770, yet it must read
    // like a long tone of the same level.
    const auto clip = tone(0.1, 0.3);
    const auto l = Loudness::integrated(clip.samples, clip.sampleRate);
    ASSERT_TRUE(l);
    EXPECT_NEAR(*l, lufsOf(tone(0.1, 2.0)), 0.5);
}

TEST(Loudness, GainByTargetBoostAndCeiling)
{
    struct Case {
        double amplitude;
        double expectedGain; // dB, NaN: unchanged
    };
    // A sine's true peak is its amplitude; its loudness about 20·log10(a) − 3 + 0.7 LUFS.
    for (double amplitude : {0.01, 0.03, 0.3, 0.6}) {
        const auto in = tone(amplitude, 2.0);
        const double l = lufsOf(in);
        const double peak = Loudness::truePeak(in.samples, in.sampleRate);
        // The smallest of three gains wins: up to -16 LUFS, at most 20 dB, and at most 4 dB beyond
        // what brings the peak to -1.5 dB. At 0.01 the tone is near -42.3 LUFS and would need 26.3
        // dB, so the cap of 20 holds; 0.3 is near -12.8 LUFS and is lowered by about 3.2 dB.
        const double expected = std::min({-16 - l, 20.0, -1.5 + 4 - peak});
        const auto out = Loudness::normalize(in);
        EXPECT_EQ(out.time, in.time);
        EXPECT_NEAR(lufsOf(out) - l, expected, 0.3) << amplitude;
        EXPECT_LE(Loudness::truePeak(out.samples, out.sampleRate), -1.5 + 0.05) << amplitude;
    }
}

TEST(Loudness, AlmostOnTargetIsLeftAlone)
{
    auto in = tone(0.2, 2.0);
    const double l = lufsOf(in);
    // Scale to within 0.03 dB of the target.
    const double g = std::pow(10, (-16.03 - l) / 20);
    for (auto& s : in.samples) s = static_cast<std::int16_t>(std::lround(s * g));
    EXPECT_EQ(Loudness::normalize(in), in);
}

TEST(Loudness, IntersamplePeaksCount)
{
    // At a quarter of the sample rate, shifted by 45 degrees, each sample falls at 0.707 of the
    // amplitude. Reading samples alone would give about -3 dB, though the wave between them
    // reaches 0 dB.
    const auto sine = tone(1.0, 0.5, 48000, 12000, std::numbers::pi / 4);
    std::int32_t samplePeak = 0;
    for (auto s : sine.samples) samplePeak = std::max(samplePeak, std::abs(static_cast<std::int32_t>(s)));
    EXPECT_NEAR(samplePeak / 32768.0, 0.707, 0.01);
    EXPECT_NEAR(Loudness::truePeak(sine.samples, 48000), 0.0, 0.6);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
