/*
 * Checks the short German texts that describe the video detection: its state word, its last
 * decision and the age of an event. The state is chosen by the first condition that holds, so the
 * order of the checks matters as much as their limits.
 */
#include "core/speakers/VideoDetection.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(VideoDetection, StateWordsInTheirOrder)
{
    using VideoDetection::state;
    // The first flag outranks everything else, even two faces seen half a second ago.
    EXPECT_EQ(state(false, true, true, 2, 0.5, 1.0, "nah"), "aus");
    EXPECT_EQ(state(true, false, true, 2, 0.5, 1.0, "nah"), "wartet");
    // Faces seen 4 s ago no longer count; 2 s ago they do.
    EXPECT_EQ(state(true, true, false, 2, 4.0, std::nullopt, std::nullopt), "wartet");
    EXPECT_EQ(state(true, true, false, 2, 2.0, std::nullopt, std::nullopt), "erkannt");
    // Without faces a close picture still counts while its verdict is fresh: 5.9 s is enough, 6.1
    // s is too old.
    EXPECT_EQ(state(true, true, false, 0, 1.0, 5.9, "halbnah"), "erkannt");
    EXPECT_EQ(state(true, true, false, 0, 1.0, 6.1, "halbnah"), "keine");
    // A "totale" doesn't count as a find, so the third flag decides here.
    EXPECT_EQ(state(true, true, true, 0, 1.0, 1.0, "totale"), "prueft");
    // Zero faces is a result and gives "keine"; no face count at all, as in the next line, gives
    // "wartet".
    EXPECT_EQ(state(true, true, false, 0, 3.0, std::nullopt, std::nullopt), "keine");
    EXPECT_EQ(state(true, true, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt), "wartet");
}

TEST(VideoDetection, DecisionTextAndAge)
{
    EXPECT_EQ(VideoDetection::decisionText("Anna", "m"), "Stimme → Anna");
    // An empty name counts like a missing one, and the gender is used instead.
    EXPECT_EQ(VideoDetection::decisionText("", "w"), "Stimme → weiblich");
    EXPECT_EQ(VideoDetection::decisionText(std::nullopt, "m"), "Stimme → männlich");
    EXPECT_EQ(VideoDetection::decisionText(std::nullopt, "x"), "Stimme → unklar");
    EXPECT_EQ(VideoDetection::beforeTime(59.9), "vor 59 s");
    // Units are rounded down: 3599 s is 59 min, not 1 h.
    EXPECT_EQ(VideoDetection::beforeTime(3599), "vor 59 min");
    EXPECT_EQ(VideoDetection::beforeTime(7300), "vor 2 h");
    EXPECT_EQ(VideoDetection::beforeTime(-3), "vor 0 s");
    // NaN must be caught before the conversion to an integer, which is undefined for it.
    EXPECT_EQ(VideoDetection::beforeTime(std::numeric_limits<double>::quiet_NaN()), "vor 0 s");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
