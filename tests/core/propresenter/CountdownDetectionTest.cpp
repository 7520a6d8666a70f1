/*
 * Drives CountdownDetection::update with timers, a video and a time stamp, and checks which
 * countdown it reports. Timers count by their name or by their kind; a video counts by its name
 * and runs while its position moves. The detector remembers video positions between calls, so the
 * order and the times of the calls within a test matter. The time is passed in, so the tests need
 * no waiting.
 */
#include "core/propresenter/CountdownDetection.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

constexpr double t0 = 1'700'000'000;

// Leaves the timer's own countdown flag unset, so that a test decides whether the name, the flag
// or `timerKinds` speaks for it.
ProPresenterTimer timer(std::string name, std::optional<double> seconds, std::string state, std::string uuid = "u")
{
    return ProPresenterTimer{std::move(uuid), std::move(name), seconds, std::move(state), std::nullopt};
}

TEST(CountdownDetection, Names)
{
    // Case, spaces and hyphens do not matter, and the word may stand anywhere in the name.
    for (const char* name : {"Count Down", "count-down", "VORLAUF", "Sonntag-Vorlauf", "COUNTDOWN 10 min"})
        EXPECT_TRUE(CountdownDetection::isCountdownName(name)) << name;
    for (const char* name : {"Countdwn", "Count", "Lauf", ""})
        EXPECT_FALSE(CountdownDetection::isCountdownName(name)) << name;
}

TEST(CountdownDetection, NamedTimers)
{
    CountdownDetection e;
    EXPECT_EQ(e.update(std::nullopt, std::nullopt, t0), std::nullopt);
    std::vector<ProPresenterTimer> running{timer("Countdown", 59.2, "Running")};
    // Seconds are rounded up, 59.2 to 60, and the state "Running" is understood whatever its case.
    EXPECT_EQ(e.update(running, std::nullopt, t0), (CountdownState{"Countdown", 60, true, "timer", t0}));
    std::vector<ProPresenterTimer> over{timer("Countdown", -3.5, "Overrunning")};
    // Rounding up also holds below zero: -3.5 becomes -3, and an overrunning timer keeps its
    // negative rest.
    EXPECT_EQ(e.update(over, std::nullopt, t0)->rest, -3);
    std::vector<ProPresenterTimer> stopped{timer("Countdown", 10, "stopped")};
    // A stopped timer with a countdown name is still reported, only as not running.
    EXPECT_EQ(e.update(stopped, std::nullopt, t0), (CountdownState{"Countdown", 10, false, "timer", t0}));
}

TEST(CountdownDetection, TimerKindsRuleOverTheTimersOwnFlag)
{
    CountdownDetection e;
    auto intro = timer("Intro", 30, "running", "ab");
    intro.countdown = true;
    std::vector<ProPresenterTimer> timers{intro};
    EXPECT_EQ(e.update(timers, std::nullopt, t0)->name, "Intro");
    // The kinds are keyed by uuid, and "AB" must match the timer's "ab". An entry of false
    // overrules the timer's own true; the entry of true below overrules its false.
    e.timerKinds = {{"AB", false}};
    EXPECT_EQ(e.update(timers, std::nullopt, t0), std::nullopt);
    e.timerKinds = {{"AB", true}};
    timers[0].countdown = false;
    EXPECT_EQ(e.update(timers, std::nullopt, t0)->name, "Intro");
}

TEST(CountdownDetection, RunningNamedTimerWithoutSecondsFallsToTheKinds)
{
    CountdownDetection e;
    e.timerKinds = {{"K", true}};
    // The named timer has no seconds to show, so it is passed over for the one marked by its kind,
    // again with "K" against "k".
    std::vector<ProPresenterTimer> timers{timer("Countdown", std::nullopt, "running", "n"),
                                          timer("Gottesdienst", 100, "running", "k")};
    EXPECT_EQ(e.update(timers, std::nullopt, t0)->name, "Gottesdienst");
}

TEST(CountdownDetection, VideoPlaysFromItsSecondPassAndHoldsBriefly)
{
    CountdownDetection e;
    using V = CountdownDetection::Video;
    // Rest is length minus position, 300 - 10 = 290. With no earlier position to compare, the
    // first pass cannot tell that the video plays.
    EXPECT_EQ(e.update(std::nullopt, V{"Countdown.mp4", 300.0, 10.0}, t0),
              (CountdownState{"Countdown.mp4", 290, false, "video", t0}));
    EXPECT_EQ(e.update(std::nullopt, V{"Countdown.mp4", 300.0, 11.0}, t0 + 1),
              (CountdownState{"Countdown.mp4", 289, true, "video", t0 + 1}));
    // Paused: still playing less than 1.5 s after the last movement, not after.
    EXPECT_TRUE(e.update(std::nullopt, V{"Countdown.mp4", 300.0, 11.0}, t0 + 2.2)->running);
    // The last movement was seen at t0 + 1: at t0 + 2.2 that is 1.2 s ago and still within the
    // limit, here it is 1.6 s.
    EXPECT_FALSE(e.update(std::nullopt, V{"Countdown.mp4", 300.0, 11.0}, t0 + 2.6)->running);
    // A jump back counts as movement.
    EXPECT_TRUE(e.update(std::nullopt, V{"Countdown.mp4", 300.0, 10.5}, t0 + 3)->running);
}

TEST(CountdownDetection, WhatWinsOverWhat)
{
    using V = CountdownDetection::Video;
    // One detector serves all the steps, because whether the video counts as paused follows from
    // the positions seen before. At t0 + 2 and t0 + 4 it still stands at 10.0; at t0 + 5 it has
    // moved to 12.0.
    CountdownDetection e;
    std::vector<ProPresenterTimer> running{timer("Countdown", 100, "running")};
    std::vector<ProPresenterTimer> stopped{timer("Countdown", 100, "stopped")};
    (void)e.update(std::nullopt, V{"Vorlauf", 300.0, 10.0}, t0);
    // Paused video against a running timer: the timer.
    EXPECT_EQ(e.update(running, V{"Vorlauf", 300.0, 10.0}, t0 + 2)->source, "timer");
    // Paused video against a stopped named timer: the video.
    EXPECT_EQ(e.update(stopped, V{"Vorlauf", 300.0, 10.0}, t0 + 4)->source, "video");
    // Playing video against a running timer: the video.
    EXPECT_EQ(e.update(running, V{"Vorlauf", 300.0, 12.0}, t0 + 5)->source, "video");
}

TEST(CountdownDetection, OtherVideosAreNoCountdown)
{
    using V = CountdownDetection::Video;
    CountdownDetection e;
    EXPECT_EQ(e.update(std::nullopt, V{"Predigt", 300.0, 10.0}, t0), std::nullopt);
    // A countdown name alone is not enough: without a position, or below without a length, no rest
    // can be worked out.
    EXPECT_EQ(e.update(std::nullopt, V{"Countdown", 300.0, std::nullopt}, t0), std::nullopt);
    EXPECT_EQ(e.update(std::nullopt, V{"Countdown", std::nullopt, 3.0}, t0), std::nullopt);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
