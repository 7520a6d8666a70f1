#include "platform/system/ThreadBudget.hpp"

#include <gtest/gtest.h>

#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

struct ShareCase {
    int cores;
    bool whisper;
    bool translator;
    int whisperThreads;
    int translatorThreads;
};

TEST(ThreadBudget, SharesTheCoresBetweenWhoRuns)
{
    const ShareCase cases[] = {
        // Alone: Whisper leaves one core, the translator takes up to four.
        {4, true, false, 3, 4},
        {4, false, true, 3, 4},
        {15, true, false, 14, 4},
        {2, false, true, 1, 2},
        // Together on four cores: Whisper keeps three, never the seven that starved each other.
        {4, true, true, 3, 1},
        {3, true, true, 2, 1},
        {2, true, true, 1, 1},
        // From five cores one stays for the program; the translator grows once Whisper has three.
        {5, true, true, 3, 1},
        {6, true, true, 3, 2},
        {8, true, true, 4, 3},
        {10, true, true, 5, 4},
        {15, true, true, 10, 4},
        // A single core still runs both, one thread each.
        {1, true, true, 1, 1},
        {0, true, false, 1, 1},
    };
    for (const auto& c : cases) {
        const auto shares = ThreadBudget::share(c.cores, c.whisper, c.translator);
        SCOPED_TRACE(testing::Message() << c.cores << " cores, whisper " << c.whisper << ", translator "
                                        << c.translator);
        EXPECT_EQ(shares.whisper, c.whisperThreads);
        EXPECT_EQ(shares.translator, c.translatorThreads);
    }
}

TEST(ThreadBudget, TogetherNeverMoreThanTheCores)
{
    for (int cores = 2; cores <= 64; ++cores) {
        const auto shares = ThreadBudget::share(cores, true, true);
        EXPECT_LE(shares.whisper + shares.translator, cores) << cores;
        EXPECT_GE(shares.whisper, 1);
        EXPECT_GE(shares.translator, 1);
        EXPECT_LE(shares.translator, ThreadBudget::translatorMost);
    }
}

TEST(ThreadBudget, TheTranslatorsShareFollowsARunningWhisper)
{
    // The test build sets the translator's threads outright (CI's two cores run four tests).
    const test::ScopedEnvironmentVariable translator("KELVANELIVE_TRANSLATION_THREADS", std::nullopt);
    const test::ScopedEnvironmentVariable whisper("KELVANELIVE_WHISPER_THREADS", std::nullopt);
    const int cores = ThreadBudget::usableCores();
    ASSERT_GE(cores, 1);
    const int alone = ThreadBudget::translatorThreads();
    EXPECT_EQ(alone, ThreadBudget::share(cores, false, true).translator);
    {
        ThreadBudget::WhisperRunning whisper;
        EXPECT_TRUE(ThreadBudget::whisperRunning());
        EXPECT_EQ(ThreadBudget::translatorThreads(), ThreadBudget::share(cores, true, true).translator);
    }
    EXPECT_FALSE(ThreadBudget::whisperRunning());
    EXPECT_EQ(ThreadBudget::translatorThreads(), alone);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
