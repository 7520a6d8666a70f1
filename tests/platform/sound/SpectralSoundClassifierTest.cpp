#include "platform/sound/SpectralSoundClassifier.hpp"

#include <cmath>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/SoundFixtures.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

std::vector<SoundGateWindow> classified(const std::string& fixture)
{
    const auto samples = test::soundFixture(fixture);
    EXPECT_GE(samples.size(), 48000u) << fixture;
    auto windows = SpectralSoundClassifier::classify(samples);
    EXPECT_TRUE(windows) << fixture;
    return windows.value_or(std::vector<SoundGateWindow>{});
}

// The committed clips (voices, texts and tunes of the held-out split): what each must be heard as.
TEST(SpectralSoundClassifier, TellsTheCommittedFixturesApart)
{
    for (const auto& w : classified("speech-test-0-145")) {
        EXPECT_TRUE(w.isSpeech()) << w.start << ": " << w.speech << " " << w.singing << " " << w.music;
        EXPECT_LT(w.music, 0.5);
    }
    for (const auto& w : classified("singing-test-0")) {
        EXPECT_TRUE(w.isSinging()) << w.start << ": " << w.speech << " " << w.singing << " " << w.music;
        EXPECT_FALSE(w.isSpeech());
    }
    for (const auto& w : classified("music-test-banddrums-0")) {
        EXPECT_GE(w.music, 0.5) << w.start;
        EXPECT_FALSE(w.isSpeech()) << w.start;
        EXPECT_FALSE(w.isSinging()) << w.start;
    }
    for (const auto& w : classified("room-test-0")) EXPECT_FALSE(w.isActive()) << w.start;
    // A congregation over the band: heard as music, and as singing at least half of the time.
    const auto overBand = classified("singingmusic-test-0");
    ASSERT_FALSE(overBand.empty());
    int singing = 0;
    for (const auto& w : overBand) {
        EXPECT_GE(w.music, 0.5) << w.start;
        EXPECT_FALSE(w.isSpeech()) << w.start;
        singing += w.isSinging();
    }
    EXPECT_GE(2 * singing, static_cast<int>(overBand.size()));
}

TEST(SpectralSoundClassifier, SilenceIsNoneOfTheThree)
{
    const std::vector<float> silence(48000, 0.0f);
    const auto windows = SpectralSoundClassifier::classify(silence);
    ASSERT_TRUE(windows);
    ASSERT_EQ(windows->size(), 1u) << "the second window needs 22 ms past its end";
    EXPECT_EQ(windows->at(0), (SoundGateWindow{0, 0, 0, 0}));
}

TEST(SpectralSoundClassifier, ConfidencesStayBetweenZeroAndOne)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-1, 1);
    std::vector<float> loud(24000 * 4 + 400);
    for (auto& v : loud) v = noise(random);
    for (std::size_t i = 0; i < 24000; ++i) loud[i] = i % 2 ? 1.0f : -1.0f; // the loudest square wave
    const auto windows = SpectralSoundClassifier::classify(loud);
    ASSERT_TRUE(windows);
    ASSERT_EQ(windows->size(), 4u);
    for (const auto& w : *windows)
        for (double c : {w.speech, w.singing, w.music}) {
            EXPECT_GE(c, 0.0);
            EXPECT_LE(c, 1.0);
            EXPECT_FALSE(std::isnan(c));
        }
}

TEST(SpectralSoundClassifier, LiveWindowsCountFromTheBaseWhateverTheChunks)
{
    const auto samples = test::soundFixture("speech-test-0-145");
    const auto whole = SpectralSoundClassifier::classify(samples);
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->size(), 2u);
    for (std::size_t chunk : {1ul, 160ul, 320ul, 4097ul, samples.size()}) {
        SCOPED_TRACE(chunk);
        std::vector<SoundGateWindow> windows;
        SpectralSoundClassifier classifier([&](const SoundGateWindow& w) { windows.push_back(w); });
        EXPECT_FALSE(classifier.failed());
        classifier.feed(samples); // before the first reset: dropped
        classifier.reset(100);
        EXPECT_FALSE(classifier.failed());
        for (std::size_t at = 0; at < samples.size(); at += chunk)
            classifier.feed(std::span<const float>(samples).subspan(at, std::min(chunk, samples.size() - at)));
        ASSERT_EQ(windows.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_DOUBLE_EQ(windows[i].start, 100 + 1.5 * static_cast<double>(i));
            EXPECT_DOUBLE_EQ(windows[i].speech, whole->at(i).speech);
            EXPECT_DOUBLE_EQ(windows[i].singing, whole->at(i).singing);
            EXPECT_DOUBLE_EQ(windows[i].music, whole->at(i).music);
        }
    }
}

TEST(SpectralSoundClassifier, ResetForgetsWhatWasFedAndStopDropsTheRest)
{
    const auto samples = test::soundFixture("singing-test-0");
    std::vector<SoundGateWindow> windows;
    SpectralSoundClassifier classifier([&](const SoundGateWindow& w) { windows.push_back(w); });
    classifier.reset(0);
    classifier.feed(std::span<const float>(samples).subspan(0, 20000));
    classifier.reset(50);
    classifier.feed(samples);
    ASSERT_EQ(windows.size(), 2u) << "the 20000 samples before the reset are gone";
    EXPECT_EQ(windows[0].start, 50);
    auto expected = SpectralSoundClassifier::classify(samples)->at(0);
    expected.start = 50;
    EXPECT_EQ(windows[0], expected);
    classifier.stop();
    classifier.feed(samples);
    EXPECT_EQ(windows.size(), 2u);
}

TEST(SpectralSoundClassifier, FeedsFromAnotherThread)
{
    const auto samples = test::soundFixture("music-test-banddrums-0");
    std::vector<SoundGateWindow> windows;
    SpectralSoundClassifier classifier([&](const SoundGateWindow& w) { windows.push_back(w); });
    classifier.reset(7);
    std::thread([&] {
        for (std::size_t at = 0; at + 320 <= samples.size(); at += 320)
            classifier.feed(std::span<const float>(samples).subspan(at, 320));
    }).join();
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[1].start, 8.5);
}

TEST(SpectralSoundClassifier, FeaturesHaveTheirNames)
{
    EXPECT_EQ(SpectralSoundClassifier::featureNames.size(), SpectralSoundClassifier::featureCount);
    EXPECT_STREQ(SpectralSoundClassifier::featureNames[SpectralSoundClassifier::levelFeature], "level");
    const auto features = SpectralSoundClassifier::features(test::soundFixture("speech-test-0-145"));
    ASSERT_EQ(features.size(), 2u);
    // Speech: a clear 4 Hz rhythm, many voiced frames, and quiet frames between syllables.
    EXPECT_GT(features[0][0], 0.2);
    EXPECT_GT(features[0][4], 0.5);
    EXPECT_GT(features[0][8], 0.1);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
