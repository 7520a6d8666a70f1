/*
 * Feeds spoken sentences to the planner and checks the cues that follow from them: sermon points,
 * reading along in a Bible text, a slide being read aloud and verses armed for later. Most tests
 * go through said, which numbers the sentences and returns each one's cues as short strings;
 * others call partial, slideRead or readingAnnounced directly. Sermon points need the preacher to
 * have been shown, so those tests start from preachingPlanner, while the reading tests start from
 * a sure verse cue. Times are handed in as seconds, so each window is crossed by choosing a
 * number.
 */
#include <gtest/gtest.h>

#include "core/cues/planner/CuePlanner.hpp"
#include "core/cues/planner/PlannerFixture.hpp"
#include "core/running_order/ScreenMatcher.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::candidate;
using test::summary;
using Strings = std::vector<std::string>;

// The fixture's order with an overview announcement U1 before the preacher.
RunningOrder sermonOrder()
{
    auto order = test::plannerOrder();
    RunningOrder::Entry overview;
    overview.id = "U1";
    overview.art = RunningOrderKind::announcement;
    overview.title = "Übersicht";
    overview.text = "Heute: 1. Gott liebt die Welt, 2. Gott rettet durch Jesus";
    // Index 4 puts U1 between E4 and N1, so N1 moves to 5 and P1 to 6. Its text names the titles
    // of both headings, which the overview test relies on.
    order.entries.insert(order.entries.begin() + 4, overview);
    return order;
}

CuePlanner preachingPlanner()
{
    auto p = test::allowedPlanner(sermonOrder());
    // P1 is the last name entry, and showing it is what opens the search for sermon points. The
    // first row of the table below leaves this out and gets no cue.
    p.markShown("P1", std::nullopt, 900);
    return p;
}

Strings said(CuePlanner& p, const std::string& text, double now)
{
    // Each sentence gets the number after the planner's latest one, so the sequence keeps rising
    // however many sentences a test sends.
    return summary(p.sentence(p.latestSeq + 1, text, {}, std::nullopt, now).cues);
}

TEST(CuePlannerSermon, SermonPointsTable)
{
    // Only the cues of the last sentence are compared. "Mein erster Punkt" is enough for a
    // presentiment, while "Erstens" alone says nothing until the title follows. The title counts 5
    // s and 10 s after the marker but no longer after 25 s.
    const struct {
        const char* name;
        bool preaching;
        std::vector<std::pair<double, const char*>> sentences;
        Strings last;
    } cases[] = {
        {"before the last name entry", false, {{1000, "Erstens: Gott liebt die Welt"}}, {}},
        {"a marker that needs no title",
         true,
         {{1000, "Mein erster Punkt"}},
         {"ansage vorahnung H1 kündigt Predigtpunkt an"}},
        {"its title within the window",
         true,
         {{1000, "Mein erster Punkt"}, {1010, "Gott liebt die Welt"}},
         {"ansage sicher H1 Predigtpunkt mit Titel"}},
        {"a marker that needs a title", true, {{1000, "Erstens"}}, {}},
        {"that title follows",
         true,
         {{1000, "Erstens"}, {1005, "Gott liebt die Welt"}},
         {"ansage sicher H1 Predigtpunkt mit Titel"}},
        {"the title too late", true, {{1000, "Erstens"}, {1025, "Gott liebt die Welt"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = c.preaching ? preachingPlanner() : test::allowedPlanner(sermonOrder());
        Strings last;
        for (const auto& [at, text] : c.sentences) last = said(p, text, at);
        EXPECT_EQ(last, c.last);
    }
}

TEST(CuePlannerSermon, APointListedInARecentOverviewIsOnlyAPresentiment)
{
    // The title is spoken at 1000. With the overview shown at 800 the point stays a presentiment;
    // with it shown at 699, 301 s before, it goes sure.
    const struct {
        double shownAgo;
        Strings expected;
    } cases[] = {
        {200, {"ansage vorahnung H1 Punkt in der Übersicht"}},
        {301, {"ansage sicher H1 Predigtpunkt mit Titel"}},
    };
    for (const auto& c : cases) {
        auto p = preachingPlanner();
        p.markShown("U1", std::nullopt, 1000 - c.shownAgo);
        // P1 is marked again so that it, and not the overview, is the entry marked last when the
        // sermon begins.
        p.markShown("P1", std::nullopt, 900);
        said(p, "Erstens", 995);
        EXPECT_EQ(said(p, "Gott liebt die Welt", 1000), c.expected);
    }
}

TEST(CuePlannerSermon, APartialTextSeesTheTitleButStoresNothing)
{
    auto p = preachingPlanner();
    // The words "zweiter Punkt" select heading H2 before any title has been heard.
    said(p, "Mein zweiter Punkt heute ist", 1000);
    EXPECT_EQ(p.point->id, "H2");
    p.partial("Gott rettet durch Jesus und", 1002);
    // Unfinished text is enough to complete the point once the title is in it.
    EXPECT_TRUE(p.point->done);
    auto q = preachingPlanner();
    said(q, "Erstens", 1000);
    q.partial("wir hören heute etwas ganz anderes", 1001);
    // Text that does not hold the title leaves the point's text empty while it is partial, since
    // its wording may still change. The finished sentence is then stored in normalised form,
    // "hören" becoming "horen".
    EXPECT_EQ(q.point->text, "");
    said(q, "wir hören heute etwas ganz anderes", 1002);
    EXPECT_EQ(q.point->text, "wir horen heute etwas ganz anderes");
}

CuePlanner readingPlanner(const std::optional<std::string>& part)
{
    auto p = test::allowedPlanner();
    // The tests below need a sure verse cue on a known part, because progress is measured against
    // the wording of that part.
    p.raiseSure(Cue::Kind::verse, candidate("E2", 1, part), Cue::Source::passage, "Stelle genannt", 1000);
    return p;
}

TEST(CuePlannerSermon, ReadingAlongReportsQuartersAndMovesToTheNextPart)
{
    auto p = readingPlanner(std::string("A1"));
    // Sets the share from which the cue moves to the next part. The first two sentences stay below
    // it, the third goes past it.
    p.settings.teilwechselAb = 0.9;
    // A1 has 22 words. The first sentence covers 7 of them, 32 %, and the second brings it to 13,
    // 59 %, each passing another quarter. The third completes the part, so the cue moves to A2
    // instead of reporting a further share.
    const struct {
        const char* sentence;
        Strings cues;
    } steps[] = {
        {"Denn also hat Gott die Welt geliebt", {"vers sicher E2/A1 liest (32 %)"}},
        {"dass er seinen eingeborenen Sohn gab", {"vers sicher E2/A1 liest (59 %)"}},
        {"damit alle die an ihn glauben nicht verloren werden", {"vers sicher E2/A2 Teil 1 zu 100 % gelesen"}},
    };
    double now = 1001;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.sentence);
        EXPECT_EQ(said(p, s.sentence, now), s.cues);
        now += 3;
    }
    const auto& record = p.active.front();
    // After the move the record starts afresh on A2: nothing read yet, and a source that tells the
    // change of part from a spoken passage.
    EXPECT_TRUE(record.partOpen);
    EXPECT_EQ(record.cue.source, Cue::Source::teilwechsel);
    EXPECT_EQ(record.cue.wasRead, 0);
    EXPECT_EQ(record.readPart, "A2");
}

TEST(CuePlannerSermon, FewerThanThreeWordsDoNothing)
{
    auto p = readingPlanner(std::string("A1"));
    // Two words could occur almost anywhere, so they neither report progress nor set the time of
    // the last reading.
    EXPECT_TRUE(said(p, "Denn also", 1001).empty());
    EXPECT_FALSE(p.active.front().lastRead);
}

TEST(CuePlannerSermon, AReaderWhoStartsTheNextPartMovesTheCue)
{
    auto p = readingPlanner(std::string("A1"));
    // The first five words belong to neither part, yet the opening of A2 is found behind them. No
    // share of A1 has to be read first. The ten matching words are about 0.43 of the 23 in A2,
    // hence a bound of 0.3.
    const auto cues = said(p, "Wer Ohren hat der höre. Denn Gott hat seinen Sohn nicht in die Welt gesandt", 1001);
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(cues[0], "vers sicher E2/A2 Teil 2 begonnen");
    EXPECT_GT(p.active.front().cue.wasRead.value_or(0), 0.3);
}

TEST(CuePlannerSermon, AnotherReadingOfTheRunningOrderGoesOnAir)
{
    auto p = test::allowedPlanner();
    const auto cues =
        p.sentence(1, "Wir wissen aber dass denen die Gott lieben alle Dinge zum Besten dienen", {}, std::nullopt, 1000)
            .cues;
    ASSERT_EQ(summary(cues), Strings{"vers sicher E4 Folientext wird gelesen"});
    EXPECT_EQ(cues[0].source, Cue::Source::quote);
    ASSERT_TRUE(cues[0].wasRead);
    EXPECT_GT(*cues[0].wasRead, 0.5);
    // The share already announced is noted as reported, so later progress is measured from there
    // and not from zero.
    EXPECT_EQ(p.active.front().reported, *cues[0].wasRead);
}

TEST(CuePlannerSermon, ReadSlideThresholdsTable)
{
    // A slide needs a confidence of at least 0.85, then one of two proofs: enough of its words
    // spoken, where seven suffice and four do not, or its chapter named shortly before, where 30 s
    // counts and 100 s does not. A name slide does not go on air by being read.
    const struct {
        const char* name;
        double confidence;
        RunningOrderKind art;
        const char* id;
        const char* spoken;
        std::optional<double> chapterAgo;
        std::optional<std::string> reason;
    } cases[] = {
        {"just below clear",
         0.84,
         RunningOrderKind::verse,
         "E4",
         "wissen denen gott lieben dinge besten dienen",
         {},
         {}},
        {"clear and read",
         0.85,
         RunningOrderKind::verse,
         "E4",
         "wissen denen gott lieben dinge besten dienen",
         {},
         "Leinwand wird gelesen"},
        {"clear but too few words", 0.95, RunningOrderKind::verse, "E4", "wissen denen gott lieben", {}, {}},
        {"a name slide", 0.95, RunningOrderKind::name, "P1", "matthias muller predigt heute", {}, {}},
        {"the chapter named lately", 0.9, RunningOrderKind::verse, "E4", "", 30.0, "Leinwand + Kapitel genannt"},
        {"the chapter named long before", 0.9, RunningOrderKind::verse, "E4", "", 100.0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = test::allowedPlanner();
        ScreenSlide slide;
        slide.presentationUUID = "X";
        slide.text = "Römer 8,28\nWir wissen aber, dass denen, die Gott lieben, alle Dinge zum Besten dienen";
        // The match is set by hand, so the confidence is exactly the table's and does not depend
        // on how the slide's text is compared.
        p.screenState =
            CuePlanner::Screen{slide, {ScreenMatch::make(c.id, c.art, std::nullopt, "x", c.confidence, "")}, 1000};
        if (c.chapterAgo) p.lastChapter = CuePlanner::Chapter{"Rom", 8, 1000 - *c.chapterAgo};
        for (auto& w : ReadAlong::words(c.spoken)) p.spokenWords.push_back(w);
        const auto cues = p.slideRead(1000);
        ASSERT_EQ(cues.size(), c.reason ? 1u : 0u);
        if (c.reason) {
            EXPECT_EQ(cues[0].reason, *c.reason);
            EXPECT_EQ(cues[0].source, Cue::Source::screen);
            EXPECT_EQ(cues[0].level, Cue::Level::sure);
            // A slide that has raised its cue does not raise it again a second later.
            EXPECT_TRUE(p.slideRead(1001).empty());
        }
    }
}

TEST(CuePlannerSermon, AnArmedVerseIsReleasedWhenTheReadingIsAnnounced)
{
    auto p = test::allowedPlanner(test::plannerOrder(), test::plannerSettings(true));
    // The second value is the time at which an armed verse lapses: E3 is already past it at 1000,
    // E4 still has 20 s.
    p.armed["E3"] = {candidate("E3", 0.9), 999, "alt"};
    p.armed["E4"] = {candidate("E4", 0.6), 1020, "Regie"};
    // This sentence announces no reading, but the call still clears out the lapsed E3.
    EXPECT_TRUE(p.readingAnnounced("und dann kommen wir noch dazu", 1000).empty());
    EXPECT_FALSE(p.armed.contains("E3"));
    const auto cues = p.readingAnnounced("und jetzt lesen wir gemeinsam", 1001);
    // The announcement releases E4 with the timing "jetzt", lifts its confidence from 0.6 to 0.85
    // and disarms it, so a second announcement cannot release it again.
    ASSERT_EQ(summary(cues), Strings{"vers vorahnung E4 kündigt Lesen an (Regie)"});
    EXPECT_EQ(cues[0].when, "jetzt");
    EXPECT_EQ(cues[0].candidates[0].confidence, 0.85);
    EXPECT_TRUE(p.armed.empty());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
