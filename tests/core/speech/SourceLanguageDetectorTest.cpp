#include "core/speech/SourceLanguageDetector.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

const SourceLanguage de = SourceLanguage::de();
const SourceLanguage en = SourceLanguage::en();

TEST(SourceLanguageDetectorTest, ScoresTexts)
{
    struct Case {
        std::string text;
        double score;
    };
    const Case cases[] = {
        {"", 0},
        {"Hallo", 0},
        {".,!", 0},
        {"the church", 0.5},
        {"und die Kirche", -0.5},
        {"Wir glauben an Gott", -0.6},
        {"I don\u2019t know", 3.5 / 5.5},
        {"I don't know", 3.5 / 5.5},
        {"GOTT", -1.0 / 3.0},            // lower-cased first
        {"für", -2.0 / 4.0},             // list word and special letter
        {"fu\u0308r", -2.0 / 4.0},       // the same, decomposed
        {"Heiligung", -0.5 / 2.5},       // German ending
        {"Menschen", -1.0 / 3.0},        // "sch" and the ending "chen"
        {"praying thinking", 1.5 / 3.5}, // "ing" twice, "th" once
        {"whatever", 0.5 / 2.5},         // "wh" 0.5
        {"the", 1.0 / 3.0},              // under 4 characters: no "th" point
        {"Jesus-Christus 3", 0},
        {"they're", 1.0 / 3.0}, // "th" and the apostrophe; no list word
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NEAR(SourceLanguageDetector::score(c.text), c.score, 1e-12);
    }
}

TEST(SourceLanguageDetectorTest, SplitsWords)
{
    using Words = std::vector<std::string>;
    EXPECT_EQ(SourceLanguageDetector::words("I don\u2019t know."), (Words{"i", "don't", "know"}));
    EXPECT_EQ(SourceLanguageDetector::words("Jesus-Christus, 3 Mal"), (Words{"jesus", "christus", "mal"}));
    EXPECT_EQ(SourceLanguageDetector::words("GRU\u0308SSE"), (Words{"grüsse"}));
}

TEST(SourceLanguageDetectorTest, LanguageForScoreHasAStrictDeadBand)
{
    EXPECT_EQ(SourceLanguageDetector::language(0.4, 0.4), std::nullopt);
    EXPECT_EQ(SourceLanguageDetector::language(-0.4, 0.4), std::nullopt);
    EXPECT_EQ(SourceLanguageDetector::language(0.41, 0.4), en);
    EXPECT_EQ(SourceLanguageDetector::language(-0.41, 0.4), de);
    EXPECT_EQ(SourceLanguageDetector::classify("the church", 0.4), en);
    EXPECT_EQ(SourceLanguageDetector::classify("Hallo", 0.4), std::nullopt);
}

TEST(SourceLanguageDetectorTest, SwitchesAfterConsecutiveEvidence)
{
    struct Case {
        const char* name;
        std::vector<double> scores;
        std::vector<bool> switchedAt; // observe returned "en"
        int streakAfter;
    };
    const Case cases[] = {
        {"two in a row", {0.5, 0.5}, {false, true}, 0},
        {"dead band keeps the streak", {0.5, 0.1, 0.5}, {false, false, true}, 0},
        {"agreement resets the streak", {0.5, -0.5, 0.5}, {false, false, false}, 1},
        {"exactly at the threshold is no evidence", {0.4, 0.4, 0.5}, {false, false, false}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SourceLanguageDetector d(de, true, 0.4, 2);
        for (std::size_t i = 0; i < c.scores.size(); ++i) {
            auto result = d.observe(c.scores[i]);
            EXPECT_EQ(result.has_value(), c.switchedAt[i]) << "score " << i;
            if (result) {
                EXPECT_EQ(*result, en);
            }
            EXPECT_EQ(d.lastScore, c.scores[i]);
        }
        EXPECT_EQ(d.streak, c.streakAfter);
    }
}

TEST(SourceLanguageDetectorTest, SwitchAfterIsAtLeastOne)
{
    for (int given : {0, -3}) {
        SourceLanguageDetector d(de, true, 0.4, given);
        EXPECT_EQ(d.switchAfter, 1);
        EXPECT_EQ(d.observe(0.9), en);
        EXPECT_EQ(d.current, en);
    }
}

TEST(SourceLanguageDetectorTest, NoSwitchWhileAutoIsOffOrLocked)
{
    SourceLanguageDetector off(de, false);
    EXPECT_EQ(off.observe(0.9), std::nullopt);
    EXPECT_EQ(off.observe(0.9), std::nullopt);
    EXPECT_EQ(off.streak, 0);
    EXPECT_EQ(off.lastScore, 0.9);
    EXPECT_EQ(off.current, de);

    SourceLanguageDetector locked(de, true);
    locked.setLock(de);
    EXPECT_EQ(locked.observe(0.9), std::nullopt);
    EXPECT_EQ(locked.observe(0.9), std::nullopt);
    EXPECT_EQ(locked.streak, 0);
    EXPECT_EQ(locked.current, de);
}

TEST(SourceLanguageDetectorTest, LockAndSet)
{
    SourceLanguageDetector d(de, true);
    d.observe(0.9);
    EXPECT_EQ(d.streak, 1);
    EXPECT_EQ(d.setLock(en), en);
    EXPECT_EQ(d.current, en);
    EXPECT_EQ(d.streak, 0);
    EXPECT_EQ(d.setLock(de), de);
    EXPECT_EQ(d.setLock(de), std::nullopt); // already current
    EXPECT_EQ(d.setLock(std::nullopt), std::nullopt);
    EXPECT_EQ(d.lock, std::nullopt);
    EXPECT_EQ(d.current, de);

    d.observe(0.9);
    EXPECT_EQ(d.set(de), std::nullopt);
    EXPECT_EQ(d.streak, 0);
    EXPECT_EQ(d.set(en), en);
    EXPECT_EQ(d.current, en);
    EXPECT_TRUE(d.autoSwitch);
}

TEST(SourceLanguageDetectorTest, ObservesTexts)
{
    SourceLanguageDetector d(de, true, SourceLanguageDetector::defaultThreshold,
                             SourceLanguageDetector::defaultSwitchAfter);
    EXPECT_EQ(d.observe(std::string_view("the church")), std::nullopt);
    EXPECT_EQ(d.observe(std::string_view("I don't know what you think")), en);
    EXPECT_EQ(d.observe(std::string_view("Wir glauben an Gott")), std::nullopt);
    EXPECT_EQ(d.streak, 1);
    EXPECT_EQ(SourceLanguageDetector(d), d);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
