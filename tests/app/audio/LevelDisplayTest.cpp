// The level meter's picture at a moment of a manual clock: zones, hold, colours and "–∞ dB".

#include "app/audio/LevelDisplay.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

MeterState fedAt(double level, double t)
{
    MeterState m;
    m.feed(level, t);
    return m;
}

TEST(LevelDisplay, FullScaleFillsEveryZoneThenHoldsThenFallsToMinusInfinity)
{
    const double t = 1000;
    auto m = fedAt(1.0, t);
    auto now = LevelDisplay::draw(m.ballistics, t);
    EXPECT_DOUBLE_EQ(now.greenUntil, 0.8);
    EXPECT_DOUBLE_EQ(now.yellowUntil, 0.95);
    EXPECT_DOUBLE_EQ(now.redUntil, 1.0);
    EXPECT_EQ(now.number, "0 dB");
    EXPECT_EQ(now.numberTone, Tone::red);
    EXPECT_EQ(now.markTone, Tone::red);
    // The hold stays for 1.5 s while the bar falls at 24 dB/s at once.
    auto held = LevelDisplay::draw(m.ballistics, t + 1.5);
    EXPECT_DOUBLE_EQ(held.holdDb, 0);
    EXPECT_DOUBLE_EQ(held.barDb, -36);
    auto falling = LevelDisplay::draw(m.ballistics, t + 2.0);
    EXPECT_DOUBLE_EQ(falling.holdDb, -12);
    EXPECT_EQ(falling.markTone, Tone::green);
    auto justBefore = LevelDisplay::draw(m.ballistics, t + 3.99);
    EXPECT_NE(justBefore.number, "–∞ dB");
    auto gone = LevelDisplay::draw(m.ballistics, t + 4.0);
    EXPECT_EQ(gone.number, "–∞ dB");
    EXPECT_EQ(gone.access, "kein Signal");
    EXPECT_FALSE(gone.brandVisible);
    EXPECT_DOUBLE_EQ(gone.greenUntil, 0);
    // The bar alone is down after 2.5 s.
    EXPECT_DOUBLE_EQ(LevelDisplay::draw(m.ballistics, t + 2.5).barDb, -60);
}

TEST(LevelDisplay, MinusTwentyEndsOnItsGridLineAllGreen)
{
    auto m = fedAt(0.1, 50);
    auto b = LevelDisplay::draw(m.ballistics, 50);
    EXPECT_NEAR(b.greenUntil, LevelDisplay::grid[0], 1e-12);
    EXPECT_DOUBLE_EQ(b.yellowUntil, 0);
    EXPECT_DOUBLE_EQ(b.redUntil, 0);
    EXPECT_EQ(b.number, "-20 dB");
    EXPECT_EQ(b.numberTone, Tone::secondary);
    EXPECT_EQ(b.access, "-20 dB");
}

TEST(LevelDisplay, HoldColoursAtTheZoneBorders)
{
    struct Case {
        double db;
        Tone mark;
        Tone count;
    };
    for (const auto& c : std::vector<Case>{{-2.5, Tone::red, Tone::red},
                                           {-5, Tone::yellow, Tone::secondary},
                                           {-12, Tone::green, Tone::secondary},
                                           {-11.9, Tone::yellow, Tone::secondary}}) {
        MeterState m;
        m.ballistics.holdDb = c.db;
        m.ballistics.holdTime = 10;
        auto b = LevelDisplay::draw(m.ballistics, 10);
        EXPECT_EQ(b.markTone, c.mark) << c.db;
        EXPECT_EQ(b.numberTone, c.count) << c.db;
        EXPECT_TRUE(b.brandVisible);
    }
}

TEST(LevelDisplay, AHoldExactlyAtTheFloorShowsNoMarker)
{
    MeterState m;
    auto b = LevelDisplay::draw(m.ballistics, 0);
    EXPECT_EQ(b.number, "–∞ dB");
    EXPECT_FALSE(b.brandVisible);
}

TEST(LevelDisplay, ScaleLabels)
{
    EXPECT_EQ(LevelDisplay::scaleText(0), "0");
    EXPECT_EQ(LevelDisplay::scaleText(-3), "-3");
    EXPECT_DOUBLE_EQ(LevelDisplay::x(-12), 0.8);
    EXPECT_DOUBLE_EQ(LevelDisplay::x(-80), 0);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
