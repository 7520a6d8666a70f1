#include "core/voice/OriginalFeed.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

AudioChunk chunk(std::size_t n, double rate, std::int16_t value = 16384)
{
    AudioChunk c;
    c.samples.assign(n, value);
    c.sampleRate = rate;
    c.time = 99; // never used
    return c;
}

TEST(OriginalFeed, WaitsForItsCushionThenReleasesWhatIsDueAtMostATenthAtOnce)
{
    OriginalFeed feed;
    feed.add(chunk(5759, 48000));
    EXPECT_FALSE(feed.release(10.0));
    EXPECT_FALSE(feed.primed());
    feed.add(chunk(20000, 48000));
    // The call that finds enough primes the feed and releases nothing yet.
    EXPECT_FALSE(feed.release(10.0));
    EXPECT_TRUE(feed.primed());
    auto late = feed.release(10.5);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->samples.size(), 4800u);
    EXPECT_DOUBLE_EQ(late->position, 0);
    EXPECT_FLOAT_EQ(late->samples[0], 0.5f);
    auto next = feed.release(10.51);
    ASSERT_TRUE(next);
    EXPECT_NEAR(static_cast<double>(next->samples.size()), 480, 1);
    EXPECT_DOUBLE_EQ(next->position, 0.1);
    // A clock step backwards releases nothing.
    EXPECT_FALSE(feed.release(10.0));
}

TEST(OriginalFeed, AnEmptyQueueEndsThePrimingAndTheRemainderStaysOwed)
{
    OriginalFeed feed;
    feed.add(chunk(5760, 48000));
    feed.release(0);
    auto all = feed.release(0.2); // 0.1 s owed, only 0.12 s queued: 4800 taken
    ASSERT_TRUE(all);
    EXPECT_EQ(all->samples.size(), 4800u);
    auto rest = feed.release(0.3);
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->samples.size(), 960u);
    EXPECT_FALSE(feed.release(0.4));
    EXPECT_FALSE(feed.primed());
    // Positions run on across the new cushion.
    feed.add(chunk(5760, 48000));
    feed.release(1.0);
    auto again = feed.release(1.01);
    ASSERT_TRUE(again);
    EXPECT_DOUBLE_EQ(again->position, 5760.0 / 48000);
}

TEST(OriginalFeed, ConvertsRatesByLinearInterpolationAndKeepsAtMostHalfASecond)
{
    struct Case {
        std::size_t count;
        double rate;
        std::size_t queued;
    };
    const Case cases[] = {
        {160, 16000, 480},    // 10 ms at 16 kHz
        {441, 44100, 480},    // 10 ms at 44.1 kHz
        {1, 16000, 3},        // one sample
        {32000, 16000, 5760}, // 2 s: only the newest cushion stays
        {10, 0, 0},           // no rate
        {0, 16000, 0},        // nothing
    };
    for (const auto& c : cases) {
        OriginalFeed feed;
        feed.add(chunk(c.count, c.rate));
        EXPECT_EQ(feed.queued(), c.queued) << c.count << " at " << c.rate;
    }
    OriginalFeed feed;
    const std::vector<float> ramp{0.0f, 0.3f};
    feed.add(ramp, 24000);
    // 0, 0.15, 0.3, 0.3 (the last sample is held at the end)
    feed.add(std::vector<float>(5760, 0.0f), 48000);
    feed.release(0);
    auto out = feed.release(0.1);
    ASSERT_TRUE(out);
    EXPECT_FLOAT_EQ(out->samples[0], 0.0f);
    EXPECT_FLOAT_EQ(out->samples[1], 0.15f);
    EXPECT_FLOAT_EQ(out->samples[2], 0.3f);
    EXPECT_FLOAT_EQ(out->samples[3], 0.3f);
}

TEST(OriginalFeed, ResetEmptiesAndUnprimesButKeepsThePosition)
{
    OriginalFeed feed;
    feed.add(chunk(9600, 48000));
    feed.release(0);
    feed.release(0.05);
    const double position = feed.position();
    EXPECT_GT(position, 0);
    feed.reset();
    EXPECT_EQ(feed.queued(), 0u);
    EXPECT_FALSE(feed.primed());
    EXPECT_DOUBLE_EQ(feed.position(), position);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
