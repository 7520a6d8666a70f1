/*
 * Synthetic sine tones go through TimeStretch::apply, and the result is judged by its length,
 * pitch and metadata. Length is measured between the onset and decay end that SilenceTrim finds,
 * so silence around the tone does not count, and pitch comes from counting zero crossings inside
 * that span. The remaining cases pin which inputs come back unchanged and how long the output may
 * get.
 */
#include "platform/system/TimeStretch.hpp"

#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "core/speakers/SilenceTrim.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

AudioChunk tone(double seconds, double rate, double frequency)
{
    // The non-zero start time lets a test see whether it survives the stretch.
    AudioChunk chunk{{}, rate, 12.5};
    const auto n = static_cast<std::size_t>(seconds * rate);
    for (std::size_t i = 0; i < n; ++i)
        chunk.samples.push_back(static_cast<std::int16_t>(
            12000 * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate)));
    return chunk;
}

// Frequency from the zero crossings between two sample positions.
double frequency(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to, double rate)
{
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        if ((s[i - 1] < 0) != (s[i] < 0)) ++crossings;
    // A full wave crosses zero twice: 440 crossings in 8000 samples at 16000 Hz are 220 waves in
    // 0.5 s, so 440 Hz. One crossing miscounted shifts that by 1 Hz.
    return crossings / 2.0 / (static_cast<double>(to - from) / rate);
}

TEST(TimeStretch, RateTwoHalvesTheLengthAndKeepsThePitch)
{
    const AudioChunk input = tone(2.0, 16000, 440);
    const AudioChunk out = TimeStretch::apply(input, 2.0, 0.25);
    EXPECT_EQ(out.sampleRate, 16000);
    EXPECT_EQ(out.time, 12.5);
    const auto layout = SilenceTrim::blockLayout(out.samples, 16000, 0.1, 0.25);
    ASSERT_TRUE(layout);
    const double sounding = static_cast<double>(layout->decayEnd - layout->onset) / 16000;
    EXPECT_NEAR(sounding, 1.0, 0.05);
    // Starts 0.1 s after the onset; the 0.5 s window then ends well before the tone's expected end
    // at 1.0 s.
    const auto mid = static_cast<std::size_t>(layout->onset + 1600);
    EXPECT_NEAR(frequency(out.samples, mid, mid + 8000, 16000), 440, 5);

    const AudioChunk slower = TimeStretch::apply(tone(1.0, 16000, 440), 0.2, 0.25);
    const auto slowLayout = SilenceTrim::blockLayout(slower.samples, 16000, 0.1, 0.25);
    ASSERT_TRUE(slowLayout);
    EXPECT_NEAR(static_cast<double>(slowLayout->decayEnd - slowLayout->onset) / 16000, 2.0, 0.05) << "0.2 acts as 0.5";
}

TEST(TimeStretch, UnappliedChangesReturnTheInput)
{
    const AudioChunk input = tone(0.5, 16000, 440);
    for (double rate :
         {1.0, 1.005, 0.995, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(TimeStretch::apply(input, rate, 0.25), input) << rate;
    const AudioChunk empty{{}, 16000, 1};
    EXPECT_EQ(TimeStretch::apply(empty, 2, 0.25), empty);
    // The samples stay, so only the zero rate can be why nothing is stretched.
    AudioChunk noRate = input;
    noRate.sampleRate = 0;
    EXPECT_EQ(TimeStretch::apply(noRate, 2, 0.25), noRate);
}

TEST(TimeStretch, RenderLengthIsBounded)
{
    // Rate 3 acts as 2: a one-second chunk renders at most 8000 + 4000 frames before the trim
    // adds its 0.1 s lead and pad.
    const AudioChunk out = TimeStretch::apply(tone(1.0, 16000, 440), 3.0, 0.25);
    EXPECT_LE(out.samples.size(), 12000u + 3200u);
    // The tighter bound of the two: 12800 samples against 15200.
    EXPECT_LT(out.samples.size(), 16000u * 0.8);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
