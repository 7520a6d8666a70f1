/*
 * Checks how the cue planner turns spoken Bible references, quotations and introductions into
 * cues. Text goes through the reference parser into the planner, which looks for the passage in
 * the running order and answers with a sure cue, a hunch or nothing. The answer also depends on
 * what the planner remembers: position, last named chapter, entries already shown and the cue on
 * air. Most tests therefore build a new planner for each case and set that state by hand. Times
 * are plain seconds passed in by the caller.
 */
#include <gtest/gtest.h>

#include "core/bible/BibleReferenceParser.hpp"
#include "core/cues/planner/CuePlanner.hpp"
#include "core/cues/planner/PlannerFixture.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::candidate;
using test::summary;
using Strings = std::vector<std::string>;

// Takes the way of live text: the references are parsed first, then handed over together with the
// text they came from. partial means that the sentence may still grow.
CuePlanner::Cues heard(CuePlanner& p, const std::string& text, bool partial, double now)
{
    return p.mentions(BibleReferenceParser::references(text), text, partial, now);
}

// A: John 3,16-18, B: John 3,1-15, C: John 4,20, two entries with Psalm 23 at indexes 2 and 7.
RunningOrder bibleOrder()
{
    // The order of the entries matters to the tests: position is an index into it, and a later
    // test removes the speaker at index 5.
    return test::plannerOrder(R"([
        {"art":"vers","id":"A","stelle":"Johannes 3,16-18"},
        {"art":"vers","id":"B","stelle":"Johannes 3,1-15"},
        {"art":"vers","id":"P2","stelle":"Psalm 23,1-6"},
        {"art":"vers","id":"C","stelle":"Johannes 4,20"},
        {"art":"vers","id":"L","stelle":"Lukas 5,1-11"},
        {"art":"name","id":"X","name":"Xaver Beispiel"},
        {"art":"ansage","id":"Y","titel":"Kollekte"},
        {"art":"vers","id":"P7","stelle":"Psalm 23,1-6"}
    ])");
}

TEST(CuePlannerBible, MentionsTable)
{
    // Expected texts read kind, level, entry and reason. A chapter at the very end of partial text
    // may still get a verse, so it waits until words follow. A named verse is sure, a chapter only
    // a hunch. A verse outside the running order is still announced by its passage, but a chapter
    // outside it is not, and "Vers 20" alone needs a remembered chapter.
    const struct {
        const char* name;
        const char* text;
        bool partial;
        Strings expected;
    } cases[] = {
        {"a passage still being said", "und jetzt lesen wir Psalm 23", true, {}},
        {"the words after it", "und jetzt lesen wir Psalm 23 und dort", true, {"vers vorahnung P2 Kapitel genannt"}},
        {"a verse inside two passages", "Johannes 3,17", false, {"vers sicher A Stelle genannt"}},
        {"a verse of no passage", "Römer 8,28", false, {"vers sicher Römer 8,28 Stelle genannt (nicht im Ablauf)"}},
        {"a chapter of no passage", "Römer 8", false, {}},
        {"a verse with nothing remembered", "Vers 20", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new planner for each case, because a mention leaves a remembered chapter behind that
        // would answer the last case.
        auto p = test::allowedPlanner(bibleOrder());
        EXPECT_EQ(summary(heard(p, c.text, c.partial, 1000)), c.expected);
    }
}

TEST(CuePlannerBible, AVerseInsideTwoEntriesGoesToTheSmallerPassageAndItsPart)
{
    auto p = test::allowedPlanner();
    EXPECT_EQ(summary(heard(p, "Johannes 3,17", false, 1000)), Strings{"vers sicher E2/A2 Stelle genannt"});
    // The mention also moves the position to the entry found and remembers the chapter for later
    // bare verses.
    EXPECT_EQ(p.position, 1u);
    EXPECT_EQ(p.lastChapter->chapter, 3);
}

TEST(CuePlannerBible, AChapterRanksItsPassagesAndSkipsShownOnes)
{
    auto p = test::allowedPlanner(bibleOrder());
    auto cues = heard(p, "Johannes 3", false, 1000);
    ASSERT_EQ(cues.size(), 1u);
    // A chapter alone can't decide between the two passages, so one cue carries both, ranked 0.7
    // and 0.4.
    ASSERT_EQ(cues[0].candidates.size(), 2u);
    EXPECT_EQ(cues[0].candidates[0].id, "A");
    EXPECT_EQ(cues[0].candidates[0].confidence, 0.7);
    EXPECT_EQ(cues[0].candidates[1].id, "B");
    EXPECT_EQ(cues[0].candidates[1].confidence, 0.4);

    auto q = test::allowedPlanner(bibleOrder());
    q.markShown("A", std::nullopt, 999);
    cues = heard(q, "Johannes 3", false, 1000);
    ASSERT_EQ(cues.size(), 1u);
    ASSERT_EQ(cues[0].candidates.size(), 1u);
    EXPECT_EQ(cues[0].candidates[0].id, "B");
    // The confidence belongs to the rank and not to the passage: with A shown, B moves up and gets
    // 0.7 in place of 0.4.
    EXPECT_EQ(cues[0].candidates[0].confidence, 0.7);
}

TEST(CuePlannerBible, TheSamePassageTwicePicksTheNearestAhead)
{
    const struct {
        bool laterShown;
        const char* expected;
    } cases[] = {{false, "P7"}, {true, "P2"}};
    for (const auto& c : cases) {
        auto p = test::allowedPlanner(bibleOrder());
        if (c.laterShown) p.markShown("P7", std::nullopt, 999);
        // From index 4, P7 at 7 lies ahead and P2 at 2 behind, so P7 wins. Once P7 is shown, the
        // search falls back to P2.
        p.position = 4;
        const auto cues = heard(p, "Psalm 23,1", false, 1000);
        ASSERT_EQ(cues.size(), 1u);
        EXPECT_EQ(cues.back().candidates[0].id, c.expected);
    }
}

TEST(CuePlannerBible, ChapterMemoryTable)
{
    // first is said at 1000 and second the given seconds later; a bar splits first into two
    // mentions. The chapter is still known after 600 s and forgotten after 1000 s, when the verse
    // on air supplies the book if there is one. A bare "Kapitel 5" keeps the book and changes the
    // chapter. In the last case no entry of Johannes 3 holds verse 20, but C, Johannes 4,20, does.
    const struct {
        const char* name;
        const char* first;
        double later;
        bool lukasOnAir;
        const char* second;
        std::optional<std::string> reference;
    } cases[] = {
        {"named chapter within memory", "Johannes 4", 600, false, "Kapitel 5, Vers 3", "Johannes 5,3"},
        {"memory over, a verse on air", "Johannes 4", 1000, true, "Kapitel 5, Vers 3", "Lukas 5,3"},
        {"memory over, nothing on air", "Johannes 4", 1000, false, "Kapitel 5, Vers 3", std::nullopt},
        {"a bare chapter, then a verse", "Johannes 4|Kapitel 5", 100, false, "Vers 25", "Johannes 5,25"},
        {"a verse found in another chapter", "Johannes 3", 120, false, "Vers 20", "Johannes 4,20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = test::allowedPlanner(bibleOrder());
        const std::string first = c.first;
        const auto bar = first.find('|');
        heard(p, first.substr(0, bar), false, 1000);
        if (bar != std::string::npos) {
            // The bare chapter updates the memory without raising a cue, since no entry has
            // Johannes 5.
            EXPECT_TRUE(heard(p, first.substr(bar + 1), false, 1010).empty());
        }
        // Raised at 1500, so L is on air when the second mention comes at 2000.
        if (c.lukasOnAir) p.raiseSure(Cue::Kind::verse, candidate("L", 1), Cue::Source::passage, "x", 1500);
        std::optional<BibleReference> found;
        const std::string second = c.second;
        // The two forms use different methods: a chapter is passed as text, a verse as the number
        // behind "Vers ".
        if (second.starts_with("Kapitel"))
            found = p.chapterMention(second, false, 1000 + c.later);
        else
            found = p.verseMention(std::stoi(second.substr(5)), std::nullopt, 1000 + c.later);
        ASSERT_EQ(found.has_value(), c.reference.has_value());
        if (found) {
            EXPECT_EQ(found->description(), *c.reference);
        }
    }
}

TEST(CuePlannerBible, TheVersePatternWantsAWholeWord)
{
    // The word must stand alone as "Vers" or "Verse", in either case. Ranges with "bis", hyphen or
    // en dash count, while a letter right behind the number rules the match out.
    const struct {
        const char* text;
        bool matches;
    } cases[] = {{"in diesen Versen 3", false}, {"universe 3", false}, {"vers 7 bis 9", true},
                 {"Verse 7-9", true},           {"vers 7–9", true},    {"Vers 12a", false}};
    for (const auto& c : cases) EXPECT_EQ(CuePlanner::versePattern().contains(c.text), c.matches) << c.text;
}

TEST(CuePlannerBible, QuotationLockAfterAPartChange)
{
    const struct {
        double sinceChange;
        bool movedBack;
    } cases[] = {{10, false}, {20, true}};
    for (const auto& c : cases) {
        auto p = test::allowedPlanner();
        p.raiseSure(Cue::Kind::verse, candidate("E2", 1, "A2"), Cue::Source::teilwechsel, "Teil 2 begonnen", 1000);
        // The time of the part change is set by hand; the lock counts from here. Verse 16 belongs
        // to part A1 while A2 is on air: after 10 s the quotation must not pull the display back,
        // after 20 s it does.
        p.active[0].teilwechselAt = 1000;
        const auto quote = BibleReferenceParser::references("Johannes 3,16").at(0);
        const auto cues = p.quotation(quote, 1000 + c.sinceChange);
        EXPECT_EQ(cues.size(), c.movedBack ? 1u : 0u);
        EXPECT_EQ(p.active[0].cue.candidates[0].partID, c.movedBack ? "A1" : "A2");
        // The quotation confirms the active cue in both cases, even when the lock keeps the part.
        EXPECT_EQ(p.active[0].confirmedAt, 1000 + c.sinceChange);
        if (c.movedBack) {
            EXPECT_EQ(cues[0].reason, "Vers wörtlich erkannt");
            EXPECT_EQ(cues[0].source, Cue::Source::quote);
        }
    }
}

TEST(CuePlannerBible, AQuotationOutsideTheRunningOrderNamesThePassage)
{
    auto p = test::allowedPlanner();
    const auto cues = p.quotation(BibleReferenceParser::references("Psalm 23,1").at(0), 1000);
    ASSERT_EQ(cues.size(), 1u);
    // With no entry to point to, the candidate has no id and the passage text has to carry the
    // cue.
    EXPECT_FALSE(cues[0].candidates[0].id);
    EXPECT_EQ(cues[0].candidates[0].passage, "Psalm 23,1");
}

TEST(CuePlannerBible, IntroductionsTable)
{
    const struct {
        const char* name;
        const char* text;
        bool partial;
        bool afterLobpreis;
        bool shown;
        Strings expected;
    } cases[] = {
        {"name still growing", "Hallo, mein Name ist Matthias", true, true, false, {}},
        {"before worship",
         "Hallo, mein Name ist Matthias Müller",
         false,
         false,
         false,
         {"sprecher vorahnung P1 stellt sich vor (vor dem Lobpreis)"}},
        {"after worship",
         "Hallo, mein Name ist Matthias Müller",
         false,
         true,
         false,
         {"sprecher sicher P1 stellt sich vor"}},
        {"after worship, already shown",
         "Ich heiße Matthias Müller",
         false,
         true,
         true,
         {"sprecher vorahnung P1 stellt sich vor (schon gezeigt)"}},
        {"the pastor and one word",
         "Ich bin der Pastor Matthias und freue mich",
         false,
         true,
         false,
         {"sprecher sicher P1 stellt sich vor"}},
        {"nobody of the running order", "Mein Name ist Otto Normal", false, true, false, {}},
    };
    // In partial text a first name alone waits, as the surname may follow. The same introduction
    // is a hunch before the worship and sure after it, and drops back to a hunch if the person was
    // already shown. Beside "Pastor" the first name is enough, even with other words after it. A
    // name outside the running order raises nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = test::allowedPlanner();
        p.afterLobpreis = c.afterLobpreis;
        if (c.shown) p.markShown("P1", std::nullopt, 900);
        EXPECT_EQ(summary(p.introduction(c.text, c.partial, 1000)), c.expected);
    }
    auto p = test::allowedPlanner();
    p.afterLobpreis = true;
    p.introduction("Mein Name ist Matthias Müller", false, 1000);
    // One second later the known name is said again with another one behind it; no further cue may
    // come of it.
    EXPECT_TRUE(p.introduction("Mein Name ist Matthias Müller, ich heiße Anna Beispiel", false, 1001).empty());
    auto none = test::allowedPlanner(bibleOrder());
    // Index 5 is X, the one speaker of this order. It is taken out of the planner's order
    // directly, and the introduction must then find nobody and not fall back on the removed entry.
    none.runningOrder.entries.erase(none.runningOrder.entries.begin() + 5);
    EXPECT_TRUE(none.introduction("Mein Name ist Xaver Beispiel", false, 1000).empty());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
