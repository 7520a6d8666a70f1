/*
 * Checks what the cue planner does with two sources of advice: the fast lookahead answer and the
 * slower plan of the cue director. Lookahead proposals are vetted against the running order,
 * capped in confidence and, with the director on, held for its check or blocked after a rejection.
 * The director's plan raises cues, schedules later ones, ends hunches and hides what is on air.
 * The planner's fields carry the state between the two, above all active, held, suppressed,
 * scheduled and armed. Notes explain what was dropped or changed, so their texts are tested as
 * well.
 */
#include <gtest/gtest.h>

#include "core/cues/planner/CuePlanner.hpp"
#include "core/cues/planner/PlannerFixture.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::candidate;
using test::summary;
using Strings = std::vector<std::string>;
using Q = Cue::Source;
using A = Cue::Kind;
using W = CueDirectorStep::When;

// Wraps candidates as one proposal of a lookahead answer; the reason is what the resulting cue
// later shows.
LookaheadAnswer::Proposal suggestion(std::vector<Cue::Candidate> list, std::string reason = "Claude")
{
    return {std::move(list), std::move(reason)};
}

// Builds a planner whose last sentence announces a reading, so verse guesses escape the 50 % cap.
// The flag switches the director's setting and its availability together.
CuePlanner readingContext(bool cueDirector = false)
{
    auto p = test::allowedPlanner(test::plannerOrder(), test::plannerSettings(cueDirector));
    p.cueDirectorAvailable = cueDirector;
    p.context = {"Wir schlagen jetzt die Bibel auf"};
    return p;
}

TEST(CuePlannerLookahead, VettingNotesAndCapsTable)
{
    // top is the expected confidence of the leading candidate, and empty means no cue. The caps
    // apply one after the other, each with a note: 95 % becomes 85 %, then 50 % without a reading
    // signal. In the third case E1 stands last with 90 % and is dropped, so E2 leads with 80 %. A
    // guess of 25 % goes while the one beside it stays.
    const struct {
        const char* name;
        bool readingSignal;
        std::vector<Cue::Candidate> verse;
        Strings notes;
        std::optional<double> top;
    } cases[] = {
        {"a part id becomes its entry, capped",
         true,
         {candidate("A2", 0.95)},
         {"Vers E2/A2: 95 % → 85 % (Claude allein höchstens 85 %)"},
         0.85},
        {"no reading signal caps further",
         false,
         {candidate("A2", 0.95)},
         {"Vers E2/A2: 95 % → 85 % (Claude allein höchstens 85 %)",
          "Vers E2/A2: 85 % → 50 % (kein Lese-Signal → höchstens 50 %)"},
         0.5},
        {"a fourth candidate goes",
         true,
         {candidate("E2", 0.8), candidate("E3", 0.7), candidate("E4", 0.6), candidate("E1", 0.9)},
         {"Vers: 1 Kandidat(en) nicht im Ablauf oder falsche Art → ignoriert"},
         0.8},
        {"too unsure", true, {candidate("E3", 0.25), candidate("E4", 0.7)}, {"Vers: 1 unter 30 % → ignoriert"}, 0.7},
        {"nothing left",
         true,
         {candidate("Z9", 0.9)},
         {"Vers: 1 Kandidat(en) nicht im Ablauf oder falsche Art → ignoriert"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = c.readingSignal ? readingContext() : test::allowedPlanner();
        // The answer carries the id of the running request and must clear it even when no proposal
        // survives, as in the last case.
        p.inFlight = 3;
        LookaheadAnswer answer;
        answer.verse = suggestion(c.verse);
        const auto cues = p.answer(answer, 3, 1000);
        EXPECT_FALSE(p.inFlight);
        EXPECT_EQ(p.notes, c.notes);
        ASSERT_EQ(cues.size(), c.top ? 1u : 0u);
        if (c.top) {
            EXPECT_EQ(cues[0].candidates[0].confidence, *c.top);
            EXPECT_EQ(cues[0].source, Q::claude);
            EXPECT_EQ(cues[0].level, Cue::Level::hunch);
        }
    }
}

TEST(CuePlannerLookahead, ShownPausedAndNotAllowed)
{
    auto p = readingContext();
    p.markShown("E3", std::nullopt, 999);
    LookaheadAnswer answer;
    answer.verse = suggestion({candidate("E3", 0.8)});
    EXPECT_TRUE(p.answer(answer, 1, 1000).empty());
    // The entry was shown one second before the answer, so the guess is struck with its own note.
    EXPECT_EQ(p.notes, Strings{"Vers: E3 schon gezeigt → gestrichen"});

    p.pause(1001);
    p.inFlight = 7;
    EXPECT_TRUE(p.answer(answer, 7, 1002).empty());
    EXPECT_EQ(p.notes, Strings{"verworfen: KI-Regie pausiert"});
    // A discarded answer still ends its request, otherwise the planner would go on waiting for one
    // that has already come.
    EXPECT_FALSE(p.inFlight);

    auto q = test::allowedPlanner();
    q.setAllowed(false, 1000);
    EXPECT_TRUE(q.answer(LookaheadAnswer{}, 1, 1001).empty());
    // An empty answer is dropped silently; a note is written only when there was something to
    // discard.
    EXPECT_TRUE(q.notes.empty());
    EXPECT_TRUE(q.answer(answer, 1, 1001).empty());
    EXPECT_EQ(q.notes, Strings{"verworfen: gerade nicht erlaubt (Lobpreis/Pause)"});
}

TEST(CuePlannerLookahead, AReadingInProgressStrikesOtherVersesOfItsChapter)
{
    auto p = readingContext();
    p.raiseSure(A::verse, candidate("E2", 1, "A1"), Q::passage, "x", 990);
    // The read share and the start at 990 make E2 count as being read at 1000. E3 is struck
    // because it lies in the same chapter; E4 stays as the single candidate.
    p.active[0].cue.wasRead = 0.4;
    LookaheadAnswer answer;
    answer.verse = suggestion({candidate("E3", 0.8), candidate("E4", 0.6)});
    const auto cues = p.answer(answer, 1, 1000);
    EXPECT_EQ(p.notes.back(), "Vers: anderer Vers aus dem Kapitel, das gerade gelesen wird → gestrichen");
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(cues[0].candidates.size(), 1u);
    EXPECT_EQ(cues[0].candidates[0].id, "E4");
}

TEST(CuePlannerLookahead, ASpeakerGuessNeverGoesOnAirByItself)
{
    auto p = readingContext();
    LookaheadAnswer answer;
    answer.speaker = suggestion({candidate("P1", 0.99)});
    const auto cues = p.answer(answer, 1, 1000);
    ASSERT_EQ(cues.size(), 1u);
    // Even 99 % stays a hunch, capped at 85 %. The name comes from the running order, as the
    // proposal gives only the id.
    EXPECT_EQ(cues[0].level, Cue::Level::hunch);
    EXPECT_EQ(cues[0].candidates[0].confidence, 0.85);
    EXPECT_EQ(cues[0].candidates[0].name, "Matthias Müller");
    EXPECT_EQ(p.notes, Strings{"Redner P1: 99 % → 85 % (Claude allein nie sicher, höchstens 85 %)"});
}

TEST(CuePlannerLookahead, AnnouncementCapsTable)
{
    const struct {
        const char* name;
        const char* said;
        const char* id;
        double markerAgo;
        double top;
        Strings notes;
    } cases[] = {
        {"no screen talk, no title",
         "und dann noch etwas",
         "N1",
         1000,
         0.85,
         {"Ansage N1: 95 % → 85 % (kein Leinwand-Signal, Titel nicht gesagt)"}},
        {"screen talk", "schaut euch das Video an", "N1", 1000, 0.95, {}},
        {"a heading long after a marker",
         "und dann noch etwas",
         "H2",
         40,
         0.5,
         {"Ansage H2: 95 % → 50 % (Überschrift ohne Ankündigung/wörtlichen Titel)"}},
        {"a heading just after a marker", "und dann noch etwas", "H2", 20, 0.95, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = test::allowedPlanner();
        p.context = {c.said};
        // The marker's age decides for headings: 40 s after it H2 drops to 50 %, 20 s after it the
        // full 95 % stays, even without talk of the screen. The ordinary announcement N1 is capped
        // at 85 % unless the screen is mentioned.
        p.lastMarkerAt = 1000 - c.markerAgo;
        LookaheadAnswer answer;
        answer.announcement = suggestion({candidate(c.id, 0.95)});
        const auto cues = p.answer(answer, 1, 1000);
        ASSERT_EQ(cues.size(), 1u);
        EXPECT_EQ(cues[0].candidates[0].confidence, c.top);
        EXPECT_EQ(p.notes, c.notes);
    }
}

TEST(CuePlannerLookahead, TheDirectorGateTable)
{
    const struct {
        const char* name;
        double confidence;
        std::optional<double> rejectedAgo;
        bool passes;
        std::string noteEnd;
    } cases[] = {
        {"held for the check", 0.7, {}, false, " – wartet auf Prüfung durch den Regie-Denker"},
        {"confident enough", 0.8, {}, true, ""},
        {"rejected lately", 0.85, 5.0, false, ": vom Regie-Denker verworfen, noch 15 s gesperrt"},
        {"rejected but very sure", 0.9, 5.0, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = readingContext(true);
        // Talk of the screen keeps the 85 % cap for announcements out of the way, so that the
        // director's gate alone decides, in particular for the 0.9 case.
        p.context = {"schaut euch das Video an"};
        // suppressed holds the end of the lock: a rejection 5 s ago with a lock of 20 s ends at
        // 1015, which leaves the 15 s named in the note. 85 % is stopped by it, 90 % breaks
        // through. With no lock, 70 % is held and 80 % passes.
        if (c.rejectedAgo) p.suppressed["N1"] = 1000 - *c.rejectedAgo + 20;
        LookaheadAnswer answer;
        answer.announcement = suggestion({candidate("N1", c.confidence)});
        const auto cues = p.answer(answer, 1, 1000);
        EXPECT_EQ(cues.size(), c.passes ? 1u : 0u);
        if (!c.passes) {
            ASSERT_FALSE(p.notes.empty());
            EXPECT_TRUE(p.notes.back().ends_with(c.noteEnd)) << p.notes.back();
        }
        if (!c.passes && !c.rejectedAgo) {
            EXPECT_EQ(p.held.size(), 1u);
            // A held guess also asks for a director request, as the director's plan is what
            // releases or drops it.
            EXPECT_EQ(p.cueDirectorWanted, CueDirectorRequest::Trigger::hunch);
        }
    }
}

TEST(CuePlannerLookahead, NoNewCueNotes)
{
    auto p = readingContext();
    LookaheadAnswer answer;
    answer.verse = suggestion({candidate("E3", 0.4)});
    EXPECT_TRUE(p.answer(answer, 1, 1000).empty());
    // 40 % survives the vetting limit of 30 %, but a new hunch needs 50 %, so it ends in a note.
    EXPECT_EQ(p.notes, Strings{"Vers E3: 40 % – unter 50 %, keine neue Vorahnung"});
    EXPECT_EQ(CuePlanner::percentText(0.3), "30 %");
    // Halves round up: 12.5 becomes 13.
    EXPECT_EQ(CuePlanner::percentText(0.125), "13 %");
}

TEST(CuePlannerCueDirectorRequest, PacingTable)
{
    auto p = readingContext(true);
    p.cueDirectorWanted = CueDirectorRequest::Trigger::passage;
    auto first = p.cueDirectorRequest(1000);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, 1);
    EXPECT_EQ(first->trigger, CueDirectorRequest::Trigger::passage);
    EXPECT_EQ(first->stable, p.cueDirectorStable);
    EXPECT_TRUE(first->context.empty());
    p.cueDirector(CueDirectorPlan{}, 1, 1000, 1000.5);
    p.cueDirectorWanted = CueDirectorRequest::Trigger::hunch;
    // One second after the first request is too early. The wish moves from cueDirectorWanted into
    // the pacing, where it survives until 1003 and goes out without being raised again.
    EXPECT_FALSE(p.cueDirectorRequest(1001));
    EXPECT_EQ(p.cueDirectorPacing.pending, CueDirectorRequest::Trigger::hunch);
    EXPECT_FALSE(p.cueDirectorWanted);
    const auto second = p.cueDirectorRequest(1003);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id, 2);
    EXPECT_EQ(second->trigger, CueDirectorRequest::Trigger::hunch);
    p.cueDirectorFailed(1);
    // The failure of request 1 comes late and must leave request 2 running; only its own id clears
    // it.
    EXPECT_EQ(p.cueDirectorPacing.inFlight, 2);
    p.cueDirectorFailed(2);
    EXPECT_FALSE(p.cueDirectorPacing.inFlight);

    auto off = readingContext(false);
    off.cueDirectorWanted = CueDirectorRequest::Trigger::passage;
    EXPECT_FALSE(off.cueDirectorRequest(1000));
    // With the director off, the wish is dropped and not kept, so it can't fire once the director
    // is switched on.
    EXPECT_FALSE(off.cueDirectorWanted);
}

TEST(CuePlannerCueDirectorRequest, StateLines)
{
    auto p = readingContext(true);
    auto order = test::plannerOrder();
    // An entry with nothing but id and kind has no label, and its line shows empty brackets.
    RunningOrder::Entry bare;
    bare.id = "E9";
    bare.art = RunningOrderKind::announcement;
    order.entries.push_back(bare);
    p.setRunningOrder(order, 990);
    p.raiseSure(A::verse, candidate("E2", 1, "A2"), Q::passage, "x", 988);
    // Start, read share and last reading are set by hand: created at 988 gives "since 12 s", and a
    // last reading 2 s ago counts as reading now.
    p.active[0].created = 988;
    p.active[0].cue.wasRead = 0.4;
    p.active[0].lastRead = 998;
    p.raiseSure(A::announcement, candidate("E9", 1), Q::passage, "x", 990);
    p.propose(A::speaker, {candidate("P1", 0.85)}, "x", Q::cueDirector, 990);
    CueDirectorPlan plan;
    p.lastPlan = CuePlanner::LastPlan{960, plan};
    // Nine shown entries leave eight lines, newest first: E8 was shown at 908, which is 92 s
    // before 1000.
    for (int i = 0; i < 9; ++i) p.shownAt["E" + std::to_string(i)] = 900 + i;
    const auto z = p.snapshot(1000, CueDirectorRequest::Trigger::overlay);
    EXPECT_EQ(z.onBroadcast,
              (Strings{"E2/A2 (Johannes 3,17-18) since 12 s, read 40 %, he is reading it now", "E9 () since 10 s"}));
    // Printed with one decimal, 0.85 becomes 0.8, because the double lies just below 0.85. The
    // step line further down prints two decimals.
    EXPECT_EQ(z.hunches, Strings{"P1 (Matthias Müller) 0.8 (your plan)"});
    EXPECT_EQ(z.lastPlan, "40 s ago: nothing coming");
    // The stored plan has no steps, and its age counts from 960.
    EXPECT_EQ(z.recentlyShown.size(), 8u);
    EXPECT_EQ(z.recentlyShown.front(), "E8 92 s ago");
    EXPECT_EQ(z.occasion, "a lower third just went on or off air");
    EXPECT_FALSE(z.screen);
    // A step that names a part is written with the part's id alone, not with the entry in front.
    EXPECT_EQ(CuePlanner::stepLine(CueDirectorStep("E3", std::string("E3b"), W::inS, 10.0, 0.85, "")),
              "E3b in_s 10 s 0.85");
}

CueDirectorPlan planOf(std::vector<CueDirectorStep> steps, std::optional<CueDirectorHide> fade = std::nullopt)
{
    CueDirectorPlan plan;
    plan.next = std::move(steps);
    plan.hide = std::move(fade);
    return plan;
}

TEST(CuePlannerPlan, StepTimingTable)
{
    // armedFor is the number of seconds after 1000 for which the entry stays armed; empty means
    // not armed. A verse needs 90 % to go on air at once, a speaker manages it with 85 %. A delay
    // of 1.5 s counts as now. For a start of reading the entry is only armed and shown as a hunch,
    // and the sure cue waits for recognition to hear the reading.
    const struct {
        const char* name;
        const char* id;
        W when;
        std::optional<double> inS;
        double confidence;
        Strings cues;
        Strings notes;
        std::size_t scheduled;
        std::optional<double> armedFor;
    } cases[] = {
        {"a verse now below its threshold",
         "E4",
         W::immediately,
         {},
         0.85,
         {"vers vorahnung E4 gleich"},
         {"E4 jetzt mit 85 %: unter 90 % → nur Vorahnung"},
         0,
         {}},
        {"a speaker now", "P1", W::immediately, {}, 0.85, {"sprecher sicher P1 gleich"}, {}, 0, {}},
        {"too unsure", "E4", W::immediately, {}, 0.25, {}, {"E4: 25 % – zu unsicher, ignoriert"}, 0, {}},
        {"not in the running order", "Z9", W::immediately, {}, 0.9, {}, {"Z9: nicht im Ablauf, ignoriert"}, 0, {}},
        {"later", "E4", W::inS, 12.0, 0.95, {}, {}, 2, 27},
        {"soon", "E4", W::inS, 6.0, 0.95, {"vers vorahnung E4 gleich"}, {}, 1, 25},
        {"at once", "E4", W::inS, 1.5, 0.95, {"vers sicher E4 gleich"}, {}, 0, {}},
        {"without a delay", "E4", W::inS, {}, 0.5, {"vers vorahnung E4 gleich"}, {}, 0, 25},
        {"when the reading begins",
         "E4",
         W::atStartRead,
         {},
         0.95,
         {"vers vorahnung E4 gleich"},
         {"E4: vorgemerkt – sicher erst, wenn die Erkennung das Lesen hört"},
         0,
         25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = readingContext(true);
        // The plan was asked for at 990 and arrives at 1000; the delays of its steps count from
        // the arrival.
        const auto cues = p.cueDirector(
            planOf({CueDirectorStep(c.id, std::nullopt, c.when, c.inS, c.confidence, "gleich")}), 1, 990, 1000);
        EXPECT_EQ(summary(cues), c.cues);
        EXPECT_EQ(p.notes, c.notes);
        EXPECT_EQ(p.scheduled.size(), c.scheduled);
        EXPECT_EQ(p.armed.contains("E4"), c.armedFor.has_value());
        if (c.armedFor) {
            EXPECT_EQ(p.armed.at("E4").until, 1000 + *c.armedFor);
        }
        if (c.when == W::inS && c.inS == 12.0) {
            // A step in 12 s means 1012. Two actions are queued for it, one 5 s before and one 1 s
            // before that moment. With 6 s the hunch goes out at once and one action stays queued.
            EXPECT_EQ(p.scheduled[0].due, 1007);
            EXPECT_EQ(p.scheduled[1].due, 1011);
        }
        if (!cues.empty() && c.when == W::inS && c.confidence < 0.9) {
            // A step without a delay is treated as one in 5 s.
            EXPECT_EQ(cues[0].inS, 5.0);
        }
    }
}

TEST(CuePlannerPlan, TwoStepsForOneEntryUseTheFirst)
{
    auto p = readingContext(true);
    const auto cues = p.cueDirector(planOf({CueDirectorStep("P1", std::nullopt, W::immediately, std::nullopt, 0.9, "a"),
                                            CueDirectorStep("P1", std::nullopt, W::wait, std::nullopt, 0.9, "b")}),
                                    1, 990, 1000);
    EXPECT_EQ(summary(cues), Strings{"sprecher sicher P1 a"});
    // The second step would lock P1 as not expected yet; as it is ignored, no lock may remain.
    EXPECT_FALSE(p.suppressed.contains("P1"));
}

TEST(CuePlannerPlan, GuessesTheDirectorDoesNotExpectEndAndAreLocked)
{
    auto p = readingContext(true);
    p.propose(A::verse, {candidate("E3", 0.85)}, "Claude", Q::claude, 980);
    p.propose(A::speaker, {candidate("P1", 0.85)}, "Claude", Q::claude, 980);
    // Proposed at 995, after the plan was asked for at 990, so the director could not know this
    // guess. Its silence about N1 is no rejection, and N1 is the one cue that stays active.
    p.propose(A::announcement, {candidate("N1", 0.85)}, "Claude", Q::claude, 995);
    const auto cues = p.cueDirector(planOf({CueDirectorStep("P1", std::nullopt, W::wait, std::nullopt, 0.6, "später")}),
                                    1, 990, 1000);
    EXPECT_EQ(summary(cues), (Strings{"sprecher vorbei P1 Regie: noch nicht", "vers vorbei E3 Regie: nicht erwartet"}));
    // The two guesses end for different reasons: P1 is named with "wait", E3 is missing from the
    // plan. Both are locked for 20 s, until 1020.
    EXPECT_EQ(p.notes, (Strings{"Vorahnung P1 beendet (noch nicht), 20 s gesperrt",
                                "Vorahnung E3 beendet (nicht erwartet), 20 s gesperrt"}));
    EXPECT_EQ(p.active.size(), 1u);
    EXPECT_EQ(p.suppressed.at("E3"), 1020);
    LookaheadAnswer answer;
    answer.verse = suggestion({candidate("E3", 0.85)});
    EXPECT_TRUE(p.answer(answer, 2, 1010).empty());
    // At 1010 half of the lock is left, and the fast guess of 85 % can't reopen E3.
    EXPECT_TRUE(p.notes.back().ends_with(": vom Regie-Denker verworfen, noch 10 s gesperrt"));
}

TEST(CuePlannerPlan, HeldGuessesAreReleasedOrDropped)
{
    auto p = readingContext(true);
    p.held.push_back({A::verse, {candidate("E4", 0.7)}, "Claude", 990});
    p.held.push_back({A::speaker, {candidate("P1", 0.7)}, "Claude", 990});
    // Held since 970, so older than the other two. It leaves neither a cue nor a note, yet the
    // list must be empty afterwards.
    p.held.push_back({A::announcement, {candidate("N1", 0.7)}, "Claude", 970});
    const auto cues = p.cueDirector(planOf({CueDirectorStep("E4", std::nullopt, W::wait, std::nullopt, 0.6, "x"),
                                            CueDirectorStep("P1", std::nullopt, W::inS, 20.0, 0.6, "y")}),
                                    1, 990, 1000);
    EXPECT_EQ(summary(cues), Strings{"sprecher vorahnung P1 Claude"});
    // A step with "wait" counts as not expected and E4 stays dark. A step in 20 s counts as
    // expected, so P1 goes out as a hunch with the reason of the fast guess.
    EXPECT_EQ(p.notes, (Strings{"schnelle Vorahnung E4 geprüft: nicht erwartet → bleibt dunkel",
                                "schnelle Vorahnung P1 geprüft: erwartet → geht hinaus"}));
    EXPECT_TRUE(p.held.empty());
}

TEST(CuePlannerPlan, FadeOutsTable)
{
    // word is the hide text put on the cue, and afterReading the flag on the active cue. Hiding at
    // once yields two cues, the announcement and the end; the other cases leave the cue active for
    // now.
    const struct {
        const char* name;
        CueDirectorHide::When when;
        std::optional<double> inS;
        bool reading;
        Strings cues;
        std::optional<std::string> word;
        bool afterReading;
    } cases[] = {
        {"now",
         CueDirectorHide::When::immediately,
         {},
         false,
         {"vers sicher E4 Regie: ausblenden – fertig", "vers vorbei E4 Regie: ausblenden"},
         "jetzt",
         false},
        {"now while reading",
         CueDirectorHide::When::immediately,
         {},
         true,
         {"vers sicher E4 Regie: ausblenden – fertig"},
         "nach_lesen",
         true},
        {"in ten seconds",
         CueDirectorHide::When::inS,
         10.0,
         false,
         {"vers sicher E4 Regie: ausblenden – fertig"},
         "in_s",
         false},
        {"after reading",
         CueDirectorHide::When::afterRead,
         {},
         false,
         {"vers sicher E4 Regie: ausblenden – fertig"},
         "nach_lesen",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = readingContext(true);
        p.raiseSure(A::verse, candidate("E4", 1), Q::passage, "x", 990);
        // Read 2 s ago means still reading, which turns hiding now into hiding after the reading,
        // so the text doesn't vanish under the reader.
        if (c.reading) p.active[0].lastRead = 998;
        // An older hide is already queued for 1003. The new one must replace it, otherwise E4
        // would go at 1003 and not at 1010.
        p.scheduled.push_back({1003, {CuePlanner::Planned::Was::hide, A::verse, {}, "alt", 0, 1}});
        const auto cues = p.cueDirector(planOf({}, CueDirectorHide{"E4", c.when, c.inS, "fertig"}), 1, 990, 1000);
        EXPECT_EQ(summary(cues), c.cues);
        EXPECT_EQ(cues[0].hide, c.word);
        if (!p.active.empty()) {
            EXPECT_EQ(p.active[0].hideAfterRead, c.afterReading);
        }
        if (c.when == CueDirectorHide::When::inS) {
            ASSERT_EQ(p.scheduled.size(), 1u);
            EXPECT_EQ(p.scheduled[0].due, 1010);
            EXPECT_EQ(cues[0].hideIn, 10.0);
        }
        if (c.reading) {
            EXPECT_EQ(p.notes, Strings{"Ausblenden E4 jetzt: er liest noch → erst nach dem Lesen"});
        }
    }
    auto p = readingContext(true);
    EXPECT_TRUE(
        p.cueDirector(planOf({}, CueDirectorHide{"E4", CueDirectorHide::When::immediately, {}, "x"}), 1, 990, 1000)
            .empty());
    // Nothing is on air here, so the hide has no target and ends in a note.
    EXPECT_EQ(p.notes, Strings{"Ausblenden E4: ist nicht auf Sendung, ignoriert"});
}

TEST(CuePlannerPlan, APlanWhilePausedOrNotAllowedIsDiscarded)
{
    auto p = readingContext(true);
    p.setAllowed(false, 995);
    EXPECT_TRUE(p.cueDirector(planOf({}), 1, 990, 1000).empty());
    // A plan without steps or a hide is discarded without a word, one with a step leaves a note.
    EXPECT_TRUE(p.notes.empty());
    EXPECT_TRUE(p.cueDirector(planOf({CueDirectorStep("E4", std::nullopt, W::immediately, std::nullopt, 0.95, "x")}), 1,
                              990, 1000)
                    .empty());
    EXPECT_EQ(p.notes, Strings{"verworfen: gerade nicht erlaubt (Lobpreis/Pause)"});
    // The discarded plan isn't remembered either, so a later request does not quote it as the last
    // plan.
    EXPECT_FALSE(p.lastPlan);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
