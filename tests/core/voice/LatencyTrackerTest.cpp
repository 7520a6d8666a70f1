/*
 * Feeds a latency tracker sentences with made-up timestamps and checks the figures it reports.
 * Delays count from the end of speech, which the helper fixes at 100, so a delay passed in is the
 * latency expected back. The tracker keeps one entry per sentence number within a limited window,
 * and the report derives mean, median and count from the entries still held.
 */
#include "core/voice/LatencyTracker.hpp"

#include <gtest/gtest.h>

#include "core/records/Sentence.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// A sentence whose speech ended at 100 and whose stages followed after the given delays.
Sentence stamped(std::int64_t seq, double recognized, std::map<std::string, double> firstAudio = {})
{
    Sentence s(seq, SourceLanguage::de(), "Satz");
    s.timestamps.speechEnd = 100;
    s.timestamps.recognized = 100 + recognized;
    for (const auto& [code, delay] : firstAudio) s.timestamps.firstAudio[code] = 100 + delay;
    return s;
}

TEST(LatencyTracker, SentenceWithoutSpeechEndChangesNothing)
{
    LatencyTracker tracker;
    Sentence s = stamped(1, 1, {{"en", 3}});
    // The end of speech is the zero point for the other stages. Without it no delay can be worked
    // out, so the stamps that remain are not counted either.
    s.timestamps.speechEnd.reset();
    s.timestamps.translated["en"] = 102;
    tracker.record(s);
    EXPECT_EQ(tracker.report(), LatencyReport{});
}

TEST(LatencyTracker, WindowKeepsTheNewestAndRefreshesInPlace)
{
    LatencyTracker tracker(20);
    // 21 sentences for a window of 20 push out sentence 1. Delays 2 to 21 remain, with a sum of
    // 230 and a mean of 11.5.
    for (int seq = 1; seq <= 21; ++seq) tracker.record(stamped(seq, seq));
    auto report = tracker.report();
    ASSERT_TRUE(report.recognized);
    EXPECT_EQ(report.recognized->count, 20);
    EXPECT_DOUBLE_EQ(report.recognized->mean, (2 + 21) / 2.0);

    tracker.record(stamped(5, 45)); // refreshes sentence 5 only
    report = tracker.report();
    EXPECT_EQ(report.recognized->count, 20);
    // The sum goes from 230 to 270 while the count stays 20, giving 13.5.
    EXPECT_DOUBLE_EQ(report.recognized->mean, (230 - 5 + 45) / 20.0);

    // Sentence 1 left the window earlier, so its number is no longer known and it counts as new.
    // The sum becomes 269.
    tracker.record(stamped(1, 1)); // appended anew, drops sentence 2
    report = tracker.report();
    EXPECT_EQ(report.recognized->count, 20);
    EXPECT_DOUBLE_EQ(report.recognized->mean, (230 - 5 + 45 - 2 + 1) / 20.0);
}

TEST(LatencyTracker, RecordingAgainAddsNewLanguagesWithoutCountingTwice)
{
    LatencyTracker tracker;
    tracker.record(stamped(1, 1, {{"en", 3}}));
    // The same sentence with one language more, as happens when audio in another language follows
    // later. The entry is replaced, so "en" still counts once.
    tracker.record(stamped(1, 1, {{"en", 3}, {"fr", 4}}));
    auto report = tracker.report();
    EXPECT_EQ(report.recognized->count, 1);
    EXPECT_EQ(report.languages.at("en").firstAudio->count, 1);
    EXPECT_EQ(report.languages.at("fr").firstAudio->count, 1);
    EXPECT_DOUBLE_EQ(*tracker.audioLatency("fr"), 4);
    EXPECT_FALSE(tracker.textLatency("fr")) << "no translation samples is absent, not zero";
    EXPECT_FALSE(report.textLatency("fr"));
    EXPECT_DOUBLE_EQ(*report.audioLatency("fr"), 4);
}

TEST(LatencyTracker, MeanAndMedian)
{
    struct Case {
        std::vector<double> values;
        double mean;
        double median;
    };
    // With an even count the median lies between the middle two, (2 + 3) / 2 = 2.5. The second
    // case is unsorted on purpose: the middle entry as recorded is 1, the median is 2.
    for (const auto& c : {Case{{1, 2, 3, 10}, 4, 2.5}, Case{{3, 1, 2}, 2, 2}}) {
        LatencyTracker tracker;
        std::int64_t seq = 0;
        for (double v : c.values) tracker.record(stamped(++seq, v));
        auto stat = tracker.report().recognized;
        ASSERT_TRUE(stat);
        EXPECT_DOUBLE_EQ(stat->mean, c.mean);
        EXPECT_DOUBLE_EQ(stat->median, c.median);
        EXPECT_EQ(stat->count, static_cast<std::int64_t>(c.values.size()));
    }
}

TEST(LatencyTracker, WindowZeroKeepsOneAndResetEmpties)
{
    LatencyTracker tracker(0);
    // A window of zero is raised to one, so the newest sentence is always kept.
    EXPECT_EQ(tracker.window(), 1);
    tracker.record(stamped(1, 1));
    tracker.record(stamped(2, 5));
    EXPECT_EQ(tracker.report().recognized->count, 1);
    EXPECT_DOUBLE_EQ(tracker.report().recognized->mean, 5);
    tracker.reset();
    EXPECT_EQ(tracker.report(), LatencyReport{});
    // Reset drops the entries but not the window size.
    EXPECT_EQ(tracker.window(), 1);
}

TEST(LatencyTracker, JSONForms)
{
    // Figures without samples are left out of the JSON, while the languages object is written even
    // when empty.
    EXPECT_EQ(JSON(LatencyReport{}), JSON::parse(R"({"languages":{}})"));
    LanguageLatency only;
    only.firstAudio = LatencyStat{1.5, 1.0, 2};
    EXPECT_EQ(JSON(only), JSON::parse(R"({"firstAudio":{"mean":1.5,"median":1.0,"count":2}})"));
    LatencyReport report;
    report.recognized = LatencyStat{0.5, 0.5, 1};
    report.languages["en"] = only;
    EXPECT_EQ(JSON(report).get<LatencyReport>(), report);
    EXPECT_THROW(JSON::parse(R"({"recognized":{"mean":1}})").get<LatencyReport>(), std::exception);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
