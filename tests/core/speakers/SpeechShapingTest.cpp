/*
 * Runs the breath softener and the voice tail on synthetic tones and noise instead of recordings.
 * A loud tone stands for a word, quiet noise between two tones for a breath, and a tone that stops
 * at full level for a vowel cut off. The helpers append to one buffer, so a test builds its signal
 * in order of time and notes the buffer size where a section begins or ends.
 */
#include "core/speakers/SpeechShaping.hpp"

#include <cmath>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Samples per second for all signals in these tests; 0.05 s is 1200 samples.
constexpr double rate = 24000;

// Appends a sine whose phase starts at zero on each call, so a section begins without a jump from
// silence.
void addTone(std::vector<std::int16_t>& out, double seconds, double amplitude, double frequency = 180)
{
    const auto n = static_cast<std::size_t>(seconds * rate);
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(static_cast<std::int16_t>(amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate)));
}

// Noise with a zero-crossing rate near 0.2: white noise through a gentle low-pass.
void addNoise(std::vector<std::int16_t>& out, double seconds, double amplitude, unsigned seed = 7)
{
    // The fixed seed gives the same noise on each run, so the thresholds below meet the same
    // samples.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-1, 1);
    double y = 0;
    const auto n = static_cast<std::size_t>(seconds * rate);
    for (std::size_t i = 0; i < n; ++i) {
        // Moves 55 % of the way to the next random value. The result stays between -1 and 1, so
        // the sample fits 16 bits as long as the amplitude does.
        y += (d(gen) - y) * 0.55;
        out.push_back(static_cast<std::int16_t>(amplitude * y));
    }
}

TEST(BreathSoftener, SilenceAndShortBuffersAreLeftAlone)
{
    std::vector<std::int16_t> silence(24000, 0);
    EXPECT_TRUE(BreathSoftener::detect(silence, rate).empty());
    // 500 samples are about 21 ms, too short a stretch to work on.
    std::vector<std::int16_t> tiny(500, 100);
    EXPECT_EQ(BreathSoftener::apply(tiny, rate), tiny);
}

TEST(BreathSoftener, ABreathBetweenWordsIsSoftenedAndAShortOneIsNot)
{
    struct Case {
        double breath;
        bool softened;
    };
    for (const auto c : {Case{0.25, true}, Case{0.15, false}}) {
        std::vector<std::int16_t> x;
        addTone(x, 0.4, 20000);
        const auto start = x.size();
        // 35 dB below 20000 is about 356; the factor 1.6 raises it to about 569 before the
        // low-pass takes some of the level away again.
        addNoise(x, c.breath, 20000 * std::pow(10, -35.0 / 20) * 1.6);
        const auto end = x.size();
        addTone(x, 0.4, 20000);
        const auto ranges = BreathSoftener::detect(x, rate);
        ASSERT_EQ(ranges.empty(), !c.softened) << c.breath;
        // The short breath yields no range, so the checks that index ranges[0] must be skipped.
        if (!c.softened) continue;
        ASSERT_EQ(ranges.size(), 1u);
        // About 50 ms next to each word stay untouched.
        EXPECT_NEAR(static_cast<double>(ranges[0].first - static_cast<std::int64_t>(start)) / rate, 0.05, 0.03);
        EXPECT_NEAR(static_cast<double>(static_cast<std::int64_t>(end) - ranges[0].second) / rate, 0.05, 0.03);
        const auto out = BreathSoftener::apply(x, rate);
        const auto mid = (ranges[0].first + ranges[0].second) / 2;
        // At least 12 dB quieter in the middle of the breath; the 2 leaves room for integer
        // rounding when the original sample is close to zero.
        EXPECT_LT(std::abs(out[mid]), std::abs(x[mid]) / 4 + 2);
        EXPECT_EQ(out[0], x[0]);
    }
}

TEST(BreathSoftener, AHumAtBreathLevelIsVoicedAndKept)
{
    std::vector<std::int16_t> x;
    addTone(x, 0.4, 20000);
    // As quiet as a breath and longer than the 0.25 s one above, so neither level nor length
    // explains why it is kept. At 150 Hz it crosses zero 300 times a second, a rate of 0.0125 per
    // sample against about 0.2 for the noise.
    addTone(x, 0.3, 20000 * std::pow(10, -35.0 / 20), 150);
    addTone(x, 0.4, 20000);
    EXPECT_TRUE(BreathSoftener::detect(x, rate).empty());
}

TEST(VoiceTail, AFadingEndStaysAndAnAbruptVowelGetsATail)
{
    std::vector<std::int16_t> fading;
    addTone(fading, 0.3, 20000);
    for (int i = 0; i < 2400; ++i) fading.push_back(static_cast<std::int16_t>(fading[fading.size() - 200] * 0.5));
    for (int i = 0; i < 2400; ++i) fading.push_back(0);
    std::vector<std::int16_t> quiet;
    addTone(quiet, 0.3, 20000);
    // The last 10 ms before the final 5 ms are 40 dB down.
    const auto n = quiet.size();
    // Dividing by 150 is a drop of about 43.5 dB.
    for (std::size_t i = n - static_cast<std::size_t>(0.02 * rate); i < n - 1; ++i) quiet[i] = quiet[i] / 150;
    // An end that is already quiet comes back unchanged, with nothing trimmed either.
    EXPECT_EQ(VoiceTail::extend(quiet, rate), quiet);

    std::vector<std::int16_t> vowel;
    addTone(vowel, 0.3, 20000, 200);
    const auto out = VoiceTail::extend(vowel, rate);
    // The last 3 ms are replaced by a tail of 80 ms: 7200 - 72 + 1920 = 9048 samples.
    EXPECT_EQ(out.size(),
              vowel.size() - static_cast<std::size_t>(rate * 0.003) + static_cast<std::size_t>(rate * 0.08));
    // The tail decays.
    EXPECT_LT(std::abs(out.back()), 2000);
}

TEST(VoiceTail, ANoiseEndGetsTheSameGrainTailEveryTime)
{
    std::vector<std::int16_t> x;
    addNoise(x, 0.3, 20000, 3);
    const auto a = VoiceTail::extend(x, rate);
    EXPECT_GT(a.size(), x.size());
    // Noise has no period to continue, yet two calls must agree sample for sample, so the tail may
    // not depend on a random state kept between calls.
    EXPECT_EQ(a, VoiceTail::extend(x, rate));
    std::vector<std::int16_t> soft(7200, 60);
    EXPECT_EQ(VoiceTail::extend(soft, rate), soft) << "a peak below 65 is never extended";
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
