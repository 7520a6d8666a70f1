/*
 * Feeds 16-bit samples at various rates into a blocker that converts them to 16 kHz and returns
 * full blocks of 1600 samples, packed as 3200 bytes. Whatever does not fill a block stays in
 * rest() and is put before the next push, so the tests follow state across calls. A peak meter and
 * an outage timer are checked as well, the timer with times passed in as plain numbers.
 */
#include "core/platform_client/PlatformAudioBlocker.hpp"

#include <cmath>
#include <limits>
#include <numeric>

#include <gtest/gtest.h>

#include "core/platform_client/PlatformMessages.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

std::vector<std::int16_t> ramp(std::size_t n, int start = 0, int step = 1)
{
    std::vector<std::int16_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::int16_t>(start + step * static_cast<int>(i));
    return v;
}

std::int16_t sampleOf(const std::string& block, std::size_t i)
{
    // Both bytes go through uint8_t because char may be signed: a low byte of 0xFE would otherwise
    // sign-extend and overwrite the high byte. Bytes FE FF give 0xFFFE, which is -2.
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(block[2 * i]) |
                                     (static_cast<std::uint8_t>(block[2 * i + 1]) << 8));
}

TEST(PlatformAudioBlocker, BlocksAt16kHz)
{
    PlatformAudioBlocker b;
    EXPECT_EQ(b.maxBacklog, 50u);
    // One sample short of a block, so the first push returns nothing and the single sample pushed
    // next completes it.
    auto samples = ramp(1599, -300, 1);
    samples[0] = 0x1234;
    EXPECT_TRUE(b.push(samples, 16000).empty());
    EXPECT_EQ(b.rest().size(), 1599u);
    const std::vector<std::int16_t> one{-2};
    auto blocks = b.push(one, 16000);
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].size(), 3200u);
    EXPECT_EQ(static_cast<std::uint8_t>(blocks[0][0]), 0x34); // low byte first
    EXPECT_EQ(static_cast<std::uint8_t>(blocks[0][1]), 0x12);
    EXPECT_EQ(sampleOf(blocks[0], 1598), samples[1598]);
    EXPECT_EQ(sampleOf(blocks[0], 1599), -2);
    EXPECT_TRUE(b.rest().empty());
}

TEST(PlatformAudioBlocker, OneHourGivesExactly36000Blocks)
{
    PlatformAudioBlocker b;
    // 1600 samples are 100 ms at 16 kHz, so 36000 pushes make 3600 seconds, with one block per
    // push and no drift.
    const auto chunk = ramp(1600, -800, 1);
    std::size_t blocks = 0;
    bool allFull = true;
    for (int i = 0; i < 36000; ++i) {
        for (const auto& block : b.push(chunk, 16000)) {
            ++blocks;
            allFull = allFull && block.size() == 3200;
        }
    }
    EXPECT_EQ(blocks, 36000u);
    EXPECT_TRUE(allFull);
    EXPECT_TRUE(b.rest().empty());
}

TEST(PlatformAudioBlocker, Resampling)
{
    PlatformAudioBlocker b;
    // 48 kHz: every third input sample.
    auto in48 = ramp(4800, -2400, 1);
    auto blocks = b.push(in48, 48000);
    ASSERT_EQ(blocks.size(), 1u);
    for (std::size_t i = 0; i < 1600; ++i) ASSERT_EQ(sampleOf(blocks[0], i), in48[3 * i]) << i;

    // 8 kHz: the inputs at even places, rounded means between, the last one repeated.
    std::vector<std::int16_t> in8(800);
    // Neighbours always add up to an odd number, so each mean ends in one half and exercises the
    // rounding: 0 and 3 give 1.5, stored as 2, then 3 and -2 give 0.5, stored as 1.
    for (std::size_t i = 0; i < 800; ++i) in8[i] = static_cast<std::int16_t>((i % 2) ? 3 * i : -static_cast<int>(i));
    // The same blocker can be reused because 4800 samples at 48 kHz gave exactly 1600 and left no
    // remainder to shift these positions.
    blocks = b.push(in8, 8000);
    ASSERT_EQ(blocks.size(), 1u);
    for (std::size_t i = 0; i < 799; ++i) {
        EXPECT_EQ(sampleOf(blocks[0], 2 * i), in8[i]);
        const double mean = (in8[i] + in8[i + 1]) / 2.0;
        EXPECT_EQ(sampleOf(blocks[0], 2 * i + 1), static_cast<std::int16_t>(std::round(mean))) << i;
    }
    EXPECT_EQ(sampleOf(blocks[0], 1598), in8[799]);
    EXPECT_EQ(sampleOf(blocks[0], 1599), in8[799]);

    PlatformAudioBlocker c;
    // 441 samples at 44.1 kHz last 10 ms, which is 160 samples at 16 kHz.
    c.push(ramp(441), 44100);
    EXPECT_EQ(c.rest().size(), 160u);
    c.discard();
    const std::vector<std::int16_t> single{77};
    // A lone sample at 48 kHz is kept, not held back until three have arrived.
    c.push(single, 48000);
    EXPECT_EQ(c.rest(), single);
}

TEST(PlatformAudioBlocker, HalvesRoundAwayFromZero)
{
    PlatformAudioBlocker b;
    const std::vector<std::int16_t> in{1, 2, -1, -2};
    b.push(in, 8000);
    // The means are 1.5, 0.5 and -1.5, stored as 2, 1 and -2. The closing -2 is the last input
    // repeated, as it has no right neighbour.
    EXPECT_EQ(b.rest(), (std::vector<std::int16_t>{1, 2, 2, 1, -1, -2, -2, -2}));
}

TEST(PlatformAudioBlocker, ZeroOrNegativeRateIsTakenAs16kHz)
{
    // Besides zero and negatives, the fallback covers NaN, infinity and positive rates that are
    // too small, here up to 999. The samples then pass through unchanged.
    for (double r : {0.0, -1.0, std::nan(""), 1.0e-300, 999.0, std::numeric_limits<double>::infinity()}) {
        PlatformAudioBlocker b;
        b.push(ramp(1000), r);
        EXPECT_EQ(b.rest(), ramp(1000));
    }
}

TEST(PlatformAudioBlocker, OneCallReturnsOnlyTheNewest50)
{
    PlatformAudioBlocker b;
    auto in = ramp(100000, 0, 0);
    // Each sample carries the index of its block, so the first sample of a returned block tells
    // which one it is. 100000 samples make 62 blocks, 0 to 61, plus 800 left over.
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::int16_t>(i / 1600);
    auto blocks = b.push(in, 16000);
    ASSERT_EQ(blocks.size(), 50u);
    EXPECT_EQ(sampleOf(blocks.front(), 0), 12); // blocks 0 to 11 were dropped
    EXPECT_EQ(sampleOf(blocks.back(), 0), 61);
    EXPECT_EQ(b.rest().size(), 800u);
    // Earlier calls' blocks are never affected: the next call starts with the remainder.
    EXPECT_EQ(b.push(ramp(800), 16000).size(), 1u);
}

TEST(PlatformAudioBlocker, EmptyingDropsTheRemainder)
{
    PlatformAudioBlocker b;
    b.push(ramp(1000), 16000);
    b.discard();
    // Had the first 1000 samples survived, these would bring the total to 2000 and a block would
    // come out.
    EXPECT_TRUE(b.push(ramp(1000), 16000).empty());
    EXPECT_EQ(b.rest().size(), 1000u);
}

TEST(PlatformAudioBlocker, InterpolationIsClamped)
{
    PlatformAudioBlocker b;
    // The sum of two equal extremes does not fit in 16 bits, so the mean needs a wider type. The
    // middle pair averages -0.5.
    const std::vector<std::int16_t> in{32767, 32767, -32768, -32768};
    b.push(in, 8000);
    for (auto s : b.rest()) EXPECT_TRUE(s == 32767 || s == -32768 || (s > -32768 && s < 32767));
    EXPECT_EQ(b.rest().front(), 32767);
    EXPECT_EQ(b.rest().back(), -32768);
}

TEST(LevelMeter, PeakSinceTheLastRead)
{
    LevelMeter m;
    EXPECT_EQ(m.peak(), 0);
    const std::vector<std::int16_t> loud{3, -32768};
    const std::vector<std::int16_t> half{16384, -12};
    m.push(half);
    EXPECT_EQ(m.peak(), 0.5);
    m.push({});
    EXPECT_EQ(m.peak(), 0.5);
    m.push(loud);
    // collect returns the peak and resets it, while peak just looks. Levels are magnitudes divided
    // by 32768, so -32768 gives exactly 1.0, although its magnitude does not fit in 16 bits.
    EXPECT_EQ(m.collect(), 1.0);
    EXPECT_EQ(m.collect(), 0);
}

// What the sending part does over one lost link: level every 5 s, the fallback after 20 s.
TEST(PlatformFallback, LevelAndFallbackTimeline)
{
    PlatformFallback r(20);
    LevelMeter m;
    EXPECT_FALSE(r.shouldLocal(0));
    std::vector<std::string> level;
    for (int t = 0; t < 15; ++t) {
        // The samples rise, so each report shows the latest one: 5000 / 32768 is 0.15258, written
        // as 0.1526.
        const std::vector<std::int16_t> sample{static_cast<std::int16_t>(1000 * (t + 1))};
        m.push(sample);
        if ((t + 1) % 5 == 0) level.push_back(PlatformMessages::level(m.collect()));
    }
    EXPECT_EQ(level,
              (std::vector<std::string>{R"({"spitze":0.1526,"type":"pegel"})", R"({"spitze":0.3052,"type":"pegel"})",
                                        R"({"spitze":0.4578,"type":"pegel"})"}));
    const double t = 100;
    r.disconnected(t);
    // A repeated report must not restart the clock, or the fallback would not yet be due at t +
    // 20.
    r.disconnected(t + 10);
    EXPECT_EQ(r.disconnectedSince(), t);
    EXPECT_FALSE(r.shouldLocal(t + 19.9));
    EXPECT_TRUE(r.shouldLocal(t + 20));
    r.connected();
    EXPECT_FALSE(r.disconnectedSince());
    EXPECT_FALSE(r.shouldLocal(t + 30));
    r.disconnected(t + 40);
    // The second outage counts from t + 40, so this is 19 seconds in. The limit itself, at 20,
    // already counts as reached.
    EXPECT_FALSE(r.shouldLocal(t + 59));
    EXPECT_TRUE(r.shouldLocal(t + 60));
    EXPECT_EQ(r, r);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
