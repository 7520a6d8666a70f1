/*
 * Feeds a planner transcript text, voices, sounds, slides, shown parts and timer ticks, then
 * checks the returned cues together with the state left behind. Time is passed in as plain seconds
 * with each call, so a test can jump to either side of a limit without waiting. Several tests
 * write planner fields such as active, scheduled or lastCallAt directly to set up an age or stage,
 * and then make the call under test. The tables mostly pair a value just below a limit with the
 * limit itself, so changing a limit in the planner means changing its rows here.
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

// The sequence number still moves to 12 while paused, but the sentence leaves no words, context or
// history behind, so nothing said in the pause counts towards a later request.
TEST(CuePlannerTranscript, WhilePausedASentenceOnlyRaisesTheSequence)
{
    auto p = test::allowedPlanner();
    p.pause(1000);
    const auto out = p.sentence(12, "Johannes 3,16 lesen wir jetzt", {}, std::nullopt, 1001);
    EXPECT_TRUE(out.cues.empty());
    EXPECT_FALSE(out.request);
    EXPECT_EQ(p.latestSeq, 12);
    EXPECT_TRUE(p.context.empty());
    EXPECT_TRUE(p.history.empty());
    EXPECT_EQ(p.finalWords, 0);
}

// The context is a window of four, while finalWords is a running total: six sentences of two words
// give 12, including the two sentences that have already dropped out of the context.
TEST(CuePlannerTranscript, ContextKeepsTheLastFourSentences)
{
    auto p = test::allowedPlanner();
    for (int i = 1; i <= 6; ++i) {
        // The partial text gives the sentence something to clear; without it the two checks on
        // empty partial state would hold trivially.
        p.partial("halb fertig", 1000 + i);
        p.sentence(i, "Satz " + std::to_string(i), {}, std::nullopt, 1000 + i);
        EXPECT_EQ(p.partialText, "");
        EXPECT_EQ(p.partialWords, 0);
    }
    EXPECT_EQ(p.context, (Strings{"Satz 3", "Satz 4", "Satz 5", "Satz 6"}));
    EXPECT_EQ(p.finalWords, 12);
}

TEST(CuePlannerTranscript, LookAheadRequestPacing)
{
    auto s = test::plannerSettings();
    s.minNewWords = 6;
    s.minInterval = 2;
    auto p = test::allowedPlanner(test::plannerOrder(), s);
    p.lastCallAt = 1000;
    // With a last call at 1000, five words at 1002 meet the interval but not the six new words,
    // and the sixth word releases the request. At 1005 there are six more words and 3 s have
    // passed, so both settings are met, yet nothing is sent: the first request has had no answer
    // by then. At 1010.5 the next one goes out.
    const struct {
        double at;
        const char* partial;
        bool request;
    } steps[] = {
        {1002, "eins zwei drei vier fünf", false},
        {1002, "eins zwei drei vier fünf sechs", true},
        {1005, "eins zwei drei vier fünf sechs sieben acht neun zehn elf zwölf", false},
        {1010.5, "eins zwei drei vier fünf sechs sieben acht neun zehn elf zwölf dreizehn", true},
    };
    for (const auto& step : steps) {
        const auto out = p.partial(step.partial, step.at);
        EXPECT_EQ(out.request.has_value(), step.request) << step.at;
        if (out.request) {
            EXPECT_EQ(out.request->trigger, LookaheadRequest::Trigger::partial);
            EXPECT_EQ(out.request->stable, p.stablePrompt);
        }
    }
    // Two of the four steps were granted, so counting from 1 the next id is 3; a refused step uses
    // up no id.
    EXPECT_EQ(p.nextRequestID, 3);
    // Takes away one condition at a time: first the running order is empty while the client is
    // available, then the order is filled but the client is not. Seven words would satisfy
    // minNewWords in both rounds.
    for (const bool emptyOrder : {true, false}) {
        auto q = test::allowedPlanner(emptyOrder ? RunningOrder{} : test::plannerOrder(), s);
        q.clientAvailable = emptyOrder;
        EXPECT_FALSE(q.partial("eins zwei drei vier fünf sechs sieben", 1000).request);
    }
}

TEST(CuePlannerTranscript, ExpectedLinesNameKindLabelStageAndConfidence)
{
    auto p = test::allowedPlanner();
    // The candidate carries entry E2 and part A2, and the expected line names the part. The
    // speaker candidate below has neither id nor name and comes out as a question mark.
    p.raiseSure(A::verse, candidate("E2", 1, "A2"), Q::passage, "x", 1000);
    p.propose(A::speaker, {Cue::Candidate()}, "x", Q::speakerVoice, 1000);
    p.active.back().cue.candidates[0].confidence = 0.5;
    p.lastCallAt = 0;
    // Asked at 1011 with no finished words, the planner refuses; the second call has the same
    // trigger and time, so the ten words set in between are what makes it due.
    const auto request = p.makeRequest(LookaheadRequest::Trigger::sentenceEnd, 1001 + 10);
    ASSERT_FALSE(request);
    p.finalWords = 10;
    const auto due = p.makeRequest(LookaheadRequest::Trigger::sentenceEnd, 1011);
    ASSERT_TRUE(due);
    EXPECT_EQ(due->expected, (Strings{"vers A2 sicher 1.00", "sprecher ? vorahnung 0.50"}));
}

// A verse mention in a partial already lifts the wish from sentenceEnd to passage, and the
// finished sentence with the same text does not lower it again.
TEST(CuePlannerTranscript, DirectorWishesFromTheTranscript)
{
    auto p = test::allowedPlanner(test::plannerOrder(), test::plannerSettings(true));
    p.cueDirectorWanted = CueDirectorRequest::Trigger::sentenceEnd;
    p.partial("und jetzt Vers 3 davon", 1000);
    EXPECT_EQ(p.cueDirectorWanted, CueDirectorRequest::Trigger::passage);
    p.sentence(1, "und jetzt Vers 3 davon", {}, std::nullopt, 1001);
    EXPECT_EQ(p.cueDirectorWanted, CueDirectorRequest::Trigger::passage);
    // Clearing the wish makes the last check speak for sentence 2 alone: plain talk without a
    // passage asks for sentenceEnd.
    p.cueDirectorWanted.reset();
    p.sentence(2, "das ist schön", {}, std::nullopt, 1002);
    EXPECT_EQ(p.cueDirectorWanted, CueDirectorRequest::Trigger::sentenceEnd);
}

TEST(CuePlannerTranscript, Markers)
{
    // Both surnames occur in the text, but only Muster gives a marker, written with the entry's id
    // N; the three-letter Kim gives none. The verse marker comes out in lower case, the book
    // reference as spoken.
    const auto order = test::plannerOrder(R"([{"art":"name","id":"N","name":"Max Muster"},
        {"art":"name","id":"K","name":"Ida Kim"}])");
    EXPECT_EQ(CuePlanner::markers("Römer 8,28 und Vers 12, dann Muster und Kim", order),
              (std::set<std::string>{"Römer 8,28", "vers 12", "name N"}));
}

// Worship is assumed after at least 180 s of not being allowed, provided the planner was allowed
// before; 400 s at the very start do not count.
TEST(CuePlannerInputs, SetAllowedWorshipTimingTable)
{
    const struct {
        const char* name;
        bool allowedFirst;
        double offFor;
        bool afterLobpreis;
    } cases[] = {
        {"179 s of worship", true, 179, false},
        {"180 s of worship", true, 180, true},
        {"before anyone spoke", false, 400, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CuePlanner p(test::plannerSettings(), test::plannerOrder(), nullptr);
        if (c.allowedFirst) p.setAllowed(true, 900);
        p.setAllowed(false, 1000);
        // Repeating the same state returns no cues and must not restart the clock. If it did, the
        // 180 s row would measure 1180 - 1001 = 179 s and fail.
        EXPECT_TRUE(p.setAllowed(false, 1001).empty());
        p.setAllowed(true, 1000 + c.offFor);
        EXPECT_EQ(p.afterLobpreis, c.afterLobpreis);
    }
    CuePlanner back(test::plannerSettings(), test::plannerOrder(), nullptr);
    back.setAllowed(true, 900);
    // The 300 s break that follows is well past 180 s, so the false result comes from the seek,
    // which cancels the earlier allowed stretch.
    back.seek(950, true);
    back.setAllowed(false, 1000);
    back.setAllowed(true, 1300);
    EXPECT_FALSE(back.afterLobpreis);
}

TEST(CuePlannerInputs, BecomingNotAllowedEndsThePresentimentsOnly)
{
    auto p = test::allowedPlanner();
    p.propose(A::verse, {candidate("E3", 0.7)}, "x", Q::passage, 1000);
    p.raiseSure(A::announcement, candidate("N1", 1), Q::screen, "x", 1000);
    p.propose(A::speaker, {candidate("P1", 0.7)}, "x", Q::introduction, 1000);
    // The presentiments end newest first, the speaker before the verse, and the sure announcement
    // between them stays active.
    EXPECT_EQ(summary(p.setAllowed(false, 1001)),
              (Strings{"sprecher vorbei P1 Lobpreis/Pause", "vers vorbei E3 Lobpreis/Pause"}));
    EXPECT_EQ(p.active.size(), 1u);
}

TEST(CuePlannerInputs, VoiceRepeatsTable)
{
    const struct {
        double second;
        bool again;
    } cases[] = {{59, false}, {60, true}};
    for (const auto& c : cases) {
        auto p = test::allowedPlanner();
        const auto first = p.voice("Anna Beispiel", 1000);
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0].candidates[0].confidence, 0.8);
        EXPECT_EQ(first[0].reason, "Stimme erkannt");
        // The cue is relabelled as the director's in both rows, so the age of the last hearing is
        // the one thing that differs between them.
        p.active.front().cue.source = Q::cueDirector;
        EXPECT_EQ(p.voice("Anna Beispiel", 1000 + c.second).size(), c.again ? 1u : 0u);
        // A repeat that is turned down leaves the time at 1000, so the 60 s run from the last
        // accepted hearing and not from the last time the voice was heard.
        EXPECT_EQ(p.lastVoice->at, c.again ? 1000 + c.second : 1000);
    }
    auto p = test::allowedPlanner();
    // A voice that matches nobody in the running order still raises a cue, with the name but no
    // id.
    const auto stranger = p.voice("Otto Normal", 1000);
    ASSERT_EQ(stranger.size(), 1u);
    EXPECT_FALSE(stranger[0].candidates[0].id);
    EXPECT_EQ(stranger[0].candidates[0].name, "Otto Normal");
    p.propose(A::speaker, {candidate("P1", 0.85)}, "x", Q::introduction, 1001);
    // An introduction had already proposed this speaker at 0.85, and the voice agreeing with it
    // lifts the confidence to 1.0 instead of the 0.8 a voice gets alone.
    const auto expected = p.voice("Matthias Müller", 1002);
    EXPECT_EQ(expected.back().candidates[0].confidence, 1.0);
    p.setAllowed(false, 1003);
    EXPECT_TRUE(p.voice("Anna Beispiel", 1004).empty());
    EXPECT_EQ(p.lastVoice->name, "Matthias Müller");
}

TEST(CuePlannerInputs, ShownPartsEndTheirPresentiments)
{
    auto p = test::allowedPlanner();
    p.propose(A::verse, {candidate("E2", 0.7, std::string("A1"))}, "x", Q::passage, 1000);
    // A part id alone is enough to find its entry: A2 marks E2 as shown. The open presentiment is
    // for part A1, so it stays and the result is an empty list.
    auto cues = p.markShown("A2", std::nullopt, 1001);
    ASSERT_TRUE(cues);
    EXPECT_TRUE(cues->empty());
    EXPECT_EQ(p.shown, Strings{"E2"});
    EXPECT_TRUE(p.shownParts.contains("A2"));
    cues = p.markShown("E2", std::string("A1"), 1002);
    EXPECT_EQ(summary(*cues), Strings{"vers vorbei E2/A1 gezeigt"});
    // An unknown id gives no value at all, which callers can tell apart from the empty list of a
    // known id that ended nothing.
    EXPECT_FALSE(p.markShown("Z9", std::nullopt, 1003));
    p.markShown("E4", std::string("keiner"), 1004);
    EXPECT_FALSE(p.shownParts.contains("keiner"));
    EXPECT_EQ(p.position, 3u);
}

// The index counts from zero, so index 3 is reported as slide 4. The song flag is left at its
// default, and a song test has to set it itself.
ScreenSlide slideOf(const std::string& uuid, std::int64_t index, const std::string& text)
{
    ScreenSlide f;
    f.presentationUUID = uuid;
    f.presentation = "Predigt";
    f.index = index;
    f.text = text;
    return f;
}

TEST(CuePlannerInputs, SlidesRaiseAndEndTheirPresentiments)
{
    auto p = test::allowedPlanner();
    const auto verse =
        slideOf("P", 3, "Römer 8,28\nWir wissen aber, dass denen, die Gott lieben, alle Dinge zum Besten dienen");
    auto cues = p.screen(verse, 1000);
    ASSERT_FALSE(cues.empty());
    EXPECT_EQ(cues[0].source, Q::screen);
    EXPECT_TRUE(cues[0].reason.starts_with("Leinwand zeigt Folie 4 ("));
    EXPECT_LE(cues[0].candidates[0].confidence, 0.85);
    // Showing the confirmed slide a second time must keep the confirmation; a blank screen clears
    // it further down.
    p.screenConfirmed = verse.key();
    p.screen(verse, 1001);
    EXPECT_EQ(p.screenConfirmed, verse.key());
    // Ends the presentiments the slide raised, so that E4 is the one left for the blank screen to
    // end. It also shows that a blank screen does its work while cues are not allowed.
    p.setAllowed(false, 1002);
    p.propose(A::verse, {candidate("E4", 0.8)}, "x", Q::screen, 1002);
    EXPECT_EQ(summary(p.screen(std::nullopt, 1003)), Strings{"vers vorbei E4 Leinwand leer"});
    EXPECT_FALSE(p.screenConfirmed);
}

// A blank screen takes the song slide away from the song tracker, so that the speech after
// worship ends the lyrics cue; the sound arrives as the classifier delivers it, every 1.5 s.
TEST(CuePlannerInputs, ABlankScreenAfterTheSongLetsSpeechEndWorship)
{
    auto p = test::allowedPlanner();
    auto songScreen = slideOf("LIED", 0, "Großer Gott, wir loben dich");
    songScreen.song = true;
    for (int i = 0; i < 4; ++i) p.sound(true, false, 1000 + i * 1.5);
    EXPECT_EQ(summary(p.screen(songScreen, 1006)), Strings{"lied sicher Liedtexte Liedfolie und Gesang"});
    p.screen(std::nullopt, 1060);
    EXPECT_FALSE(p.song.songSlide());
    // Lines are gathered over the whole minute of speech, so a second ending or a stray cue would
    // fail the comparison too.
    Strings ended;
    for (double t = 1061; t < 1120; t += 1.5) {
        // The tick comes half a second after each sound, between two deliveries, as the timer runs
        // apart from the classifier.
        p.sound(false, true, t);
        for (const auto& line : summary(p.tick(t + 0.5))) ended.push_back(line);
    }
    EXPECT_EQ(ended, Strings{"lied vorbei Liedtexte Rede erkannt"});
}

TEST(CuePlannerInputs, BecomingAllowedLooksAtARecentSlide)
{
    // The slide arrives at 1000 before the planner is allowed. At 299 s it is still looked at, at
    // 300 s no longer; the 10 s row is recent enough, so there the pause alone holds the cue back.
    const struct {
        double age;
        bool paused;
        bool cue;
    } cases[] = {{299, false, true}, {300, false, false}, {10, true, false}};
    for (const auto& c : cases) {
        CuePlanner p(test::plannerSettings(), test::plannerOrder(), nullptr);
        p.screen(slideOf("P", 0, "Wir wissen aber, dass denen, die Gott lieben, alle Dinge zum Besten dienen"), 1000);
        if (c.paused) p.paused = true;
        EXPECT_EQ(!p.setAllowed(true, 1000 + c.age).empty(), c.cue) << c.age;
    }
}

TEST(CuePlannerInputs, TickExpiriesTable)
{
    // A row without a reason means the cue must survive the tick. A sure verse goes after 20 s
    // once two sentences have followed, but with one sentence it stays until 90 s; an available
    // director stretches an announcement from 20 s to 180 s.
    const struct {
        const char* name;
        A art;
        Cue::Level level;
        Q source;
        double age;
        std::int64_t sentences;
        bool cueDirector;
        std::optional<std::string> reason;
    } cases[] = {
        {"a slide presentiment outlives the expiry", A::verse, Cue::Level::hunch, Q::screen, 299, 0, false, {}},
        {"until 300 s", A::verse, Cue::Level::hunch, Q::screen, 300, 0, false, "Leinwand: Folie steht lange"},
        {"a guess at 46 s", A::verse, Cue::Level::hunch, Q::claude, 46, 0, false, "nicht bestätigt"},
        {"a rule presentiment at the expiry", A::verse, Cue::Level::hunch, Q::passage, 20, 0, false, "nicht bestätigt"},
        {"a verse after two sentences", A::verse, Cue::Level::sure, Q::passage, 20, 2, false, "Vers vorbei"},
        {"a verse after one sentence", A::verse, Cue::Level::sure, Q::passage, 89, 1, false, {}},
        {"a verse at 90 s", A::verse, Cue::Level::sure, Q::passage, 90, 1, false, "Vers vorbei"},
        {"a speaker", A::speaker, Cue::Level::sure, Q::speakerVoice, 20, 0, false, "Wechsel vorbei"},
        {"an announcement with the director", A::announcement, Cue::Level::sure, Q::claude, 179, 0, true, {}},
        {"an announcement at 180 s", A::announcement, Cue::Level::sure, Q::claude, 180, 0, true, "Ansage vorbei"},
        {"an announcement without a director", A::announcement, Cue::Level::sure, Q::claude, 20, 0, false,
         "Ansage vorbei"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = test::allowedPlanner(test::plannerOrder(), test::plannerSettings(c.cueDirector));
        p.cueDirectorAvailable = c.cueDirector;
        const char* id = c.art == A::verse ? "E3" : c.art == A::speaker ? "E1" : "N1";
        if (c.level == Cue::Level::sure)
            p.raiseSure(c.art, candidate(id, 1), c.source, "x", 1000);
        else
            p.propose(c.art, {candidate(id, 0.7)}, "x", c.source, 1000);
        p.active[0].sentencesSince = c.sentences;
        // The guess was refreshed one second before the tick, at 1045 for the 46 s row, and still
        // expires: its age counts from when it was raised, not from the last update.
        if (c.source == Q::claude && c.level == Cue::Level::hunch) p.active[0].updated = 1000 + c.age - 1;
        const auto cues = p.tick(1000 + c.age);
        ASSERT_EQ(cues.size(), c.reason ? 1u : 0u);
        if (c.reason) {
            EXPECT_EQ(cues[0].reason, *c.reason);
        }
        if (c.source == Q::claude && c.level == Cue::Level::hunch) {
            // The key is the entry id, a slash and the part, which is empty here; the stored time
            // is that of the tick.
            EXPECT_EQ(p.expiredAt.at("E3/"), 1000 + c.age);
        }
    }
}

TEST(CuePlannerInputs, AnUnreadPartChangeEndsTheVerse)
{
    auto p = test::allowedPlanner();
    p.raiseSure(A::verse, candidate("E2", 1, "A2"), Q::teilwechsel, "x", 1000);
    // An open part that nobody reads ends 10 s after the part change, long before the 90 s an
    // ordinary verse may stay.
    p.active[0].partOpen = true;
    p.active[0].teilwechselAt = 1000;
    EXPECT_TRUE(p.tick(1009).empty());
    EXPECT_EQ(summary(p.tick(1010)), Strings{"vers vorbei E2/A2 Teil nicht gelesen"});
}

TEST(CuePlannerInputs, TickWhilePausedOnlyForgetsAnOldRequest)
{
    auto p = test::allowedPlanner();
    // At 100 s this speaker is far past the 20 s of the expiry table, so the empty result shows
    // that the pause holds expiry back while the stale request is still dropped.
    p.raiseSure(A::speaker, candidate("E1", 1), Q::speakerVoice, "x", 1000);
    p.inFlight = 4;
    p.inFlightSince = 1000;
    p.paused = true;
    EXPECT_TRUE(p.tick(1100).empty());
    EXPECT_FALSE(p.inFlight);
}

TEST(CuePlannerInputs, DirectorFadeOutAfterTheReading)
{
    const struct {
        double at;
        double wasRead;
        bool ended;
    } cases[] = {{1011, 0.95, false}, {1012, 0.95, true}, {1012, 0.5, false}, {1022, 0.5, true}};
    for (const auto& c : cases) {
        auto p = test::allowedPlanner(test::plannerOrder(), test::plannerSettings(true));
        p.raiseSure(A::verse, candidate("E4", 1), Q::passage, "x", 990);
        p.scheduled.push_back({995, {CuePlanner::Planned::Was::hide, A::verse, {}, "fertig", 0, 1}});
        p.active[0].lastRead = 997;
        p.active[0].cue.wasRead = c.wasRead;
        // The fade-out was due at 995, but the verse was read a second ago, so the tick only notes
        // the wish in hideAfterRead. It is carried out after 12 s of silence if 0.95 was read, and
        // after 22 s if only half was.
        p.tick(998);
        ASSERT_TRUE(p.active[0].hideAfterRead);
        p.active[0].lastRead = 1000;
        const auto cues = p.tick(c.at);
        EXPECT_EQ(cues.size(), c.ended ? 1u : 0u) << c.at << " " << c.wasRead;
        if (c.ended) {
            EXPECT_EQ(cues[0].reason, "Regie: ausblenden (gelesen)");
        }
    }
}

TEST(CuePlannerInputs, AScheduledStepNoLongerPlannedIsDropped)
{
    for (const auto when : {CueDirectorStep::When::immediately, CueDirectorStep::When::wait}) {
        auto p = test::allowedPlanner(test::plannerOrder(), test::plannerSettings(true));
        CueDirectorPlan plan;
        plan.next.push_back(CueDirectorStep("E4", std::nullopt, when, std::nullopt, 0.95, "gleich"));
        p.lastPlan = CuePlanner::LastPlan{1000, plan};
        // The step is due in both rounds, and the last plan decides its fate: still planned as
        // immediate it is raised, planned as wait it is discarded. Either way it leaves the queue
        // and cannot fire on a later tick.
        p.scheduled.push_back(
            {1001, {CuePlanner::Planned::Was::show, A::verse, candidate("E4", 0.95), "gleich", 0, 0}});
        const auto cues = p.tick(1002);
        EXPECT_EQ(summary(cues).size(), when == CueDirectorStep::When::immediately ? 1u : 0u);
        EXPECT_TRUE(p.scheduled.empty());
        if (!cues.empty()) {
            EXPECT_EQ(cues[0].reason, "geplant: gleich");
        }
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
