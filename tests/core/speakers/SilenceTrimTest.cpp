/*
 * Builds clips from silence and tones and checks where trimming cuts them. Thresholds derived from
 * the clip's peak locate the onset and the end of the decay; the block edges then add room on both
 * sides, while the short edges only cut. Shortening pauses works on silence between sounds and
 * leaves the outer silence alone.
 */
#include "core/speakers/SilenceTrim.hpp"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Seconds times this rate give sample counts, so the 0.1 s lead used throughout is 1600 samples.
constexpr double rate = 16000;

using Samples = std::vector<std::int16_t>;

void addSilence(Samples& s, double seconds) { s.resize(s.size() + static_cast<std::size_t>(seconds * rate), 0); }

void addTone(Samples& s, double seconds, double amplitude)
{
    // A 300 Hz tone peaks about every 27 samples, so even a 5 ms stretch comes close to the full
    // amplitude.
    const auto n = static_cast<std::size_t>(seconds * rate);
    for (std::size_t i = 0; i < n; ++i)
        s.push_back(static_cast<std::int16_t>(amplitude *
                                              std::sin(2 * std::numbers::pi * 300 * static_cast<double>(i) / rate)));
}

TEST(SilenceTrim, NothingToTrimReturnsTheInput)
{
    // Sound must exceed 16 to count, so a clip that only reaches 16 is treated like silence and is
    // left whole, not cut to nothing.
    for (const Samples& input : {Samples{}, Samples(1000, 0), Samples(1000, 16), Samples{16, -16, 3}}) {
        EXPECT_EQ(SilenceTrim::trim(input, rate, 0.1, 0.08, 0.25, SilenceTrim::Edges::block), input);
        EXPECT_EQ(SilenceTrim::shortenPauses(input, rate, 0.3), input);
        EXPECT_FALSE(SilenceTrim::blockLayout(input, rate, 0.1, 0.25));
    }
    Samples loud;
    addTone(loud, 0.2, 10000);
    // A sample rate of 0 gives no usable frame length, so even a loud clip is returned as it came.
    EXPECT_EQ(SilenceTrim::trim(loud, 0, 0.1, 0.08, 0.25, SilenceTrim::Edges::block), loud);
}

TEST(SilenceTrim, ThresholdsAndFramePeaks)
{
    // The limits lie 40 and 50 dB below the peak, 100 and about 32 for 10000, but not under 16:
    // for 150 they would be 1.5 and 0.5.
    EXPECT_EQ(SilenceTrim::thresholds(10000), (SilenceTrim::Thresholds{100, 32}));
    EXPECT_EQ(SilenceTrim::thresholds(150), (SilenceTrim::Thresholds{16, 16}));
    // The last frame may be shorter. Peaks are 32-bit because the magnitude of -32768 doesn't fit
    // in 16 bits.
    EXPECT_EQ(SilenceTrim::framePeaks(Samples{1, -5, 3, -32768, 2}, 2), (std::vector<std::int32_t>{5, 32768, 2}));
}

TEST(SilenceTrim, BlockAddsLeadAndPadAroundAWordAtTheStart)
{
    Samples word;
    addTone(word, 0.5, 10000);
    const Samples out = SilenceTrim::trim(word, rate, 0.1, 0.08, 0.25, SilenceTrim::Edges::block);
    ASSERT_EQ(out.size(), word.size() + 3200);
    for (std::size_t i = 0; i < 1600; ++i) ASSERT_EQ(out[i], 0) << i;
    for (std::size_t i = 0; i < word.size(); ++i) ASSERT_EQ(out[1600 + i], word[i]) << i;
    for (std::size_t i = out.size() - 1600; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
    // The layout may reach outside the input: a start of -1600 and a stop of 9600 around 8000
    // samples become zeros in the output.
    EXPECT_EQ(SilenceTrim::blockLayout(word, rate, 0.1, 0.25), (SilenceTrim::BlockLayout{-1600, 9600, 0, 8000}));
}

TEST(SilenceTrim, BlockKeepsASoftAttackAndCutsALongDecay)
{
    Samples s;
    addSilence(s, 0.5);
    addTone(s, 0.1, 50); // a breath above -50 dB, below -40 dB of the peak
    addTone(s, 0.3, 10000);
    addTone(s, 1.0, 60); // a decay that lasts longer than maxDecay
    const auto layout = SilenceTrim::blockLayout(s, rate, 0.1, 0.25);
    ASSERT_TRUE(layout);
    EXPECT_NEAR(static_cast<double>(layout->onset), 0.5 * rate, 2 * 80);
    // The loud tone ends at 0.9 s. The decay at 60 stays above the lower limit of 32 for a whole
    // second, so the 0.25 s maximum ends it, at sample 18400.
    EXPECT_EQ(layout->decayEnd, static_cast<std::int64_t>(0.9 * rate + 0.25 * rate));
    const Samples out = SilenceTrim::trim(s, rate, 0.1, 0.08, 0.25, SilenceTrim::Edges::block);
    EXPECT_EQ(static_cast<std::int64_t>(out.size()), layout->stop - layout->start);
    // Raised-cosine fade: the first sample is nearly silent, the middle untouched.
    EXPECT_EQ(out.front(), 0);
    EXPECT_EQ(out[static_cast<std::size_t>(layout->onset - layout->start) + 2000],
              s[static_cast<std::size_t>(layout->onset) + 2000]);
}

TEST(SilenceTrim, ShortCutsTightWithLinearFades)
{
    Samples s;
    addSilence(s, 0.5);
    addTone(s, 0.3, 10000);
    addSilence(s, 0.5);
    const Samples out = SilenceTrim::trim(s, rate, 0.1, 0.08, 0.25, SilenceTrim::Edges::short_);
    // 0.1 s before the tone, then max(0.08 s tail, 0.04 s after the decay) after it.
    EXPECT_EQ(out.size(), static_cast<std::size_t>(0.1 * rate + 0.3 * rate + 0.08 * rate));
    EXPECT_EQ(out.back(), 0) << "the fade-out ends on a zero sample";

    Samples tight;
    addTone(tight, 0.3, 10000);
    // Short edges don't pad: with no silence around the tone there is nothing to cut, and no fade
    // is applied either.
    EXPECT_EQ(SilenceTrim::trim(tight, rate, 0.1, 0.08, 0.25, SilenceTrim::Edges::short_), tight);
}

TEST(SilenceTrim, ShortenPausesCutsOnlyTheInnerPause)
{
    Samples s;
    addSilence(s, 0.2);
    addTone(s, 0.3, 10000);
    addSilence(s, 1.0);
    addTone(s, 0.3, 10000);
    addSilence(s, 0.2);
    const Samples out = SilenceTrim::shortenPauses(s, rate, 0.3);
    ASSERT_EQ(out.size(), s.size() - static_cast<std::size_t>(0.7 * rate));
    // The outer 0.2 s of silence and the 0.3 s tone make 0.5 s on each side that must survive
    // exactly; the 0.7 s removed come from the middle of the clip.
    const std::size_t edge = static_cast<std::size_t>(0.5 * rate);
    EXPECT_TRUE(std::equal(s.begin(), s.begin() + edge, out.begin()));
    EXPECT_TRUE(std::equal(s.end() - edge, s.end(), out.end() - edge));
    // A limit longer than the pause changes nothing, and a limit of 0 turns shortening off instead
    // of removing pauses entirely.
    EXPECT_EQ(SilenceTrim::shortenPauses(s, rate, 1.5), s);
    EXPECT_EQ(SilenceTrim::shortenPauses(s, rate, 0), s);

    const AudioChunk chunk{s, rate, 7.5};
    const AudioChunk shortened = SilenceTrim::shortenPauses(chunk, 0.3);
    EXPECT_EQ(shortened.samples, out);
    EXPECT_EQ(shortened.time, 7.5);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
