/*
 * Pushes blocks of constant samples, each with its stream position, into a ring buffer and checks
 * what comes out frame by frame. A push places audio and a render call pulls it out again, and the
 * tests then read the counters, onsets and positions left behind. Frame numbers count at 48000 per
 * second: 1920 frames of silence (0.04 s) come before fresh audio, which then fades in over 240
 * frames. State carries over from call to call, so the order of pushes and renders within a test
 * matters.
 */
#include "core/voice/InterfaceRing.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

std::vector<float> render(InterfaceRing& ring, std::int64_t frames, float gain = 1.0f)
{
    // Filled with a value the ring cannot produce, as its output stays within -1 and 1, so a frame
    // that render leaves unwritten shows up in the checks.
    std::vector<float> out(static_cast<std::size_t>(frames), 123.0f);
    ring.render(out.data(), frames, gain);
    return out;
}

std::vector<float> constant(std::size_t n, float v) { return std::vector<float>(n, v); }

TEST(InterfaceRing, FreshRingRendersSilenceWithoutUnderrun)
{
    InterfaceRing ring(2);
    EXPECT_EQ(ring.capacity(), 96000);
    for (float v : render(ring, 4096)) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(ring.underruns(), 0);
    EXPECT_EQ(ring.primeLeft(), 0);
    // A length of zero still gives room for one sample.
    EXPECT_EQ(InterfaceRing(0).capacity(), 1);
}

TEST(InterfaceRing, CushionFadeInUnderrunAndDecay)
{
    InterfaceRing ring(2);
    ring.push(constant(480, 0.5f), 10.0);
    // 1920 frames of cushion, 480 of audio and 100 more that find the ring empty, which makes the
    // single underrun.
    const auto out = render(ring, 1920 + 480 + 100, 0.8f);
    for (int i = 0; i < 1920; ++i) ASSERT_EQ(out[i], 0.0f) << i;
    EXPECT_FLOAT_EQ(out[1920], 0.4f / 240);
    EXPECT_FLOAT_EQ(out[1920 + 239], 0.4f);
    EXPECT_FLOAT_EQ(out[1920 + 479], 0.4f);
    EXPECT_EQ(ring.underruns(), 1);
    // Falls from 0.4 in steps of 1/96, then stays silent.
    EXPECT_FLOAT_EQ(out[2400], 0.4f - 1.0f / 96);
    EXPECT_FLOAT_EQ(out[2401], 0.4f - 2.0f / 96);
    // 0.4 is 38.4 steps of 1/96, so the 39th frame after the audio ends is the first at exactly
    // zero.
    EXPECT_EQ(out[2400 + 38], 0.0f);
    EXPECT_EQ(out[2499], 0.0f);
    EXPECT_EQ(ring.renderedFrames(), 2500);
    render(ring, 500);
    EXPECT_EQ(ring.underruns(), 1) << "one underrun per stop, not per silent frame";
}

TEST(InterfaceRing, OnsetsNeedQuarterSecondsOfQuietBefore)
{
    InterfaceRing ring(2);
    ring.push(constant(4800, 0.5f), 3.0);
    render(ring, 1920 + 100);
    // The fade-in reaches the onset level of 0.01 with its fifth sample.
    ASSERT_EQ(ring.onsets().size(), 1u);
    EXPECT_DOUBLE_EQ(ring.onsets()[0].position, 3.0 + 4.0 / 48000);
    EXPECT_EQ(ring.onsets()[0].frame, 1924);
    render(ring, 100);
    EXPECT_TRUE(ring.onsets().empty()) << "only the onsets of the latest call";

    // Quiet for less than 0.3 s, then loud again: no onset.
    std::vector<float> block = constant(4800, 0.0f);
    block.resize(4800 + 480, 0.5f);
    // 3.1 is where the first block ends (3.0 + 4800 / 48000), so this one is appended. 200 samples
    // of the first block are already played; the 4600 left, 4800 quiet and 480 loud ones are all
    // rendered next.
    ring.push(block, 3.1);
    render(ring, 4800 + 480 + 4600);
    EXPECT_TRUE(ring.onsets().empty());
}

TEST(InterfaceRing, JumpsInPositionDropTheBuffer)
{
    InterfaceRing ring(2);
    ring.push(constant(480, 0.5f), 1.0);
    ring.push(constant(480, 0.5f), 1.0 + 0.01 + 0.01);
    EXPECT_EQ(ring.count(), 960) << "0.01 s off is appended";
    render(ring, 2000);
    EXPECT_TRUE(ring.primed());
    // The second block ended at 1.03 and this one starts at 1.06. A gap of 0.03 s is too large to
    // append, so the old samples go and reading restarts at the new position.
    ring.push(constant(480, 0.5f), 1.02 + 0.01 + 0.03);
    EXPECT_EQ(ring.count(), 480);
    EXPECT_FALSE(ring.primed());
    EXPECT_DOUBLE_EQ(*ring.readPosition(), 1.06);
    render(ring, 1920);
    EXPECT_EQ(ring.count(), 480) << "waits for a new cushion";
}

TEST(InterfaceRing, BacklogIsCutToTheCushion)
{
    InterfaceRing ring(2);
    ring.push(constant(14400, 0.1f), 5.0);
    EXPECT_EQ(ring.count(), 1920);
    EXPECT_EQ(ring.trims(), 1);
    // Cutting 14400 samples to 1920 drops the oldest 12480, which is 0.26 s, and the read position
    // moves on by as much.
    EXPECT_NEAR(*ring.readPosition(), 5.26, 1e-9);
}

TEST(InterfaceRing, GainClampAndFadeAfterSilence)
{
    InterfaceRing ring(2);
    ring.push(constant(3000, 1.5f), 0);
    auto out = render(ring, 1920 + 240);
    EXPECT_FLOAT_EQ(out[1920 + 239], 1.0f) << "a gained 1.5 is written as 1";
    out = render(ring, 100, 0.0f);
    for (float v : out) ASSERT_EQ(v, 0.0f);
    out = render(ring, 2, 2.0f);
    EXPECT_FLOAT_EQ(out[0], 3.0f / 240) << "a new fade-in after 48 silent frames";

    InterfaceRing negative(2);
    negative.push(constant(3000, -3.0f), 0);
    EXPECT_FLOAT_EQ(render(negative, 1920 + 240).back(), -1.0f);
}

TEST(InterfaceRing, NonFiniteSamplesPlayAsSilence)
{
    InterfaceRing ring(2);
    ring.push(constant(3000, std::numeric_limits<float>::quiet_NaN()), 0);
    for (float v : render(ring, 4000)) ASSERT_EQ(v, 0.0f);
}

TEST(InterfaceRing, FullRingDropsTheOldest)
{
    InterfaceRing ring(0.1);
    EXPECT_EQ(ring.capacity(), 4800);
    std::vector<float> block(5000);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<float>(i) / 10000;
    ring.push(block, 0);
    EXPECT_EQ(ring.count(), 4800);
    // 5000 samples into room for 4800 lose the first 200, so reading starts 200 frames in.
    EXPECT_NEAR(*ring.readPosition(), 200.0 / 48000, 1e-12);
}

TEST(LevelStats, TakeCapsAndResets)
{
    LevelStats stats;
    EXPECT_EQ(stats.take(), (LevelStats::Level{0, 0}));
    stats.add(1.5f);
    EXPECT_EQ(stats.take(), (LevelStats::Level{1, 1}));
    EXPECT_EQ(stats, LevelStats{});
    const float values[] = {0.5f, -0.5f, 0.0f, 0.0f};
    stats.add(values);
    const auto level = stats.take();
    EXPECT_DOUBLE_EQ(level.peak, 0.5);
    // The squares add up to 0.5 over four samples, giving a mean of 0.125; the peak takes the
    // magnitude, so the sign does not matter.
    EXPECT_DOUBLE_EQ(level.rms, std::sqrt(0.125));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
