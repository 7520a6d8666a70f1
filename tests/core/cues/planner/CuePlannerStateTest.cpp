/*
 * Checks what the planner remembers and when it forgets it: the indexes built from a running
 * order, the entries shown, the open cues, the wishes for the director and the position. The tests
 * change that state through markShown, raiseSure, setRunningOrder or the session controls and then
 * read the fields directly. Whatever closes the cues, the id counter goes on, so a receiver never
 * sees an id used twice. The last tests cover how slide matches of nearly equal confidence are
 * decided by the position in the order.
 */
#include <gtest/gtest.h>

#include "core/cues/LookaheadPrompt.hpp"
#include "core/cues/planner/CuePlanner.hpp"
#include "core/cues/planner/PlannerFixture.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::candidate;
using test::summary;
using Strings = std::vector<std::string>;
using T = CueDirectorRequest::Trigger;

TEST(CuePlannerState, ConstructionBuildsTheIndexes)
{
    // Built directly and not through allowedPlanner, because a new planner must not be allowed to
    // produce cues until it is told so.
    const CuePlanner p(test::plannerSettings(), test::plannerOrder(), nullptr);
    EXPECT_FALSE(p.allowed);
    // The index of P1, the last entry of kind name; the sermon's headings come after it.
    EXPECT_EQ(p.lastName, 5);
    ASSERT_EQ(p.headings.size(), 2u);
    EXPECT_EQ(p.headings[0].id, "H1");
    // The number is taken from the start of the title, "2. Gott rettet durch Jesus".
    EXPECT_EQ(p.numbers.at("H2"), 2);
    // Three texts can be read along: the parts A1 and A2 and the entry E4. E3 has a passage but no
    // wording, and the text of an announcement does not count.
    EXPECT_EQ(p.read.size(), 3u);
    EXPECT_EQ(p.readIDs.size(), 3u);
    EXPECT_EQ(p.readCols[0].size(), p.read[0].words.size());
    EXPECT_FALSE(p.stablePrompt.empty());
    EXPECT_EQ(p.stableTokens(), LookaheadPrompt::tokens(p.stablePrompt));
}

TEST(CuePlannerState, TokensOfAHundredCharacters)
{
    CuePlanner p(test::plannerSettings(), RunningOrder{}, nullptr);
    // Replaces the built prompt with plain filler, so the result depends on the length alone: 100
    // characters count as 31 tokens.
    p.stablePrompt = std::string(100, 'x');
    EXPECT_EQ(p.stableTokens(), 31);
}

TEST(CuePlannerState, ANewRunningOrderClosesEveryCueAndForgetsUnknownIds)
{
    auto p = test::allowedPlanner();
    ASSERT_TRUE(p.markShown("E2", "A1", 1000));
    ASSERT_TRUE(p.markShown("E4", std::nullopt, 1000));
    p.raiseSure(Cue::Kind::verse, candidate("E4", 1), Cue::Source::passage, "Stelle genannt", 1001);
    const auto next = p.nextCueID;
    auto without = test::plannerOrder();
    // Takes E2 out with both its parts, while E4, whose cue is on air, stays in the order.
    std::erase_if(without.entries, [](const RunningOrder::Entry& e) { return e.id == "E2"; });
    const auto cues = p.setRunningOrder(without, 1002);
    // The cue for E4 is closed although its entry still exists: a new order ends every cue,
    // whatever it points to.
    EXPECT_EQ(summary(cues), Strings{"vers vorbei E4 Ablauf geändert"});
    // What was shown survives for ids the new order still knows. E4 stays, and A1 goes with its
    // entry.
    EXPECT_EQ(p.shown, Strings{"E4"});
    EXPECT_TRUE(p.shownParts.empty());
    EXPECT_EQ(p.nextCueID, next);
    EXPECT_FALSE(p.position);
    // A1 and A2 are gone from the reading texts, which leaves E4 as the only one.
    EXPECT_EQ(p.read.size(), 1u);
}

TEST(CuePlannerState, TheSongOrderRebuildsTheDirectorPromptOnlyWhenItChanged)
{
    auto p = test::allowedPlanner();
    const std::string bare = p.cueDirectorStable;
    p.setLiedablauf({"Lied A 4 T", "Lied B 8 T"});
    // The songs become part of the director's fixed prompt. Setting the same list again must give
    // the identical text, and an empty list must lead back to the text without songs.
    const std::string withSongs = p.cueDirectorStable;
    EXPECT_NE(withSongs, bare);
    EXPECT_NE(withSongs.find("Lied B 8 T"), std::string::npos);
    p.setLiedablauf({"Lied A 4 T", "Lied B 8 T"});
    EXPECT_EQ(p.cueDirectorStable, withSongs);
    p.setLiedablauf({});
    EXPECT_EQ(p.cueDirectorStable, bare);
}

TEST(CuePlannerState, SessionControlTable)
{
    struct Case {
        const char* name;
        int op; // 0 reset, 1 seek forwards, 2 seek backwards, 3 pause
        const char* reason;
        bool keepsShown, keepsSureAt, keepsPosition, hadSpeech;
        std::int64_t latestSeq;
    };
    // A reset forgets everything and starts the sentence numbers at 0. A jump forwards and a pause
    // keep what was shown, the sure times and the position. A jump backwards keeps what was shown
    // but drops the sure times and the position, and it is the only one to clear hadSpeech.
    const Case cases[] = {
        {"reset", 0, "Sitzung neu", false, false, false, true, 0},
        {"seek forwards", 1, "Gesprungen", true, true, true, true, 7},
        {"seek backwards", 2, "Gesprungen", true, false, false, false, 7},
        {"pause", 3, "KI-Regie pausiert", true, true, true, true, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = test::allowedPlanner();
        p.sentence(7, "Wir lesen heute gemeinsam", {}, std::nullopt, 1001);
        p.markShown("E4", std::nullopt, 1002);
        p.raiseSure(Cue::Kind::verse, candidate("E4", 1), Cue::Source::passage, "Stelle genannt", 1003);
        // The countdown opens a song cue next to the verse, so each operation has two cues to
        // close. It draws its id from the planner's counter, which keeps the ids of both kinds
        // apart.
        p.song.countdown(CountdownState{"Start", 20, true, "timer", 1003}, 1003, 7, [&] { return p.takeCueID(); });
        const auto next = p.nextCueID;
        CuePlanner::Cues cues;
        switch (c.op) {
        case 0: cues = p.reset(1010); break;
        case 1: cues = p.seek(1010, false); break;
        case 2: cues = p.seek(1010, true); break;
        default: cues = p.pause(1010); break;
        }
        ASSERT_EQ(cues.size(), 2u);
        EXPECT_EQ(cues[0].reason, c.reason);
        EXPECT_EQ(cues[1].art, Cue::Kind::song);
        // The closing song cue carries the sentence number valid after the operation, so it is 0
        // after a reset and not 7.
        EXPECT_EQ(cues[1].seq, c.latestSeq);
        EXPECT_EQ(p.latestSeq, c.latestSeq);
        EXPECT_EQ(!p.shown.empty(), c.keepsShown);
        EXPECT_EQ(!p.sureAt.empty(), c.keepsSureAt);
        EXPECT_EQ(p.position.has_value(), c.keepsPosition);
        EXPECT_EQ(p.hadSpeech, c.hadSpeech);
        // Context and open cues are emptied in all four cases, even where the rest is kept.
        EXPECT_TRUE(p.context.empty());
        EXPECT_TRUE(p.active.empty());
        EXPECT_EQ(p.nextCueID, next);
    }
}

TEST(CuePlannerState, PauseAndResumeAreGuarded)
{
    auto p = test::allowedPlanner();
    p.raiseSure(Cue::Kind::verse, candidate("E4", 1), Cue::Source::passage, "Stelle genannt", 1001);
    EXPECT_EQ(p.pause(1002).size(), 1u);
    // A second pause finds the planner already paused and closes nothing.
    EXPECT_TRUE(p.pause(1003).empty());
    EXPECT_TRUE(p.paused);
    // An arbitrary value that shows whether resume touched the field. The first resume ends a real
    // pause and sets it back to minusInfinity; the second finds no pause and must leave the 5
    // alone.
    p.lastCallAt = 5;
    EXPECT_TRUE(p.resume(1004).empty());
    EXPECT_FALSE(p.paused);
    EXPECT_EQ(p.lastCallAt, CuePlanner::minusInfinity);
    p.lastCallAt = 5;
    p.resume(1005);
    EXPECT_EQ(p.lastCallAt, 5);
}

TEST(CuePlannerState, ShownIDsNameThePartsShownOfAnEntryNotWhollyShown)
{
    // E2 has two parts. With one shown, that part is listed; with both shown, they are folded into
    // the entry's id.
    const struct {
        Strings parts;
        Strings expected;
    } cases[] = {
        {{"A2"}, {"A2"}},
        {{"A1", "A2"}, {"E2"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        auto p = test::allowedPlanner();
        // Marking E2 without a part does not make its parts count as shown: in the row with no
        // parts the list stays empty.
        p.markShown("E2", std::nullopt, 1000);
        for (const auto& part : c.parts) p.markShown(part, std::nullopt, 1000);
        EXPECT_EQ(p.shownIDs(), c.expected);
    }
    auto p = test::allowedPlanner();
    // An id the running order does not know is still listed as it stands.
    p.shown = {"X9"};
    EXPECT_EQ(p.shownIDs(), Strings{"X9"});
    EXPECT_FALSE(p.isShown(std::nullopt, std::nullopt));
    EXPECT_FALSE(p.isShown("E2", "A1"));
    p.markShown("A1", std::nullopt, 1000);
    EXPECT_TRUE(p.isShown("E2", "A1"));
    // After A1 alone the answer is already true for A2 passed as the id. Only a call with both
    // entry and part, as in the line before, asks about one part.
    EXPECT_TRUE(p.isShown("A2", std::nullopt));
}

TEST(CuePlannerState, EndingASureCueWishesForTheDirectorUnlessTheDirectorEndedIt)
{
    const struct {
        const char* reason;
        bool wish;
    } cases[] = {{"Vers vorbei", true}, {"Regie: ausblenden", false}};
    for (const auto& c : cases) {
        // The cue comes from the director itself, so raising it leaves no wish and the check below
        // sees only what ending it causes.
        auto p = test::allowedPlanner(test::plannerOrder(), test::plannerSettings(true));
        p.raiseSure(Cue::Kind::verse, candidate("E4", 1), Cue::Source::cueDirector, "x", 1001);
        ASSERT_FALSE(p.cueDirectorWanted);
        // Both rows end the same cue, so the reason alone decides: one that begins with "Regie"
        // means the director already knows.
        const Cue closed = p.endCue(0, c.reason, 1005);
        EXPECT_EQ(closed.level, Cue::Level::over);
        EXPECT_EQ(closed.t, 1005);
        EXPECT_EQ(p.cueDirectorWanted.has_value(), c.wish) << c.reason;
    }
}

TEST(CuePlannerState, DirectorWishesRiseByRank)
{
    // A new wish replaces the pending one only if it ranks higher. A pacer gives way to the end of
    // a sentence, and that to a presentiment, while a pending passage stays put against both the
    // end of a sentence and an overlay.
    const struct {
        std::optional<T> pending;
        T wish;
        T after;
    } cases[] = {
        {std::nullopt, T::pacer, T::pacer},   {T::passage, T::sentenceEnd, T::passage},
        {T::passage, T::overlay, T::passage}, {T::pacer, T::sentenceEnd, T::sentenceEnd},
        {T::sentenceEnd, T::hunch, T::hunch},
    };
    for (const auto& c : cases) {
        auto p = test::allowedPlanner(test::plannerOrder(), test::plannerSettings(true));
        p.cueDirectorWanted = c.pending;
        p.wantCueDirector(c.wish);
        EXPECT_EQ(p.cueDirectorWanted, c.after);
    }
    // With the director switched off in the settings, even a passage leaves no wish.
    auto off = test::allowedPlanner();
    off.wantCueDirector(T::passage);
    EXPECT_FALSE(off.cueDirectorWanted);
}

TEST(CuePlannerState, BestSlideMatchPrefersUnshownEntriesAheadOfThePosition)
{
    auto p = test::allowedPlanner();
    // Position 3 is E4, so E2 has been passed and H2 lies ahead. At 0.80 against 0.78 the two
    // count as a tie, and H2 wins with the lower confidence.
    p.position = 3;
    const std::vector<ScreenMatch> ties{
        ScreenMatch::make("E2", RunningOrderKind::verse, std::nullopt, "Johannes 3,16", 0.80, ""),
        ScreenMatch::make("H2", RunningOrderKind::announcement, std::nullopt, "Gott rettet", 0.78, ""),
    };
    EXPECT_EQ(p.bestMatch(ties)->id, "H2");
    p.markShown("H2", std::nullopt, 1000);
    // Set again because marking an entry shown can move the position; this way the only difference
    // from the check above is that H2 has been shown.
    p.position = 3;
    EXPECT_EQ(p.bestMatch(ties)->id, "E2");
    // A gap of 0.10 is no tie, so the more certain E2 wins although it was passed.
    const std::vector<ScreenMatch> clear{
        ties[0], ScreenMatch::make("H2", RunningOrderKind::announcement, std::nullopt, "Gott rettet", 0.70, "")};
    EXPECT_EQ(p.bestMatch(clear)->id, "E2");
    EXPECT_FALSE(p.bestMatch({}));
}

// Among matches of about the same certainty the next entry wins over the one at the position,
// which wins over those passed, the nearest passed first; a match clearly less certain is no tie.
TEST(CuePlannerState, ATieGoesToTheNextEntryThenTheCurrentThenThePassed)
{
    // E1 E2 E3 E4 N1 P1 H1 H2; the position is E4's.
    const struct {
        std::string first;
        double firstConfidence;
        std::string second;
        double secondConfidence;
        std::string chosen;
    } cases[] = {
        {"E4", 0.80, "N1", 0.80, "N1"}, {"N1", 0.80, "E4", 0.80, "N1"}, {"E4", 0.80, "N1", 0.78, "N1"},
        {"E4", 0.80, "N1", 0.77, "N1"}, {"E4", 0.80, "N1", 0.76, "E4"}, {"E3", 0.80, "E4", 0.80, "E4"},
        {"E2", 0.80, "E3", 0.80, "E3"}, {"H2", 0.80, "N1", 0.80, "N1"}, {"E1", 0.80, "H2", 0.80, "H2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first + " " + c.second);
        auto p = test::allowedPlanner();
        p.position = 3;
        // All matches have the same kind, so only the ids and the confidences can decide.
        const std::vector<ScreenMatch> ties{
            ScreenMatch::make(c.first, RunningOrderKind::announcement, std::nullopt, "", c.firstConfidence, ""),
            ScreenMatch::make(c.second, RunningOrderKind::announcement, std::nullopt, "", c.secondConfidence, ""),
        };
        EXPECT_EQ(p.bestMatch(ties)->id, c.chosen);
    }
    auto p = test::allowedPlanner();
    p.position = 3;
    EXPECT_EQ(p.distance(4), 1u);
    // Distance is a ranking and not a count of steps: four entries ahead ranks nearer than the
    // current entry, and the current entry nearer than those passed.
    EXPECT_LT(p.distance(7), p.distance(3));
    EXPECT_LT(p.distance(3), p.distance(2));
    EXPECT_LT(p.distance(2), p.distance(0));
    p.position.reset();
    // Without a position the order is ranked from its start, so the first entry is the nearest.
    EXPECT_LT(p.distance(0), p.distance(1));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
