/*
 * Checks the level scale, the peak collector and the falling meter bar, all with times passed in
 * as plain numbers, and then the JSON form of the listening status.
 */
#include "core/voice/LevelMeter.hpp"

#include <gtest/gtest.h>

#include "core/records/ListenStatus.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(LevelScale, DecibelsAndFractions)
{
    EXPECT_EQ(LevelScale::dbfs(1.0), 0);
    EXPECT_NEAR(LevelScale::dbfs(0.5), -6.02, 0.01);
    // 0.0005 would be about -66 dB; the scale ends at -60, which also covers zero, where the
    // logarithm has no finite value.
    EXPECT_EQ(LevelScale::dbfs(0.0005), -60);
    EXPECT_EQ(LevelScale::dbfs(0), -60);
    EXPECT_EQ(LevelScale::dbfs(2.0), 0);
    EXPECT_EQ(LevelScale::fraction(-30), 0.5);
    EXPECT_EQ(LevelScale::fraction(-75), 0);
    EXPECT_EQ(LevelScale::fraction(6), 1);
}

TEST(PeakAccumulator, HandsOutTheLargestOncePerInterval)
{
    PeakAccumulator p(1.0 / 30);
    EXPECT_EQ(p.add(0.2, 0.000), 0.2);
    EXPECT_FALSE(p.add(0.5, 0.010));
    EXPECT_FALSE(p.add(0.3, 0.020));
    // 0.040 is more than 1/30 s after the last value handed out, so the largest since then, 0.5,
    // comes out and not the 0.1 just added.
    EXPECT_EQ(p.add(0.1, 0.040), 0.5);
    p.reset();
    EXPECT_EQ(p.add(0.05, 0.041), 0.05);
}

TEST(LevelBallistics, ReleaseAndHold)
{
    LevelBallistics m;
    m.feed(1.0, 10.0);
    // The bar falls 24 dB a second, so it is at -12 after half a second and at the floor after
    // 2.5.
    EXPECT_DOUBLE_EQ(m.bar(10.5), -12);
    EXPECT_DOUBLE_EQ(m.bar(12.5), -60);
    EXPECT_DOUBLE_EQ(m.hold(11.5), 0);
    // The hold mark stays put for 1.5 s and then falls at the same 24 dB a second.
    EXPECT_DOUBLE_EQ(m.hold(12.0), -12);
    EXPECT_DOUBLE_EQ(m.hold(14.0), -60);
    EXPECT_TRUE(m.isMoving(13.9));
    EXPECT_FALSE(m.isMoving(14.0));

    auto quiet = m;
    quiet.feed(0.1, 10.5);
    // 0.1 is -20 dB, below where the bar stands by now, so it changes nothing.
    EXPECT_DOUBLE_EQ(quiet.bar(10.5), -12);
    EXPECT_DOUBLE_EQ(quiet.hold(10.5), 0);
    auto louder = m;
    louder.feed(0.5, 10.5);
    EXPECT_NEAR(louder.bar(10.5), -6.02, 0.01);
    EXPECT_DOUBLE_EQ(louder.hold(10.5), 0);
}

TEST(ListenStatus, ErrorIsTheOnlyOptionalKey)
{
    const ListenStatus s{true, 0.5, "Kopfhörer", false, std::nullopt, "input"};
    const JSON j = s;
    EXPECT_FALSE(j.contains("error"));
    EXPECT_EQ(j.get<ListenStatus>(), s);
    EXPECT_THROW(JSON::parse(R"({"on":true,"volume":0.5,"output":"","feedbackRisk":false})").get<ListenStatus>(),
                 std::exception);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
