/*
 * Exercises the log that keeps recent cues and adds up calls, costs and latencies. Cues live in a
 * bounded list that is read back oldest first, by limit and time. Lookahead and cue director calls
 * are counted apart, each with its own sums, errors and average. Clearing resets these but leaves
 * the reasoning feed alone.
 */
#include "core/cues/CueLog.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Only id and time differ between the cues, as the log selects by order and time.
Cue cueAt(std::int64_t id, double t)
{
    return Cue(id, Cue::Kind::verse, Cue::Level::sure, {}, "", 0, Cue::Source::passage, t);
}

std::vector<std::int64_t> ids(const std::vector<Cue>& cues)
{
    std::vector<std::int64_t> out;
    for (const auto& c : cues) out.push_back(c.id);
    return out;
}

TEST(CueLogTest, KeepsTheNewestTwoHundred)
{
    CueLog log;
    for (int i = 1; i <= 205; ++i) log.record(cueAt(i, 100 + i));
    const auto all = log.recent(500);
    // Asking for more than is kept returns what there is. Of 205 cues the five oldest have gone,
    // so the list starts at 6.
    ASSERT_EQ(all.size(), 200u);
    EXPECT_EQ(all.front().id, 6);
    EXPECT_EQ(all.back().id, 205);
    EXPECT_EQ(log.size(), 200u);
}

// A query and the ids it must return; without a value in after, the time does not filter.
struct RecentCase {
    std::int64_t limit;
    std::optional<double> after;
    std::vector<std::int64_t> expected;
};

TEST(CueLogTest, RecentTakesTheLastOfTheLaterCuesOldestFirst)
{
    CueLog log;
    for (int i = 1; i <= 6; ++i) log.record(cueAt(i, 10.0 * i));
    const std::vector<RecentCase> cases{
        {3, std::nullopt, {4, 5, 6}},
        {3, 20.0, {4, 5, 6}},
        {10, 40.0, {5, 6}},
        // Strictly later: the cue at 40 is not taken.
        {10, 39.999, {4, 5, 6}},
        {2, 0.0, {5, 6}},
        {0, std::nullopt, {}},
        {-1, std::nullopt, {}},
        {10, 60.0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << " after " << c.after.value_or(-1));
        // The time filter comes first, then the limit takes from the end: after 20 there are cues
        // 3 to 6, and a limit of 3 leaves 4, 5 and 6. A limit of zero or below gives nothing.
        const auto got = log.recent(c.limit, c.after);
        EXPECT_EQ(ids(got), c.expected);
        for (const auto& cue : got) {
            if (c.after) {
                EXPECT_GT(cue.t, *c.after);
            }
        }
    }
}

TEST(CueLogTest, LatencyAverageIsCutToWholeMilliseconds)
{
    CueLog log;
    EXPECT_EQ(log.avgLatencyMs(), std::nullopt);
    // A call without a latency counts and costs, but stays out of the average, which has no value
    // until a first latency arrives.
    log.noteCall(0.001, std::nullopt);
    EXPECT_EQ(log.avgLatencyMs(), std::nullopt);
    log.noteCall(0.002, 0.25);
    log.noteCall(std::nullopt, 0.5);
    // (0.25 + 0.5) / 2 = 0.375 s: three calls were made, but only two are in the divisor.
    EXPECT_EQ(log.avgLatencyMs(), 375);
    EXPECT_EQ(log.calls(), 3);
    EXPECT_DOUBLE_EQ(log.usd(), 0.003);
    log.noteCall(0, 0.0015);
    // (0.25 + 0.5 + 0.0015) / 3 = 0.2505 s: cut, not rounded.
    EXPECT_EQ(log.avgLatencyMs(), 250);

    EXPECT_EQ(log.cueDirectorAvgLatencyMs(), std::nullopt);
    log.noteCueDirectorCall(0.05, 1.2345, true);
    log.noteCueDirectorCall(std::nullopt, std::nullopt, false);
    log.noteCueDirectorError();
    EXPECT_EQ(log.cueDirectorCalls(), 2);
    EXPECT_EQ(log.cueDirectorTruncated(), 1);
    EXPECT_EQ(log.cueDirectorErrors(), 1);
    EXPECT_DOUBLE_EQ(log.cueDirectorUSD(), 0.05);
    // 1.2345 s is cut to 1234 ms; the second call brought no latency and does not halve it.
    EXPECT_EQ(log.cueDirectorAvgLatencyMs(), 1234);
}

TEST(CueLogTest, ACostOrLatencyThatIsNoNumberCountsTheCallOnly)
{
    // A client's clock or price that went wrong once must not poison the sums for the rest of
    // the service.
    CueLog log;
    log.noteCall(0.01, 0.2);
    log.noteCall(std::nan(""), std::numeric_limits<double>::infinity());
    log.noteCueDirectorCall(std::numeric_limits<double>::infinity(), std::nan(""), false);
    EXPECT_EQ(log.calls(), 2);
    EXPECT_DOUBLE_EQ(log.usd(), 0.01);
    // The infinite latency is left out of both sum and divisor; dividing by two calls would give
    // 100.
    EXPECT_EQ(log.avgLatencyMs(), 200);
    EXPECT_EQ(log.cueDirectorCalls(), 1);
    EXPECT_EQ(log.cueDirectorUSD(), 0);
    // One call is counted, yet none had a usable latency, so there is still no average rather than
    // 0.
    EXPECT_EQ(log.cueDirectorAvgLatencyMs(), std::nullopt);
}

TEST(CueLogTest, ClearEmptiesCuesAndStatisticsButKeepsTheFeed)
{
    CueLog log;
    log.record(cueAt(1, 1));
    log.noteCall(1, 1);
    log.noteError();
    log.noteCueDirectorCall(1, 1, true);
    log.noteCueDirectorError();
    // The feed is filled before clearing, so the count of 1 at the end shows that the entry
    // survived.
    log.reasoning()->add(ReasoningEntry(1, ReasoningEntry::Kind::cue));
    log.clear();
    EXPECT_TRUE(log.recent(10).empty());
    EXPECT_EQ(log.calls(), 0);
    EXPECT_EQ(log.errors(), 0);
    EXPECT_EQ(log.usd(), 0);
    EXPECT_EQ(log.avgLatencyMs(), std::nullopt);
    EXPECT_EQ(log.cueDirectorCalls(), 0);
    EXPECT_EQ(log.cueDirectorErrors(), 0);
    EXPECT_EQ(log.cueDirectorTruncated(), 0);
    EXPECT_EQ(log.cueDirectorUSD(), 0);
    EXPECT_EQ(log.reasoning()->count(), 1);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
