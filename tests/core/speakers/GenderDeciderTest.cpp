#include "core/speakers/GenderDecider.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "core/speakers/HysteresisGenderDecider.hpp"
#include "core/speakers/PitchEstimator.hpp"
#include "core/speakers/SpeechPauseTracker.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// A voiced sound: a pulse train's first harmonics at `hz`, at 16 kHz.
std::vector<float> voiced(double hz, double seconds, double level = 0.3)
{
    std::vector<float> out(static_cast<std::size_t>(seconds * 16000));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / 16000;
        double v = 0;
        for (int h = 1; h <= 5; ++h) v += std::sin(2 * M_PI * hz * h * t) / h;
        out[i] = static_cast<float>(level * v / 2);
    }
    return out;
}

// Decided "male" from two margins.
HysteresisGenderDecider decidedMale()
{
    HysteresisGenderDecider d;
    d.feed(-0.3, 0, 1, std::nullopt);
    d.feed(-0.3, 1, 1, std::nullopt);
    EXPECT_EQ(d.current(), "male");
    return d;
}

TEST(HysteresisGenderDecider, TheFirstDecisionTakesTwoMarginsEvenInsideTheDeadBand)
{
    HysteresisGenderDecider d;
    EXPECT_FALSE(d.feed(-0.3, 0, 1, std::nullopt));
    EXPECT_TRUE(d.feed(0.1, 1, 1, std::nullopt));
    EXPECT_EQ(d.current(), "male") << "mean −0.1";
    HysteresisGenderDecider small;
    small.feed(0.05, 0, 1, std::nullopt);
    EXPECT_TRUE(small.feed(0.02, 1, 1, std::nullopt));
    EXPECT_EQ(small.current(), "female");
}

TEST(HysteresisGenderDecider, MarginsInsideTheDeadBandAreIgnoredOnceDecided)
{
    auto d = decidedMale();
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(d.feed(0.05, 2 + i, 1, 1.0));
    EXPECT_EQ(d.current(), "male");
    EXPECT_EQ(d.evidenceSeconds(), 0);
}

TEST(HysteresisGenderDecider, ASwitchTakesThreeVotesAfterAPauseAndEightWithout)
{
    struct Case {
        std::optional<double> lastPause;
        int votes;
    };
    // The run starts at 10 s; a pause counts from 4 s on.
    for (const auto& c : std::vector<Case>{{4.0, 3}, {11.0, 3}, {3.0, 8}, {std::nullopt, 8}}) {
        auto d = decidedMale();
        int votes = 0;
        bool switched = false;
        while (!switched && votes < 12) {
            switched = d.feed(0.5, 10 + votes, 1.0, c.lastPause);
            ++votes;
        }
        EXPECT_EQ(votes, c.votes) << c.lastPause.value_or(-1);
        EXPECT_EQ(d.current(), "female");
    }
}

TEST(HysteresisGenderDecider, OneAgreeingVoteIsToleratedTheSecondDropsTheRun)
{
    auto d = decidedMale();
    d.feed(0.5, 10, 1, std::nullopt);
    d.feed(0.5, 11, 1, std::nullopt);
    EXPECT_EQ(d.evidenceSeconds(), 2);
    d.feed(-0.5, 12, 1, std::nullopt);
    EXPECT_EQ(d.evidenceSeconds(), 2) << "the run goes on";
    d.feed(-0.5, 13, 1, std::nullopt);
    EXPECT_EQ(d.evidenceSeconds(), 0) << "dropped";
    // A later contrary vote starts a new run at its own time: a pause at 15 − 6 counts.
    d.feed(0.5, 15, 1, 9.0);
    d.feed(0.5, 16, 1, 9.0);
    EXPECT_TRUE(d.feed(0.5, 17, 1, 9.0));
    EXPECT_EQ(d.current(), "female");
}

TEST(GenderDecider, ThePitchMedianSwitchesAfterTwoConfirmations)
{
    GenderDecider d(2);
    EXPECT_TRUE(d.feed(200));
    EXPECT_EQ(d.current(), "female");
    EXPECT_FALSE(d.feed(120)); // median 200
    EXPECT_FALSE(d.feed(120)); // median 120: "male" pending
    EXPECT_EQ(d.pending(), "male");
    EXPECT_TRUE(d.feed(120));
    EXPECT_EQ(d.current(), "male");
    d.reset();
    EXPECT_FALSE(d.current());
    EXPECT_EQ(d.confirm, 2);
}

TEST(GenderDecider, MarginsVoteByTheMeanOfTheLastThree)
{
    GenderDecider d(2);
    EXPECT_TRUE(d.feedMargin(-0.2));
    EXPECT_EQ(d.current(), "male");
    EXPECT_FALSE(d.feedMargin(0.5)); // mean 0.15: pending
    EXPECT_TRUE(d.feedMargin(0.5));
    EXPECT_EQ(d.current(), "female");
}

TEST(PitchEstimator, FindsTheFundamentalOfVoicedSound)
{
    // Higher voices with exactly periodic synthesis may land on a multiple of the period, as the
    // first strictly best lag wins; real voices waver.
    for (double hz : {90.0, 120.0, 180.0}) {
        const auto f0 = PitchEstimator::medianF0(voiced(hz, 1.0), 16000);
        ASSERT_TRUE(f0) << hz;
        EXPECT_NEAR(*f0, hz, hz * 0.03);
    }
}

TEST(PitchEstimator, NoPitchWithoutEnoughVoicedFrames)
{
    EXPECT_FALSE(PitchEstimator::medianF0(std::vector<float>(48000, 0.0f), 16000));
    std::vector<float> noise(48000);
    std::uint32_t seed = 7;
    for (auto& x : noise) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) - 0.5f;
    }
    EXPECT_FALSE(PitchEstimator::medianF0(noise, 16000));
    // Frame 640 + longest lag 228: shorter slices hold no frame.
    EXPECT_FALSE(PitchEstimator::medianF0(voiced(150, 0.05), 16000));
    // Frames start every 320 samples: 868 + 3·320 samples hold four frames, one more holds five.
    EXPECT_FALSE(PitchEstimator::medianF0(voiced(150, (868.0 + 3 * 320) / 16000), 16000));
    EXPECT_TRUE(PitchEstimator::medianF0(voiced(150, (868.0 + 4 * 320) / 16000), 16000));
}

TEST(SpeechPauseTracker, APauseIsReportedOncePerQuietRun)
{
    SpeechPauseTracker p;
    const auto loud = voiced(150, 1.0);
    const std::vector<float> quiet(320, 0.0f);
    EXPECT_FALSE(p.feed(loud, 0, 16000));
    double t = 1.0;
    int reported = 0;
    int framesToReport = 0;
    for (int i = 0; i < 60; ++i) {
        const bool began = p.feed(quiet, t, 16000);
        t += 0.02;
        if (began) {
            ++reported;
            framesToReport = i + 1;
        }
    }
    EXPECT_EQ(reported, 1);
    EXPECT_NEAR(framesToReport * 0.02, 0.8, 0.021);
    ASSERT_TRUE(p.lastPauseTime());
    EXPECT_NEAR(*p.lastPauseTime(), t, 1e-9) << "follows the end of the quiet run";
    // A loud frame ends the run; the next quiet run is reported anew.
    EXPECT_FALSE(p.feed(std::span(loud).first(320), t, 16000));
    t += 0.02;
    reported = 0;
    for (int i = 0; i < 60; ++i, t += 0.02) reported += p.feed(quiet, t, 16000) ? 1 : 0;
    EXPECT_EQ(reported, 1);
}

TEST(SpeechPauseTracker, AnIncompleteFrameWaitsAndCountsFromItsFirstSample)
{
    SpeechPauseTracker p;
    const std::vector<float> quiet(319, 0.0f);
    EXPECT_FALSE(p.feed(quiet, 5.0, 16000));
    EXPECT_EQ(p.held(), 319u);
    // 319 held + 40·320 − 319 new ones: exactly forty frames, from 5.0 s to 5.8 s.
    const std::vector<float> more(40 * 320 - 319, 0.0f);
    const bool began = p.feed(more, 5.0 + 319.0 / 16000, 16000);
    EXPECT_EQ(p.held(), 0u);
    if (began) {
        ASSERT_TRUE(p.lastPauseTime());
        EXPECT_NEAR(*p.lastPauseTime(), 5.8, 1e-9);
    } else {
        // 40 × 0.02 in floating point may fall just short of 0.8: the next frame reports.
        EXPECT_TRUE(p.feed(std::vector<float>(320, 0.0f), 5.8, 16000));
        EXPECT_NEAR(*p.lastPauseTime(), 5.82, 1e-9);
    }
}

TEST(SpeechPauseTracker, AlwaysBelowTheFloorIsQuietThroughout)
{
    SpeechPauseTracker p;
    const auto faint = voiced(150, 2.0, 0.002);
    p.feed(faint, 0, 16000);
    EXPECT_NEAR(p.quietSeconds(), 2.0, 0.021);
    EXPECT_TRUE(p.lastPauseTime());
    p.reset();
    EXPECT_FALSE(p.lastPauseTime());
    EXPECT_EQ(p.held(), 0u);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
