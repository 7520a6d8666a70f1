#include "core/running_order/SongHint.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Phase = SongHint::Phase;

struct Rig {
    SongHint lied;
    std::int64_t next = 100;
    SongHint::NextID id = [this] { return ++next; };

    SongHint::Cues countdown(std::int64_t rest, bool laeuft, double now)
    {
        return lied.countdown(CountdownState{"Countdown", rest, laeuft, "timer", now}, now, 7, id);
    }
    SongHint::Cues gone(double now) { return lied.countdown(std::nullopt, now, 7, id); }
    SongHint::Cues singing(double from, int count, double step = 1)
    {
        SongHint::Cues out;
        for (int i = 0; i < count; ++i) {
            auto cues = lied.ton(true, false, from + i * step, 7, id);
            out.insert(out.end(), cues.begin(), cues.end());
        }
        return out;
    }
    void samples(double from, int count, int speech)
    {
        for (int i = 0; i < count; ++i) lied.ton(false, i < speech, from + i, 7, id);
    }
};

void expectCue(const SongHint::Cues& cues, Cue::Level stufe, const std::string& reason, Cue::Source quelle,
               std::int64_t id, const std::string& where)
{
    ASSERT_EQ(cues.size(), 1u) << where;
    const Cue& c = cues.front();
    EXPECT_EQ(c.id, id) << where;
    EXPECT_EQ(c.art, Cue::Kind::lied) << where;
    EXPECT_EQ(c.stufe, stufe) << where;
    EXPECT_EQ(c.reason, reason) << where;
    EXPECT_EQ(c.quelle, quelle) << where;
    EXPECT_EQ(c.seq, 7) << where;
    ASSERT_EQ(c.candidates.size(), 1u) << where;
    EXPECT_EQ(c.candidates[0].name, "Liedtexte") << where;
    EXPECT_EQ(c.candidates[0].id, std::nullopt) << where;
    const double sure = stufe == Cue::Level::hunch ? 0.7 : 1.0;
    if (stufe != Cue::Level::over) {
        EXPECT_EQ(c.candidates[0].confidence, sure) << where;
    }
}

TEST(SongHintTest, ARunningCountdownRaisesOnePresentiment)
{
    Rig r;
    EXPECT_TRUE(r.countdown(35, true, 1000).empty());
    EXPECT_EQ(r.lied.phase(), Phase::countdown);
    EXPECT_EQ(r.lied.phaseSince(), 1000);
    const auto cues = r.countdown(30, true, 1005);
    expectCue(cues, Cue::Level::hunch, "Countdown noch 30 s", Cue::Source::countdown, 101, "30 s");
    EXPECT_EQ(cues[0].when, "in_s");
    EXPECT_EQ(cues[0].inS, 30);
    EXPECT_EQ(cues[0].t, 1005);
    EXPECT_TRUE(r.countdown(29, true, 1006).empty());
    EXPECT_TRUE(r.countdown(1, true, 1034).empty());
    EXPECT_EQ(r.lied.cue()->reason, "Countdown noch 30 s");
    EXPECT_EQ(r.lied.phaseSince(), 1000);
}

TEST(SongHintTest, TheCountdownRunsOut)
{
    Rig r;
    r.countdown(30, true, 1000);
    const auto out = r.countdown(0, true, 1030);
    expectCue(out, Cue::Level::hunch, "Countdown abgelaufen", Cue::Source::countdown, 101, "run out");
    EXPECT_EQ(out[0].when, std::nullopt);
    EXPECT_EQ(out[0].inS, std::nullopt);
    EXPECT_EQ(out[0].t, 1030);
    EXPECT_EQ(r.lied.phase(), Phase::abgelaufen);
    EXPECT_EQ(r.lied.phaseSince(), 1030);

    Rig fresh;
    fresh.countdown(45, true, 1000);
    expectCue(fresh.countdown(0, false, 1045), Cue::Level::hunch, "Countdown abgelaufen", Cue::Source::countdown, 101,
              "no presentiment yet");

    Rig song;
    song.lied.screen(true, false, 990, 7, song.id);
    song.countdown(20, true, 1000);
    expectCue(song.countdown(0, true, 1020), Cue::Level::sure, "Liedfolie in ProPresenter", Cue::Source::screen, 101,
              "song slide on screen");
    EXPECT_EQ(song.lied.phase(), Phase::lobpreis);
}

TEST(SongHintTest, AStoppedOrLostCountdown)
{
    Rig stopped;
    stopped.countdown(240, true, 1000);
    EXPECT_TRUE(stopped.countdown(240, false, 1001).empty());
    EXPECT_EQ(stopped.lied.phase(), Phase::quiet);

    Rig closes;
    closes.countdown(25, true, 1000);
    closes.lied.countdown(CountdownState{"Countdown", 61, false, "timer", 1}, 1001, 7, closes.id);
    EXPECT_EQ(closes.lied.phase(), Phase::abgelaufen);

    Rig lost;
    lost.countdown(50, true, 1000);
    expectCue(lost.gone(1001), Cue::Level::hunch, "Countdown abgelaufen", Cue::Source::countdown, 101, "lost at 50");
    EXPECT_EQ(lost.lied.phase(), Phase::abgelaufen);
    EXPECT_EQ(lost.lied.lastCountdown()->rest, 50);

    Rig lostEarly;
    lostEarly.countdown(61, true, 1000);
    EXPECT_TRUE(lostEarly.gone(1001).empty());
    EXPECT_EQ(lostEarly.lied.phase(), Phase::quiet);

    Rig withCue;
    withCue.countdown(30, true, 1000);
    withCue.countdown(90, true, 1001);
    expectCue(withCue.countdown(90, false, 1002), Cue::Level::over, "Countdown angehalten", Cue::Source::countdown, 101,
              "stopped with a presentiment");
    EXPECT_EQ(withCue.lied.cue(), std::nullopt);
}

TEST(SongHintTest, SingingAfterTheCountdown)
{
    Rig r;
    r.countdown(0, true, 1000);
    r.countdown(5, true, 1001);
    r.countdown(0, true, 1005);
    ASSERT_EQ(r.lied.phase(), Phase::abgelaufen);
    r.singing(990, 3);
    EXPECT_TRUE(r.singing(1010, 3).empty());
    expectCue(r.singing(1013, 1), Cue::Level::sure, "Gesang nach dem Countdown", Cue::Source::singing, 101, "four");
    EXPECT_EQ(r.lied.phase(), Phase::lobpreis);

    Rig slow;
    slow.countdown(5, true, 1000);
    slow.countdown(0, true, 1005);
    EXPECT_TRUE(slow.singing(1010, 4, 10).empty());

    Rig waits;
    waits.countdown(5, true, 1000);
    waits.countdown(0, true, 1005);
    EXPECT_TRUE(waits.lied.tick(1604, 7).empty());
    expectCue(waits.lied.tick(1605, 7), Cue::Level::over, "kein Lobpreis erkannt", Cue::Source::countdown, 101,
              "600 s");
    EXPECT_EQ(waits.lied.phase(), Phase::quiet);

    Rig slide;
    slide.countdown(5, true, 1000);
    slide.countdown(0, true, 1005);
    expectCue(slide.lied.screen(true, false, 1006, 7, slide.id), Cue::Level::sure, "Liedfolie in ProPresenter",
              Cue::Source::screen, 101, "slide after run out");
}

TEST(SongHintTest, SongSlideAndSingingStartWorship)
{
    Rig r;
    r.singing(1000, 2);
    expectCue(r.lied.screen(true, false, 1010, 7, r.id), Cue::Level::sure, "Liedfolie und Gesang", Cue::Source::screen,
              101, "slide after two samples");

    Rig one;
    one.singing(1000, 1);
    EXPECT_TRUE(one.lied.screen(true, false, 1010, 7, one.id).empty());
    EXPECT_TRUE(one.singing(1011, 2).empty());
    expectCue(one.singing(1013, 1), Cue::Level::sure, "Liedfolie und Gesang", Cue::Source::screen, 101,
              "four samples with the slide up");

    Rig countdownPhase;
    countdownPhase.countdown(100, true, 990);
    countdownPhase.singing(1000, 2);
    EXPECT_TRUE(countdownPhase.lied.screen(true, false, 1010, 7, countdownPhase.id).empty());
    EXPECT_TRUE(countdownPhase.lied.songSlide());
}

TEST(SongHintTest, WorshipEnds)
{
    const auto inWorship = [](Rig& r) {
        r.singing(1000, 2);
        r.lied.screen(true, false, 1002, 7, r.id);
        r.lied.screen(false, false, 1003, 7, r.id);
        ASSERT_EQ(r.lied.phase(), Phase::lobpreis);
    };
    const struct {
        int speech;
        bool ends;
    } shares[] = {{35, true}, {34, true}, {33, false}};
    for (const auto& s : shares) {
        Rig r;
        inWorship(r);
        r.samples(1010, 40, s.speech);
        const auto out = r.lied.tick(1050, 7);
        if (!s.ends) {
            EXPECT_TRUE(out.empty()) << s.speech;
            continue;
        }
        expectCue(out, Cue::Level::over, "Rede erkannt", Cue::Source::screen, 101, std::to_string(s.speech));
        EXPECT_EQ(r.lied.lockedUntil(), 1170);
        r.singing(1060, 4);
        EXPECT_TRUE(r.lied.screen(true, false, 1100, 7, r.id).empty());
        EXPECT_EQ(r.lied.phase(), Phase::quiet);
    }

    Rig withSlide;
    withSlide.singing(1000, 2);
    withSlide.lied.screen(true, false, 1002, 7, withSlide.id);
    withSlide.samples(1010, 40, 40);
    EXPECT_TRUE(withSlide.lied.tick(1050, 7).empty());
    EXPECT_TRUE(withSlide.lied.tick(6401, 7).empty());
    expectCue(withSlide.lied.tick(6402, 7), Cue::Level::over, "Lobpreis vorbei (Zeit)", Cue::Source::screen, 101,
              "5400 s");

    Rig young;
    inWorship(young);
    young.samples(1003, 40, 40);
    EXPECT_TRUE(young.lied.tick(1046, 7).empty());

    Rig announcement;
    inWorship(announcement);
    expectCue(announcement.lied.screen(false, true, 1100, 7, announcement.id), Cue::Level::over,
              "Leinwand zeigt Ansage", Cue::Source::screen, 101, "announcement slide");
    EXPECT_EQ(announcement.lied.lockedUntil(), 1220);
}

// The classifier delivers one window every 1.5 s, at most 30 in the 45 s look-back: speech
// ends worship by the share of the time it fills, and a classifier that delivers only now
// and then has not heard enough to end it.
TEST(SongHintTest, SpeechAtTheClassifiersRateEndsWorship)
{
    const struct {
        const char* name;
        double step;
        // Every n-th window carries no speech (0: all do).
        int notSpeechEvery;
        bool ends;
    } cases[] = {
        {"all speech", 1.5, 0, true},
        {"six of seven windows speech", 1.5, 7, true},
        {"four of five windows speech", 1.5, 5, false},
        {"a window every 5 s", 5, 0, false},
    };
    for (const auto& c : cases) {
        Rig r;
        r.singing(1000, 2);
        r.lied.screen(true, false, 1002, 7, r.id);
        r.lied.screen(false, false, 1003, 7, r.id);
        int i = 0;
        for (double t = 1010; t <= 1060; t += c.step, ++i)
            r.lied.ton(false, c.notSpeechEvery == 0 || i % c.notSpeechEvery != 0, t, 7, r.id);
        const auto out = r.lied.tick(1060.5, 7);
        if (!c.ends) {
            EXPECT_TRUE(out.empty()) << c.name;
            EXPECT_EQ(r.lied.phase(), Phase::lobpreis) << c.name;
            continue;
        }
        expectCue(out, Cue::Level::over, "Rede erkannt", Cue::Source::screen, 101, c.name);
    }
}

TEST(SongHintTest, EndingResetsEvenWithoutACue)
{
    Rig r;
    r.lied.screen(true, false, 1000, 7, r.id);
    r.samples(1000, 3, 1);
    r.lied.countdown(CountdownState{"Countdown", 300, false, "timer", 1}, 1001, 7, r.id);
    EXPECT_TRUE(r.lied.beenden("Reset", 1002, 7).empty());
    EXPECT_EQ(r.lied.phase(), Phase::quiet);
    EXPECT_TRUE(r.lied.windowSeconds().empty());
    EXPECT_EQ(r.lied.lastCountdown(), std::nullopt);
    EXPECT_FALSE(r.lied.songSlide());

    Rig worship;
    worship.singing(1000, 2);
    worship.lied.screen(true, false, 1002, 7, worship.id);
    expectCue(worship.lied.beenden("Pause", 1003, 7), Cue::Level::over, "Pause", Cue::Source::screen, 101, "ended");
}

TEST(SongHintTest, PhaseNames)
{
    EXPECT_EQ(enumFromString<Phase>("lobpreis"), Phase::lobpreis);
    EXPECT_EQ(enumFromString<Phase>("Lobpreis"), std::nullopt);
    EXPECT_EQ(toString(Phase::abgelaufen), "abgelaufen");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
