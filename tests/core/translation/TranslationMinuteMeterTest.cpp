/*
 * Checks a meter that derives a price per minute from cost readings and session times. A session
 * runs from start to end with pauses taken out, and its cost is the difference between two
 * readings of a running total. Finished sessions are added to saved totals, which a meter given a
 * path also keeps in a JSON file. Times are passed in as seconds, so the tests never wait.
 */
#include "core/translation/TranslationMinuteMeter.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::TempDir;
using Rate = TranslationMinuteMeter::Rate;

constexpr double ten = 1'700'000'000; // "10:00:00"
constexpr double minute = 60;

// The assertion leaves just this helper when there is no rate, which keeps the empty optional from
// being dereferenced; the calling test goes on.
void expectRate(std::optional<Rate> got, double usd, double minutes)
{
    ASSERT_TRUE(got);
    EXPECT_NEAR(got->usd, usd, 1e-12);
    EXPECT_NEAR(got->minutes, minutes, 1e-12);
}

TEST(TranslationMinuteMeterTest, SessionWithPauseIsCountedAndStored)
{
    TempDir dir;
    TranslationMinuteMeter meter(dir / "claude-minutes.json");
    meter.sessionStarted(1.00, ten);
    meter.paused(ten + 20 * minute);
    meter.resumed(ten + 30 * minute);
    meter.sessionEnded(1.60, ten + 40 * minute);
    // 20 minutes before the pause and 10 after it make 1800 seconds. The cost is 1.60 - 1.00 =
    // 0.60, hence 0.02 per minute.
    EXPECT_NEAR(meter.saved().seconds, 1800, 1e-9);
    EXPECT_NEAR(meter.saved().usd, 0.60, 1e-12);
    EXPECT_EQ(meter.saved().sessions, 1);
    // No session is open any more, so the reading of 5.0 has no influence on the rate.
    expectRate(meter.usdPerMinute(5.0, ten + 50 * minute), 0.02, 30);

    TranslationMinuteMeter again(dir / "claude-minutes.json");
    EXPECT_EQ(again.saved(), meter.saved());
}

TEST(TranslationMinuteMeterTest, ShortSessionsAndStrayCallsChangeNothing)
{
    TempDir dir;
    TranslationMinuteMeter meter(dir / "claude-minutes.json");
    // Without an open session these three calls must be ignored. The session that follows lasts 29
    // seconds, too short to count, so no file is written either.
    meter.sessionEnded(1, ten);
    meter.paused(ten);
    meter.resumed(ten);
    meter.sessionStarted(0, ten);
    meter.sessionEnded(1, ten + 29);
    EXPECT_EQ(meter.saved(), TranslationMinuteMeter::Saved{});
    EXPECT_FALSE(std::filesystem::exists(dir / "claude-minutes.json"));
}

TEST(TranslationMinuteMeterTest, OpenSessionCountsInTheRate)
{
    TranslationMinuteMeter meter;
    meter.sessionStarted(0.40, ten);
    // The open session alone gives 0.10 over 5 minutes. There is no rate after 59 seconds, nor
    // while the cost has not risen.
    expectRate(meter.usdPerMinute(0.50, ten + 5 * minute), 0.02, 5);
    EXPECT_FALSE(meter.usdPerMinute(0.50, ten + 59));
    EXPECT_FALSE(meter.usdPerMinute(0.40, ten + 5 * minute));
    // A resume while running keeps the earlier start of the stretch.
    meter.resumed(ten + 4 * minute);
    // Had the stretch restarted at minute 4, only one minute would count and the rate would be
    // 0.10.
    expectRate(meter.usdPerMinute(0.50, ten + 5 * minute), 0.02, 5);
}

TEST(TranslationMinuteMeterTest, RestartDropsTheOpenSessionAndLowerReadingsCountZero)
{
    TranslationMinuteMeter meter;
    meter.sessionStarted(0, ten);
    // The second start discards the first ten minutes. The reading then falls from 5 to 2, which
    // counts as zero cost, while the 600 seconds and the session still count.
    meter.sessionStarted(5, ten + 10 * minute);
    meter.sessionEnded(2, ten + 20 * minute);
    EXPECT_EQ(meter.saved(), (TranslationMinuteMeter::Saved{600, 0, 1}));
}

TEST(TranslationMinuteMeterTest, BrokenFileStartsAtZeroAndIsKeptAside)
{
    TempDir dir;
    // The missing session count is enough to make the file unreadable for the meter.
    test::writeText(dir / "claude-minutes.json", R"({"seconds":10,"usd":1})");
    TranslationMinuteMeter meter(dir / "claude-minutes.json");
    EXPECT_EQ(meter.saved(), TranslationMinuteMeter::Saved{});
    meter.sessionStarted(0, ten);
    meter.sessionEnded(1, ten + 60);
    int aside = 0;
    // The name set aside carries a further suffix, so it is found by its prefix; its content must
    // be unchanged.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("claude-minutes.json.unlesbar-", 0) == 0) {
            ++aside;
            EXPECT_EQ(test::readText(e.path()), R"({"seconds":10,"usd":1})");
        }
    EXPECT_EQ(aside, 1);
    // Compared as parsed values, so key order and spacing in the file do not matter.
    EXPECT_EQ(json::parse(test::readText(dir / "claude-minutes.json")),
              json::parse(R"({"seconds":60.0,"usd":1.0,"sessions":1})"));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
