/*
 * Drives the SongHint state machine with countdown readings, sound samples, screen changes and
 * ticks, and checks the cues it returns. A typical path goes from quiet through countdown and
 * expired to lobpreis and back to quiet, with a hunch that becomes sure and finally over under one
 * id. Time is passed in with each call, so the tests set the clock themselves and must feed events
 * in a sensible order. A fresh Rig per scenario keeps phase, samples and ids apart.
 */
#include "core/running_order/SongHint.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Phase = SongHint::Phase;

struct Rig {
    SongHint song;
    std::int64_t next = 100;
    // The first id handed out is 101, the value the cases expect. The lambda holds a pointer to
    // this Rig, so a copied Rig would go on counting in the original; pass it by reference.
    SongHint::NextID id = [this] { return ++next; };

    SongHint::Cues countdown(std::int64_t rest, bool running, double now)
    {
        return song.countdown(CountdownState{"Countdown", rest, running, "timer", now}, now, 7, id);
    }
    // An absent countdown is a different input from one that is present but stopped.
    SongHint::Cues gone(double now) { return song.countdown(std::nullopt, now, 7, id); }
    // Feeds samples marked as singing at from, from + step and so on, and gathers the cues of all
    // of them. An empty result thus means that no sample raised a cue.
    SongHint::Cues singing(double from, int count, double step = 1)
    {
        SongHint::Cues out;
        for (int i = 0; i < count; ++i) {
            auto cues = song.sound(true, false, from + i * step, 7, id);
            out.insert(out.end(), cues.begin(), cues.end());
        }
        return out;
    }
    // The first speech samples count as speech and the rest as neither speech nor singing, one per
    // second. Cues are dropped here, so the cases look at the following tick.
    void samples(double from, int count, int speech)
    {
        for (int i = 0; i < count; ++i) song.sound(false, i < speech, from + i, 7, id);
    }
};

// Expects exactly one cue. The id matters most: 101 at a later stage proves that the existing cue
// was updated and no second one opened.
void expectCue(const SongHint::Cues& cues, Cue::Level level, const std::string& reason, Cue::Source source,
               std::int64_t id, const std::string& where)
{
    ASSERT_EQ(cues.size(), 1u) << where;
    const Cue& c = cues.front();
    EXPECT_EQ(c.id, id) << where;
    EXPECT_EQ(c.art, Cue::Kind::song) << where;
    EXPECT_EQ(c.level, level) << where;
    EXPECT_EQ(c.reason, reason) << where;
    EXPECT_EQ(c.source, source) << where;
    EXPECT_EQ(c.seq, 7) << where;
    ASSERT_EQ(c.candidates.size(), 1u) << where;
    EXPECT_EQ(c.candidates[0].name, "Liedtexte") << where;
    EXPECT_EQ(c.candidates[0].id, std::nullopt) << where;
    const double sure = level == Cue::Level::hunch ? 0.7 : 1.0;
    // An ending cue has no confidence fixed by these tests; a hunch must carry 0.7 and a sure cue
    // 1.0.
    if (level != Cue::Level::over) {
        EXPECT_EQ(c.candidates[0].confidence, sure) << where;
    }
}

TEST(SongHintTest, ARunningCountdownRaisesOnePresentiment)
{
    Rig r;
    // 35 s left is too early for a cue, and 30 s raises it. Later readings stay silent, and the
    // phase start remains at the first reading.
    EXPECT_TRUE(r.countdown(35, true, 1000).empty());
    EXPECT_EQ(r.song.phase(), Phase::countdown);
    EXPECT_EQ(r.song.phaseSince(), 1000);
    const auto cues = r.countdown(30, true, 1005);
    expectCue(cues, Cue::Level::hunch, "Countdown noch 30 s", Cue::Source::countdown, 101, "30 s");
    EXPECT_EQ(cues[0].when, "in_s");
    EXPECT_EQ(cues[0].inS, 30);
    EXPECT_EQ(cues[0].t, 1005);
    EXPECT_TRUE(r.countdown(29, true, 1006).empty());
    EXPECT_TRUE(r.countdown(1, true, 1034).empty());
    EXPECT_EQ(r.song.cue()->reason, "Countdown noch 30 s");
    EXPECT_EQ(r.song.phaseSince(), 1000);
}

TEST(SongHintTest, TheCountdownRunsOut)
{
    Rig r;
    r.countdown(30, true, 1000);
    const auto out = r.countdown(0, true, 1030);
    expectCue(out, Cue::Level::hunch, "Countdown abgelaufen", Cue::Source::countdown, 101, "run out");
    // The cue no longer lies ahead, so the time still to go must be cleared and not left at the
    // old 30 s.
    EXPECT_EQ(out[0].when, std::nullopt);
    EXPECT_EQ(out[0].inS, std::nullopt);
    EXPECT_EQ(out[0].t, 1030);
    EXPECT_EQ(r.song.phase(), Phase::expired);
    EXPECT_EQ(r.song.phaseSince(), 1030);

    Rig fresh;
    // At 45 s no hunch exists yet, so the run-out itself must open the cue. The final reading is
    // also not running, which at 0 still counts as expired.
    fresh.countdown(45, true, 1000);
    expectCue(fresh.countdown(0, false, 1045), Cue::Level::hunch, "Countdown abgelaufen", Cue::Source::countdown, 101,
              "no presentiment yet");

    Rig songRig;
    // The song slide is up before the countdown starts. Running out then leads straight to
    // lobpreis, without a stay in expired.
    songRig.song.screen(true, false, 990, 7, songRig.id);
    songRig.countdown(20, true, 1000);
    expectCue(songRig.countdown(0, true, 1020), Cue::Level::sure, "Liedfolie in ProPresenter", Cue::Source::screen, 101,
              "song slide on screen");
    EXPECT_EQ(songRig.song.phase(), Phase::lobpreis);
}

TEST(SongHintTest, AStoppedOrLostCountdown)
{
    Rig stopped;
    stopped.countdown(240, true, 1000);
    EXPECT_TRUE(stopped.countdown(240, false, 1001).empty());
    EXPECT_EQ(stopped.song.phase(), Phase::quiet);

    Rig closes;
    closes.countdown(25, true, 1000);
    // The timer stops showing 61 s, yet this counts as run out, because the last running reading
    // was 25 s. In the last scenario below that reading was 90 s, and the stop cancels the cue
    // instead.
    closes.song.countdown(CountdownState{"Countdown", 61, false, "timer", 1}, 1001, 7, closes.id);
    EXPECT_EQ(closes.song.phase(), Phase::expired);

    Rig lost;
    lost.countdown(50, true, 1000);
    // A countdown that vanishes at 50 s is taken as run out, while one that vanishes at 61 s just
    // returns to quiet. The last reading is kept, so rest still says 50.
    expectCue(lost.gone(1001), Cue::Level::hunch, "Countdown abgelaufen", Cue::Source::countdown, 101, "lost at 50");
    EXPECT_EQ(lost.song.phase(), Phase::expired);
    EXPECT_EQ(lost.song.lastCountdown()->rest, 50);

    Rig lostEarly;
    lostEarly.countdown(61, true, 1000);
    EXPECT_TRUE(lostEarly.gone(1001).empty());
    EXPECT_EQ(lostEarly.song.phase(), Phase::quiet);

    Rig withCue;
    withCue.countdown(30, true, 1000);
    withCue.countdown(90, true, 1001);
    expectCue(withCue.countdown(90, false, 1002), Cue::Level::over, "Countdown angehalten", Cue::Source::countdown, 101,
              "stopped with a presentiment");
    EXPECT_EQ(withCue.song.cue(), std::nullopt);
}

TEST(SongHintTest, SingingAfterTheCountdown)
{
    Rig r;
    r.countdown(0, true, 1000);
    r.countdown(5, true, 1001);
    r.countdown(0, true, 1005);
    ASSERT_EQ(r.song.phase(), Phase::expired);
    // These samples date from before the run-out at 1005 and must not count. If they did, the
    // sample at 1010 would already be the fourth and raise the cue too soon.
    r.singing(990, 3);
    EXPECT_TRUE(r.singing(1010, 3).empty());
    expectCue(r.singing(1013, 1), Cue::Level::sure, "Gesang nach dem Countdown", Cue::Source::singing, 101, "four");
    EXPECT_EQ(r.song.phase(), Phase::lobpreis);

    Rig slow;
    slow.countdown(5, true, 1000);
    slow.countdown(0, true, 1005);
    // Four samples again, but spread over 30 s, from 1010 to 1040, which is too thin to be taken
    // as singing.
    EXPECT_TRUE(slow.singing(1010, 4, 10).empty());

    Rig waits;
    waits.countdown(5, true, 1000);
    waits.countdown(0, true, 1005);
    // Waiting for worship ends exactly 600 s after the run-out at 1005: 1604 is still silent and
    // 1605 closes the cue.
    EXPECT_TRUE(waits.song.tick(1604, 7).empty());
    expectCue(waits.song.tick(1605, 7), Cue::Level::over, "kein Lobpreis erkannt", Cue::Source::countdown, 101,
              "600 s");
    EXPECT_EQ(waits.song.phase(), Phase::quiet);

    Rig slide;
    slide.countdown(5, true, 1000);
    slide.countdown(0, true, 1005);
    expectCue(slide.song.screen(true, false, 1006, 7, slide.id), Cue::Level::sure, "Liedfolie in ProPresenter",
              Cue::Source::screen, 101, "slide after run out");
}

TEST(SongHintTest, SongSlideAndSingingStartWorship)
{
    Rig r;
    // Two singing samples before the slide are enough for the slide to start worship at once.
    r.singing(1000, 2);
    expectCue(r.song.screen(true, false, 1010, 7, r.id), Cue::Level::sure, "Liedfolie und Gesang", Cue::Source::screen,
              101, "slide after two samples");

    Rig one;
    // With one sample the slide is not enough, and four are needed in all: 1000, 1011, 1012 and
    // 1013. The source is still the screen, although a sound sample completes the condition.
    one.singing(1000, 1);
    EXPECT_TRUE(one.song.screen(true, false, 1010, 7, one.id).empty());
    EXPECT_TRUE(one.singing(1011, 2).empty());
    expectCue(one.singing(1013, 1), Cue::Level::sure, "Liedfolie und Gesang", Cue::Source::screen, 101,
              "four samples with the slide up");

    Rig countdownPhase;
    // A running countdown holds back the start that the same slide and singing caused above. The
    // slide is remembered all the same, so the state can be used once the countdown ends.
    countdownPhase.countdown(100, true, 990);
    countdownPhase.singing(1000, 2);
    EXPECT_TRUE(countdownPhase.song.screen(true, false, 1010, 7, countdownPhase.id).empty());
    EXPECT_TRUE(countdownPhase.song.songSlide());
}

TEST(SongHintTest, WorshipEnds)
{
    // Taking the slide away at 1003 does not end worship, but it is needed here: with a song slide
    // up, speech would not end it either.
    const auto inWorship = [](Rig& r) {
        r.singing(1000, 2);
        r.song.screen(true, false, 1002, 7, r.id);
        r.song.screen(false, false, 1003, 7, r.id);
        ASSERT_EQ(r.song.phase(), Phase::lobpreis);
    };
    // Of 40 samples, 34 are 85 % speech and end worship, while 33 are 82.5 % and do not.
    const struct {
        int speech;
        bool ends;
    } shares[] = {{35, true}, {34, true}, {33, false}};
    for (const auto& s : shares) {
        Rig r;
        inWorship(r);
        r.samples(1010, 40, s.speech);
        const auto out = r.song.tick(1050, 7);
        if (!s.ends) {
            EXPECT_TRUE(out.empty()) << s.speech;
            continue;
        }
        expectCue(out, Cue::Level::over, "Rede erkannt", Cue::Source::screen, 101, std::to_string(s.speech));
        // Ending at 1050 locks new starts for 120 s. The singing and the slide that follow fall
        // before 1170 and would otherwise begin worship again.
        EXPECT_EQ(r.song.lockedUntil(), 1170);
        r.singing(1060, 4);
        EXPECT_TRUE(r.song.screen(true, false, 1100, 7, r.id).empty());
        EXPECT_EQ(r.song.phase(), Phase::quiet);
    }

    Rig withSlide;
    withSlide.singing(1000, 2);
    withSlide.song.screen(true, false, 1002, 7, withSlide.id);
    withSlide.samples(1010, 40, 40);
    // Even pure speech does not end worship while the song slide is up. Only the time limit does,
    // at 1002 + 5400 = 6402.
    EXPECT_TRUE(withSlide.song.tick(1050, 7).empty());
    EXPECT_TRUE(withSlide.song.tick(6401, 7).empty());
    expectCue(withSlide.song.tick(6402, 7), Cue::Level::over, "Lobpreis vorbei (Zeit)", Cue::Source::screen, 101,
              "5400 s");

    Rig young;
    inWorship(young);
    young.samples(1003, 40, 40);
    // Worship is just 44 s old here, so pure speech does not end it yet; the loop above ticks at
    // 48 s.
    EXPECT_TRUE(young.song.tick(1046, 7).empty());

    Rig announcement;
    inWorship(announcement);
    // An announcement on the screen ends worship without any speech and sets the same 120 s lock,
    // from 1100 to 1220.
    expectCue(announcement.song.screen(false, true, 1100, 7, announcement.id), Cue::Level::over,
              "Leinwand zeigt Ansage", Cue::Source::screen, 101, "announcement slide");
    EXPECT_EQ(announcement.song.lockedUntil(), 1220);
}

// The classifier delivers one window every 1.5 s, at most 30 in the 45 s look-back: speech
// ends worship by the share of the time it fills, and a classifier that delivers only now
// and then has not heard enough to end it.
TEST(SongHintTest, SpeechAtTheClassifiersRateEndsWorship)
{
    // At the tick, the last 45 s hold 30 windows for a step of 1.5. Every seventh silent leaves 26
    // of 30, about 87 %, which ends worship; every fifth leaves 24 of 30, or 80 %, which does not.
    // A step of 5 leaves only 9 windows, too few although all are speech.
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
        r.song.screen(true, false, 1002, 7, r.id);
        r.song.screen(false, false, 1003, 7, r.id);
        int i = 0;
        for (double t = 1010; t <= 1060; t += c.step, ++i)
            r.song.sound(false, c.notSpeechEvery == 0 || i % c.notSpeechEvery != 0, t, 7, r.id);
        const auto out = r.song.tick(1060.5, 7);
        if (!c.ends) {
            EXPECT_TRUE(out.empty()) << c.name;
            EXPECT_EQ(r.song.phase(), Phase::lobpreis) << c.name;
            continue;
        }
        expectCue(out, Cue::Level::over, "Rede erkannt", Cue::Source::screen, 101, c.name);
    }
}

TEST(SongHintTest, EndingResetsEvenWithoutACue)
{
    Rig r;
    // Slide, samples and a stopped countdown each leave state behind without raising a cue. Ending
    // must clear all of it, or it would leak into the next start.
    r.song.screen(true, false, 1000, 7, r.id);
    r.samples(1000, 3, 1);
    r.song.countdown(CountdownState{"Countdown", 300, false, "timer", 1}, 1001, 7, r.id);
    EXPECT_TRUE(r.song.finish("Reset", 1002, 7).empty());
    EXPECT_EQ(r.song.phase(), Phase::quiet);
    EXPECT_TRUE(r.song.windowSeconds().empty());
    EXPECT_EQ(r.song.lastCountdown(), std::nullopt);
    EXPECT_FALSE(r.song.songSlide());

    Rig worship;
    worship.singing(1000, 2);
    worship.song.screen(true, false, 1002, 7, worship.id);
    // With a cue open, the reason passed in becomes the reason of the closing cue, which keeps its
    // id and source.
    expectCue(worship.song.finish("Pause", 1003, 7), Cue::Level::over, "Pause", Cue::Source::screen, 101, "ended");
}

TEST(SongHintTest, PhaseNames)
{
    // Parsing is case-sensitive, and an unknown spelling gives nullopt. The text of a phase may
    // differ from its enumerator, as with expired.
    EXPECT_EQ(enumFromString<Phase>("lobpreis"), Phase::lobpreis);
    EXPECT_EQ(enumFromString<Phase>("Lobpreis"), std::nullopt);
    EXPECT_EQ(toString(Phase::expired), "abgelaufen");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
