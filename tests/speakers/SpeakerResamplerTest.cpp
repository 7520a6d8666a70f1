/*
 * Checks the conversion of sample chunks to 16 kHz and the vector helpers in SpeakerMath. Inputs
 * are ramps, steps and constant levels, whose averages and in-between points can be worked out by
 * hand, so a wrong span or index shows up in the values. Degenerate input such as empty vectors or
 * a rate of 0 is expected to give defined results and not an error.
 */
#include "speakers/SpeakerResampler.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "speakers/SpeakerMath.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(SpeakerResampler, To16k)
{
    const std::vector<float> ramp{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // A rate within half a hertz of 16 000 counts as equal, and the samples come back unchanged.
    EXPECT_EQ(SpeakerResampler::to16k(ramp, 16000.5), ramp);
    EXPECT_TRUE(SpeakerResampler::to16k(ramp, 0).empty());
    EXPECT_TRUE(SpeakerResampler::to16k(std::vector<float>{}, 48000).empty());

    std::vector<float> at48(4800);
    for (std::size_t i = 0; i < at48.size(); ++i) at48[i] = static_cast<float>(i % 3);
    const auto down = SpeakerResampler::to16k(at48, 48000);
    ASSERT_EQ(down.size(), 1600u);
    for (float x : down) EXPECT_FLOAT_EQ(x, 1.0f) << "each the average of three";

    // Output i sits at input position i * 0.5: index 1 lies halfway between 1 and 2, index 18 hits
    // the last sample, and index 19 at 9.5 has no right neighbour.
    const auto up = SpeakerResampler::to16k(ramp, 8000);
    ASSERT_EQ(up.size(), 20u);
    EXPECT_FLOAT_EQ(up[0], 1);
    EXPECT_FLOAT_EQ(up[1], 1.5f);
    EXPECT_FLOAT_EQ(up[18], 10);
    EXPECT_FLOAT_EQ(up[19], 10) << "the last input sample repeated";

    const std::vector<std::int16_t> pcm{16384, -32768, 0};
    EXPECT_EQ(SpeakerResampler::to16k(pcm, 16000), (std::vector<float>{0.5f, -1.0f, 0.0f}));
    // The overload with an output argument replaces what the vector held; it does not append.
    std::vector<float> out{9, 9, 9, 9, 9, 9};
    SpeakerResampler::to16k(pcm, 16000, out);
    EXPECT_EQ(out.size(), 3u);
}

// Chunks of any length at rates that do not divide 16 kHz: as many samples as the chunk covers
// whole, each the plain average (going down) or a point between two input samples (going up),
// never a read past the chunk's end.
TEST(SpeakerResampler, ChunksOfUnevenLengthAtForeignRates)
{
    // count is length * 16000 / rate rounded down: 1000 samples at 44 100 Hz give 362.8, so 362,
    // and a single sample gives none.
    const struct {
        double rate;
        std::size_t length;
        std::size_t count;
    } cases[] = {
        {44100, 1000, 362}, {44100, 442, 160}, {44100, 1, 0}, {22050, 1001, 726}, {48000, 4801, 1600},
        {48000, 2, 0},      {32000, 3, 1},     {11025, 5, 7}, {8000, 7, 14},      {24000, 5, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.length));
        // On a constant level, a wrong divisor or a stray value from outside the chunk would move
        // the result away from 0.25.
        const std::vector<float> level(c.length, 0.25f);
        const auto out = SpeakerResampler::to16k(level, c.rate);
        ASSERT_EQ(out.size(), c.count);
        for (float x : out) EXPECT_FLOAT_EQ(x, 0.25f);

        std::vector<float> ramp(c.length);
        // Each value equals its index, so the bounds below also show which input positions were
        // used.
        for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i);
        const auto resampled = SpeakerResampler::to16k(ramp, c.rate);
        for (std::size_t i = 0; i < resampled.size(); ++i) {
            EXPECT_GE(resampled[i], 0.0f);
            EXPECT_LE(resampled[i], static_cast<float>(c.length - 1));
            if (i > 0) {
                EXPECT_GE(resampled[i], resampled[i - 1]) << i;
            }
        }
    }
    // Going down, the output sample covers the input samples of its own span alone.
    const std::vector<float> steps{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3};
    // The last two samples do not fill a span of three and are dropped.
    EXPECT_EQ(SpeakerResampler::to16k(steps, 48000), (std::vector<float>{0, 1, 2}));
}

TEST(SpeakerMath, Cosine)
{
    const std::vector<float> a{1, 0}, b{0, 2}, c{3, 0}, zero{0, 0}, three{1, 2, 3};
    EXPECT_FLOAT_EQ(SpeakerMath::cosine(a, c), 1);
    EXPECT_FLOAT_EQ(SpeakerMath::cosine(a, b), 0);
    // Vectors of different or zero length give -1, the lowest similarity, while a zero vector
    // gives 0 and no division by zero.
    EXPECT_EQ(SpeakerMath::cosine(a, three), -1);
    EXPECT_EQ(SpeakerMath::cosine(std::vector<float>{}, std::vector<float>{}), -1);
    EXPECT_EQ(SpeakerMath::cosine(zero, a), 0);
    EXPECT_TRUE(SpeakerMath::mean({}).empty());
    // The three-element vector does not widen the result, which keeps the two dimensions of the
    // first and is scaled to unit length.
    const auto m = SpeakerMath::mean({a, three, b});
    ASSERT_EQ(m.size(), 2u);
    EXPECT_NEAR(m[0] * m[0] + m[1] * m[1], 1, 1e-6);
    EXPECT_EQ(SpeakerMath::rms(std::vector<float>{}), 0);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
