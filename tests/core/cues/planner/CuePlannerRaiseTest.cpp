/*
 * Drives the two ways a cue comes up: propose for guesses and raiseSure for certain ones, with
 * proposeTimed adding a time to a guess. Each test starts from a fresh allowedPlanner and passes
 * the clock in as a plain number of seconds, so windows and locks are tested without waiting. The
 * returned vector holds just what is worth reporting, while the planner's own state may change
 * even when that vector is empty, so the tests check both. Candidates name entries and parts of
 * the fixture's running order.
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

TEST(CuePlannerRaise, ProposeCreatesThenUpdatesSilentlyUnlessTheChangeIsWorthReporting)
{
    // The first guess stands at 0.85. Moves of 0.05 down (0.80) and 0.10 up (0.95) stay silent,
    // while drops of 0.15 (0.70) and 0.20 (0.65) are reported.
    const struct {
        double second;
        bool reported;
    } cases[] = {{0.80, false}, {0.65, true}, {0.95, false}, {0.70, true}};
    for (const auto& c : cases) {
        auto p = test::allowedPlanner();
        p.latestSeq = 4;
        const auto first = p.propose(A::verse, {candidate("E3", 0.85)}, "Claude", Q::claude, 1000);
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0].level, Cue::Level::hunch);
        EXPECT_EQ(first[0].source, Q::claude);
        EXPECT_EQ(first[0].seq, 4);
        EXPECT_EQ(p.nextCueID, 2);
        const auto again = p.propose(A::verse, {candidate("E3", c.second)}, "Claude", Q::claude, 1001);
        EXPECT_EQ(again.size(), c.reported ? 1u : 0u) << c.second;
        // The stored cue takes the new confidence in the silent cases too, and it keeps id 1: an
        // update never opens a second cue.
        EXPECT_EQ(p.active[0].cue.candidates[0].confidence, c.second);
        EXPECT_EQ(p.active[0].cue.id, 1);
    }
}

TEST(CuePlannerRaise, ProposeLockWindowsTable)
{
    // A verse that expired 60 s ago comes back at 0.85 but not at 0.7; after 91 s 0.7 is enough.
    // An announcement is still held at 120 s even with 0.85 and is free at 151 s. The last row has
    // no lock left to blame: 0.4 is too weak to open a cue of its own.
    const struct {
        const char* name;
        A art;
        const char* id;
        double expiredAgo;
        double confidence;
        std::size_t cues;
    } cases[] = {
        {"verse inside the lock", A::verse, "E3", 60, 0.7, 0},
        {"verse confident enough", A::verse, "E3", 60, 0.85, 1},
        {"verse after the lock", A::verse, "E3", 91, 0.7, 1},
        {"announcement inside its longer lock", A::announcement, "N1", 120, 0.85, 0},
        {"announcement after its lock", A::announcement, "N1", 151, 0.85, 1},
        {"weak guess with nothing waiting", A::verse, "E4", 1000, 0.4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = test::allowedPlanner();
        // The key has the form candidateKey gives, the id, a slash and then the part. Without the
        // trailing slash the lock would not be found and the rows expecting no cue would fail.
        p.expiredAt[std::string(c.id) + "/"] = 2000 - c.expiredAgo;
        EXPECT_EQ(p.propose(c.art, {candidate(c.id, c.confidence)}, "Claude", Q::claude, 2000).size(), c.cues);
    }
}

TEST(CuePlannerRaise, AWeakGuessUpdatesAWaitingPresentimentUnlessARuleRaisedItMoreSurely)
{
    auto p = test::allowedPlanner();
    // The waiting guess has 0.7 from a spoken passage. A 0.4 guess for E4 leaves it alone, yet 0.6
    // from a quotation replaces it, although that is also below 0.7.
    p.propose(A::verse, {candidate("E3", 0.7)}, "Kapitel genannt", Q::passage, 1000);
    EXPECT_TRUE(p.propose(A::verse, {candidate("E4", 0.4)}, "Claude", Q::claude, 1001).empty());
    EXPECT_EQ(p.active[0].cue.candidates[0].id, "E3");
    EXPECT_EQ(p.propose(A::verse, {candidate("E4", 0.6)}, "Folie", Q::quote, 1002).size(), 1u);
    EXPECT_EQ(p.active[0].cue.candidates[0].id, "E4");

    // Here the waiting guess comes from the screen at 0.8, and the director's 0.7 for another
    // verse does not displace it.
    auto q = test::allowedPlanner();
    q.propose(A::verse, {candidate("E4", 0.8)}, "Leinwand", Q::screen, 1000);
    EXPECT_TRUE(q.propose(A::verse, {candidate("E3", 0.7)}, "Regie", Q::cueDirector, 1001).empty());
    EXPECT_EQ(q.active[0].cue.candidates[0].id, "E4");
}

TEST(CuePlannerRaise, AnOldPresentimentKeepsItsUpdateTime)
{
    // The same guess comes three times. The repeat 30 s after the first moves the update time to
    // 1030, the one after 50 s leaves it there, so repetition alone does not keep a presentiment
    // fresh.
    auto p = test::allowedPlanner();
    p.propose(A::verse, {candidate("E3", 0.7)}, "x", Q::passage, 1000);
    p.propose(A::verse, {candidate("E3", 0.7)}, "x", Q::passage, 1030);
    EXPECT_EQ(p.active[0].updated, 1030);
    p.propose(A::verse, {candidate("E3", 0.7)}, "x", Q::passage, 1050);
    EXPECT_EQ(p.active[0].updated, 1030);
}

TEST(CuePlannerRaise, AConfidentAnnouncementGuessGoesSureUnlessAnOverviewListedIt)
{
    auto order = test::plannerOrder();
    // The text of U1 contains the title of N1, which is what makes U1 an overview that listed it.
    order.entries.push_back(RunningOrder::Entry{"U1", RunningOrderKind::announcement, std::nullopt, std::nullopt,
                                                std::nullopt, std::nullopt, std::string("Übersicht"),
                                                std::string("Heute: die Gemeindefreizeit im Sommer und mehr")});
    // With U1 shown 120 s ago, a guess of 0.95 stays a presentiment and is lowered to 0.85. After
    // 301 s the overview no longer counts and the same guess goes sure.
    const struct {
        double shownAgo;
        Cue::Level level;
    } cases[] = {{120, Cue::Level::hunch}, {301, Cue::Level::sure}};
    for (const auto& c : cases) {
        auto p = test::allowedPlanner(order);
        p.markShown("U1", std::nullopt, 2000 - c.shownAgo);
        const auto cues = p.propose(A::announcement, {candidate("N1", 0.95)}, "Claude", Q::claude, 2000);
        ASSERT_EQ(cues.size(), 1u);
        EXPECT_EQ(cues[0].level, c.level);
        if (c.level == Cue::Level::hunch) {
            EXPECT_EQ(cues[0].candidates[0].confidence, 0.85);
        }
    }
}

TEST(CuePlannerRaise, RaiseSureReEmitsTable)
{
    // Raising a sure cue again is silent unless it brings news: another part, or a quotation or
    // the voice as its source. A missing part counts as the cue's own part, so that row stays
    // silent too.
    const struct {
        const char* name;
        Q second;
        std::optional<std::string> part;
        bool emitted;
        bool readingReset;
    } cases[] = {
        {"same part, same source", Q::passage, "A1", false, false},
        {"same part, a quotation", Q::quote, "A1", true, false},
        {"same part, the voice", Q::speakerVoice, "A1", true, false},
        {"same part, the slide", Q::screen, "A1", false, false},
        {"no part takes the cue's", Q::passage, std::nullopt, false, false},
        {"another part", Q::passage, "A2", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = test::allowedPlanner();
        p.raiseSure(A::verse, candidate("E2", 1, "A1"), Q::passage, "Stelle genannt", 1000);
        // Both fields get values that differ from a new cue's, so that the checks below can tell a
        // reset from a field never touched.
        p.active[0].cue.wasRead = 0.5;
        p.active[0].sentencesSince = 3;
        const auto cues = p.raiseSure(A::verse, candidate("E2", 1, c.part), c.second, "wieder", 1010);
        EXPECT_EQ(cues.size(), c.emitted ? 1u : 0u);
        // The confirmation is recorded in every row, reported or not. The reading progress is
        // dropped only when the part changes, because it belongs to the old part.
        EXPECT_EQ(p.active[0].confirmedAt, 1010);
        EXPECT_EQ(p.active[0].sentencesSince, 0);
        EXPECT_EQ(!p.active[0].cue.wasRead.has_value(), c.readingReset);
        EXPECT_EQ(p.active.size(), 1u);
    }
}

TEST(CuePlannerRaise, RaiseSureReplacesTheSureCueOfTheKindAndPromotesAWaitingPresentiment)
{
    // The director is switched on here, since without it no wish would be recorded and
    // cueDirectorWanted would stay empty.
    auto p = test::allowedPlanner(test::plannerOrder(), test::plannerSettings(true));
    p.raiseSure(A::speaker, candidate("E1", 1), Q::speakerVoice, "Stimme erkannt", 1000);
    p.propose(A::speaker, {candidate("P1", 0.85)}, "stellt sich vor", Q::introduction, 1001);
    // The sure cue for E1 holds index 0, so the presentiment for P1 is at index 1. Its id is kept
    // to show that promotion reuses it.
    const auto waitingID = p.active[1].cue.id;
    const auto next = p.nextCueID;
    // Clears what the earlier calls may have wished for, so the trigger checked below can only
    // come from this raise.
    p.cueDirectorWanted.reset();
    const auto cues = p.raiseSure(A::speaker, candidate("P1", 1), Q::introduction, "stellt sich vor", 1002);
    // The replaced cue is closed before the new one is announced, so a receiver handling them in
    // order never has two sure speakers.
    EXPECT_EQ(summary(cues), (Strings{"sprecher vorbei E1 abgelöst", "sprecher sicher P1 stellt sich vor"}));
    EXPECT_EQ(cues[1].id, waitingID);
    EXPECT_EQ(p.nextCueID, next);
    // P1 is the sixth entry of the fixture's order, index 5.
    EXPECT_EQ(p.position, 5u);
    EXPECT_EQ(p.sureAt.at("P1"), 1002);
    EXPECT_EQ(p.cueDirectorWanted, CueDirectorRequest::Trigger::overlay);

    p.cueDirectorWanted.reset();
    // A cue the director raised itself makes no new wish for the director.
    p.raiseSure(A::verse, candidate("E4", 1), Q::cueDirector, "Regie", 1003);
    EXPECT_FALSE(p.cueDirectorWanted);
}

TEST(CuePlannerRaise, TimedProposalsCarryTheDirectorsTiming)
{
    auto p = test::allowedPlanner();
    // The confidence is 0.85 in all three calls, so only the timing can make the second one worth
    // reporting. The third repeats it exactly and returns nothing.
    p.proposeTimed(A::verse, candidate("E3", 0.85), "Regie", std::string("jetzt"), std::nullopt, 1000);
    const auto cues = p.proposeTimed(A::verse, candidate("E3", 0.85), "Regie", std::string("in_s"), 10.0, 1001);
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(cues[0].when, "in_s");
    EXPECT_EQ(cues[0].inS, 10.0);
    EXPECT_EQ(cues[0].source, Q::cueDirector);
    EXPECT_TRUE(p.proposeTimed(A::verse, candidate("E3", 0.85), "Regie", std::string("in_s"), 10.0, 1002).empty());
}

TEST(CuePlannerRaise, LabelsAndCandidates)
{
    const auto p = test::allowedPlanner();
    // A part id alone is enough: the label finds the entry E2 around A2 and uses the part's
    // passage. An unknown id is returned as it stands, and no id at all gives a question mark.
    EXPECT_EQ(p.labelOf(std::string("A2"), std::nullopt), "E2/A2 Johannes 3,17-18");
    EXPECT_EQ(p.labelOf(std::string("E1"), std::nullopt), "E1 Anna Beispiel");
    EXPECT_EQ(p.labelOf(std::string("Z9"), std::nullopt), "Z9");
    EXPECT_EQ(p.labelOf(std::nullopt, std::nullopt), "?");
    EXPECT_EQ(CuePlanner::candidateLabel(Cue::Candidate()), "frei");
    EXPECT_EQ(CuePlanner::candidateLabel(candidate("E2", 1, "A1")), "E2/A1");
    EXPECT_EQ(CuePlanner::candidateKey(candidate("E3", 1)), "E3/");
    // The confidence is rounded to two decimals, 0.876 to 0.88, and the name comes from the
    // entry's title.
    const auto k = p.makeCandidate("H1", RunningOrderKind::announcement, std::nullopt, 0.876);
    EXPECT_EQ(k.name, "1. Gott liebt die Welt");
    EXPECT_EQ(k.confidence, 0.88);
    // With a part given, the passage is the part's own and not the entry's wider 3,16-18.
    EXPECT_EQ(p.makeCandidate("E2", RunningOrderKind::verse, std::string("A1"), 1).passage, "Johannes 3,16");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
