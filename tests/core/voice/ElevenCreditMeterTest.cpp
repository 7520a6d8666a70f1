/*
 * Checks how ElevenCreditMeter turns account readings and spoken characters into credits per
 * character, credits per minute and remaining minutes. Characters add up between readings, and a
 * reading compares the used count with the one that began the stretch. Once enough has passed, the
 * result is blended with the stored one and written to a JSON file, which a new meter loads on
 * construction. Times are plain seconds handed in by the caller, so the order and spacing of the
 * calls decide the outcome.
 */
#include "core/voice/ElevenCreditMeter.hpp"

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::TempDir;

JSON fileOf(const TempDir& dir) { return JSON::parse(test::readText(dir / "elevenlabs-credits.json")); }

TEST(ElevenCreditMeter, WithoutAFileTheDefaultsHold)
{
    ElevenCreditMeter meter(std::nullopt);
    const auto s = meter.snapshot(1000);
    EXPECT_EQ(s.creditsPerCharacter, 1.0);
    EXPECT_FALSE(s.calibrated);
    EXPECT_EQ(s.perLanguageCreditsPerMinute, 800);
    EXPECT_EQ(s.usdPerCredit, 0.00008);
    EXPECT_EQ(s.priceAsOf, "24.11.2026");
    // Values that are not known are left out of the JSON instead of being written as null. The
    // rate source stays in as an empty text, since no language is paid for here.
    const JSON j = s;
    for (const char* absent : {"creditsPerMinute", "usdPerMinute", "measuredMinutes", "minutesLeft", "error"})
        EXPECT_FALSE(j.contains(absent)) << absent;
    EXPECT_EQ(j["rateSource"], "");
}

TEST(ElevenCreditMeter, TheFileIsClampedAndNeedsBothKeys)
{
    struct Case {
        const char* file;
        double cpc;
        std::int64_t chars;
    };
    // The rate is held between 0.1 and 3.0, and a count above 50000 is cut to that. A negative
    // count is kept as it is. If the count is missing or the text is no JSON, both values fall
    // back to 1.0 and 0.
    for (const Case c :
         {Case{R"({"creditsPerCharacter":5,"calibrationCharacters":10})", 3.0, 10},
          Case{R"({"creditsPerCharacter":0.01,"calibrationCharacters":10})", 0.1, 10},
          Case{R"({"creditsPerCharacter":2})", 1.0, 0}, Case{"kaputt", 1.0, 0},
          Case{R"({"creditsPerCharacter":1.5,"calibrationCharacters":-4})", 1.5, -4},
          Case{R"({"creditsPerCharacter":1.5,"calibrationCharacters":9223372036854775807})", 1.5, 50000}}) {
        TempDir dir;
        test::writeText(dir / "elevenlabs-credits.json", c.file);
        ElevenCreditMeter meter(dir / "elevenlabs-credits.json");
        EXPECT_EQ(meter.creditsPerCharacter(), c.cpc) << c.file;
        EXPECT_EQ(meter.snapshot(0).calibrationCharacters, c.chars) << c.file;
    }
}

TEST(ElevenCreditMeter, AFileThatIsNotJSONIsKeptAsideBeforeTheNextCalibrationWrites)
{
    TempDir dir;
    test::writeText(dir / "elevenlabs-credits.json", "{\"creditsPerCharacter\":1.2,");
    ElevenCreditMeter meter(dir / "elevenlabs-credits.json");
    EXPECT_EQ(meter.creditsPerCharacter(), 1.0);
    std::vector<std::filesystem::path> aside;
    // Exactly one entry means the unreadable file was renamed and not copied, and that this
    // happened on construction, before anything was recorded.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_NE(aside[0].filename().string().find("elevenlabs-credits.json.broken"), std::string::npos);
    EXPECT_EQ(test::readText(aside[0]), "{\"creditsPerCharacter\":1.2,");
}

TEST(ElevenCreditMeter, CalibratesOverTheWholeStretchSinceTheFirstReading)
{
    TempDir dir;
    ElevenCreditMeter meter(dir / "elevenlabs-credits.json");
    meter.recordCharacters(0, "de", 0);
    EXPECT_EQ(meter.appCharacters(), 0);
    meter.recordAccount(1000, 10000, 0, "creator", 0);
    meter.recordCharacters(499, "de", 1);
    // 600 credits over 499 characters is one character short of the 500 needed, so nothing is
    // calibrated or written. The stretch still starts at the reading of 1000.
    meter.recordAccount(1600, 10000, 0, "creator", 2);
    EXPECT_EQ(meter.creditsPerCharacter(), 1.0);
    EXPECT_FALSE(std::filesystem::exists(dir / "elevenlabs-credits.json"));
    meter.recordCharacters(1, "de", 3);
    // Now 500 characters stand against 1600 - 1000 = 600 credits, which gives 1.2. Had the
    // previous reading become the new start, the difference would be 0.
    meter.recordAccount(1600, 10000, 0, "creator", 4);
    EXPECT_DOUBLE_EQ(meter.creditsPerCharacter(), 1.2);
    const JSON file = fileOf(dir);
    EXPECT_DOUBLE_EQ(file["creditsPerCharacter"].get<double>(), 1.2);
    EXPECT_EQ(file["calibrationCharacters"], 500);
    EXPECT_FALSE(file.contains("perLanguageCreditsPerMinute"));
}

TEST(ElevenCreditMeter, BlendsWithTheStoredCalibrationUpToFiftyThousand)
{
    struct Case {
        std::int64_t stored;
        double expected;
        std::int64_t chars;
    };
    // A count beyond what the meter writes weighs as the cap, without overflowing the blend.
    for (const Case c : {Case{1500, 1.25, 2000}, Case{49800, (2.0 * 500 + 49800.0) / 50300, 50000},
                         Case{INT64_MAX, (2.0 * 500 + 50000.0) / 50500, 50000}}) {
        TempDir dir;
        test::writeText(dir / "elevenlabs-credits.json",
                        JSON{{"creditsPerCharacter", 1.0}, {"calibrationCharacters", c.stored}}.dump());
        ElevenCreditMeter meter(dir / "elevenlabs-credits.json");
        meter.recordAccount(0, 10000, 0, "", 0);
        meter.recordCharacters(500, "de", 1);
        meter.recordAccount(1000, 10000, 0, "", 2);
        EXPECT_DOUBLE_EQ(meter.creditsPerCharacter(), c.expected);
        EXPECT_EQ(meter.snapshot(2).calibrationCharacters, c.chars);
    }
}

TEST(ElevenCreditMeter, AUsedCountThatFallsStartsANewStretch)
{
    ElevenCreditMeter meter(std::nullopt);
    meter.recordAccount(5000, 10000, 0, "", 0);
    meter.recordCharacters(600, "de", 1);
    // The fall from 5000 to 100 drops the 600 characters recorded so far and makes 100 the new
    // start. The next stretch is then 1000 credits over 500 characters, or 2.0; with the old
    // characters kept it would be about 0.9.
    meter.recordAccount(100, 10000, 0, "", 2); // new billing period
    EXPECT_EQ(meter.creditsPerCharacter(), 1.0);
    meter.recordCharacters(500, "de", 3);
    meter.recordAccount(1100, 10000, 0, "", 4);
    EXPECT_DOUBLE_EQ(meter.creditsPerCharacter(), 2.0);
}

TEST(ElevenCreditMeter, MeasuresThePerLanguageRateFromReadingsTwoMinutesApart)
{
    TempDir dir;
    ElevenCreditMeter meter(dir / "elevenlabs-credits.json");
    meter.setPaidLanguages({"de", "fr"}, 0);
    meter.recordAccount(1000, 100000, 0, "", 0);
    meter.recordAccount(1050, 100000, 0, "", 100); // 100 s: no measured rate yet
    EXPECT_FALSE(meter.snapshot(100).measuredMinutes);
    // 90 credits since the first reading, over 3 minutes and 2 languages: 90 / 3 / 2 = 15. The
    // reading at 100 s did not move the start.
    meter.recordAccount(1090, 100000, 0, "", 180);
    EXPECT_EQ(fileOf(dir)["perLanguageCreditsPerMinute"], 15);
    auto s = meter.snapshot(180);
    EXPECT_EQ(s.rateSource, "measured");
    EXPECT_EQ(s.creditsPerMinute, 30);
    EXPECT_EQ(s.measuredMinutes, 3.0);
    // A later measurement of 25 per language: 0.8 * 15 + 0.2 * 25.
    meter.setPaidLanguages({"de", "fr", "uk"}, 200);
    meter.setPaidLanguages({"de", "fr"}, 200);
    meter.recordAccount(2000, 100000, 0, "", 300);
    meter.recordAccount(2150, 100000, 0, "", 480);
    EXPECT_DOUBLE_EQ(fileOf(dir)["perLanguageCreditsPerMinute"].get<double>(), 17);
}

TEST(ElevenCreditMeter, RatesOfThePaidLanguages)
{
    struct Case {
        const char* what;
        double paidFor;
        std::int64_t chars;
        double rate;
        const char* source;
    };
    // The app's own rate looks back 300 s, not over the whole paid time: 2000 characters at 1.0
    // credit over 5 minutes make 400 per minute. Three characters would make 0.6 per minute, which
    // is too little to replace the estimate of 800.
    for (const Case c : {Case{"new language estimated", 30, 0, 800, "estimate"},
                         Case{"measured by the app over 300 s", 400, 2000, 400, "app"},
                         Case{"too little: the estimate", 400, 3, 800, "estimate"}}) {
        ElevenCreditMeter meter(std::nullopt);
        meter.setPaidLanguages({"de"}, 1000);
        // Recorded 10 s before the snapshot, so the characters fall inside the window.
        if (c.chars) meter.recordCharacters(c.chars, "de", 1000 + c.paidFor - 10);
        const auto s = meter.snapshot(1000 + c.paidFor);
        EXPECT_EQ(s.creditsPerMinute, c.rate) << c.what;
        EXPECT_EQ(s.rateSource, c.source) << c.what;
        EXPECT_EQ(s.paidLanguages, 1) << c.what;
        EXPECT_EQ(s.paidCodes, (std::vector<std::string>{"de"})) << c.what;
    }
}

TEST(ElevenCreditMeter, LeftNeverGoesBelowZeroAndErrorsClearWithTheNextReading)
{
    ElevenCreditMeter meter(std::nullopt);
    meter.recordAccount(9900, 10000, 1767225600, "creator", 50);
    // Characters spoken after a reading are charged against it: 9900 + 500 is beyond the limit of
    // 10000, so left stops at 0 instead of -400.
    meter.recordCharacters(500, "de", 60);
    meter.setPaidLanguages({"de"}, 0);
    auto s = meter.snapshot(70);
    EXPECT_TRUE(s.known);
    EXPECT_EQ(s.left, 0);
    EXPECT_EQ(s.tier, "creator");
    EXPECT_EQ(s.fetchedAt, 50);
    // With an account reading the price per credit comes from the plan and its limit, here 0.0022,
    // instead of the default 0.00008.
    EXPECT_DOUBLE_EQ(s.usdPerCredit, 22.0 / 10000);
    EXPECT_EQ(s.minutesLeft, 0.0);
    meter.recordError("nicht erreichbar");
    EXPECT_EQ(meter.snapshot(70).error, "nicht erreichbar");
    meter.recordAccount(100, 10000, 0, "creator", 80);
    EXPECT_FALSE(meter.snapshot(80).error);
    EXPECT_EQ(VoiceCost::minutesLeft(-5, 10), 0.0);
    // A rate this close to zero gives no estimate at all, where a plain division would claim 10000
    // minutes.
    EXPECT_FALSE(VoiceCost::minutesLeft(100, 0.01));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
