#include "server/LoginThrottle.hpp"

#include <string>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// One attempt that fails or succeeds right after its turn.
double attempt(LoginThrottle& t, const std::string& peer, double& now, bool success = false)
{
    const auto wait = t.admit(peer, now);
    EXPECT_TRUE(wait);
    now += wait.value_or(0);
    t.finished(peer, now, success);
    return wait.value_or(-1);
}

TEST(LoginThrottle, SlowsAnAddressAfterFiveFailuresDoublingToThirtySeconds)
{
    LoginThrottle t;
    double now = 1000;
    std::vector<double> waits;
    for (int i = 0; i < 12; ++i) waits.push_back(attempt(t, "10.0.0.5", now));
    EXPECT_EQ(waits, (std::vector<double>{0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 30, 30}));
    // Another address is not slowed at all.
    double other = now;
    EXPECT_EQ(attempt(t, "10.0.0.6", other), 0);
    // A success forgets the failures.
    attempt(t, "10.0.0.5", now, true);
    EXPECT_EQ(attempt(t, "10.0.0.5", now), 0);
}

TEST(LoginThrottle, FailuresAgeOutAfterTenMinutes)
{
    LoginThrottle t;
    double now = 0;
    for (int i = 0; i < 5; ++i) attempt(t, "p", now);
    now += 599;
    EXPECT_EQ(*t.admit("p", now), 1);
    t.finished("p", now + 1, false);
    now += 2;
    // The first five are older than the window now; only the sixth counts.
    EXPECT_EQ(*t.admit("p", now), 0);
    t.finished("p", now, true);
    EXPECT_EQ(t.trackedPeers(), 0u);
}

TEST(LoginThrottle, ParallelGuessesQueueAndAnOverfullQueueIsRefused)
{
    LoginThrottle t;
    double now = 0;
    attempt(t, "p", now);
    // One failure known: attempts already in flight count as failures too.
    std::vector<double> waits;
    for (int i = 0; i < 8; ++i) waits.push_back(t.admit("p", now).value_or(-1));
    EXPECT_EQ(waits, (std::vector<double>{0, 0, 0, 0, 1, 3, 7, 15}));
    EXPECT_EQ(t.admit("p", now), std::nullopt);
    for (int i = 0; i < 8; ++i) t.finished("p", now, false);

    // Parallel correct logins of an address that never failed are not held up.
    LoginThrottle fresh;
    for (int i = 0; i < 50; ++i) EXPECT_EQ(fresh.admit("q", 0), 0.0);
}

TEST(LoginThrottle, AnAttemptPastAFullQueueTakesNoTurnAndASuccessForgetsTheFailures)
{
    LoginThrottle t;
    double now = 0;
    for (int i = 0; i < 5; ++i) attempt(t, "p", now);
    for (std::size_t i = 0; i < LoginThrottle::maxWaiting; ++i) ASSERT_TRUE(t.admit("p", now));
    ASSERT_EQ(t.admit("p", now), std::nullopt);
    // A wrong one counts as a failure; the queue stays as full as it was.
    EXPECT_EQ(t.unqueued("p", now, false), 6u);
    EXPECT_EQ(t.admit("p", now), std::nullopt);
    EXPECT_EQ(t.unqueued("p", now, true), 0u);
    // The waiting attempts still hold their turns and end one by one.
    for (std::size_t i = 0; i < LoginThrottle::maxWaiting; ++i) t.finished("p", now, false);
    EXPECT_EQ(t.trackedPeers(), 1u);
}

// Guesses from a thousand addresses and more make the throttle forget only addresses whose
// failures are past: those of an address still within its window keep slowing it.
TEST(LoginThrottle, ManyAddressesNeverEraseTheFailuresOfAnother)
{
    LoginThrottle t;
    double now = 0;
    for (int i = 0; i < 5; ++i) attempt(t, "p", now);
    const auto other = [](int i) { return "10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256); };
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(t.admit(other(i), now), 0.0);
        t.finished(other(i), now, false);
    }
    EXPECT_EQ(t.trackedPeers(), 2001u);
    EXPECT_EQ(t.admit("p", now), 1.0);
    t.finished("p", now + 1, false);
    // Once every failure is older than the window, a new address makes room.
    now += LoginThrottle::window + 2;
    EXPECT_EQ(t.admit("new", now), 0.0);
    EXPECT_EQ(t.trackedPeers(), 1u);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
