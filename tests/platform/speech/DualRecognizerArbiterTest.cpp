/*
 * Feeds hand-written events of a German and an English recognizer into one arbiter and checks what
 * it lets through, when it rates the language and when the lead changes. The fixture plays the run
 * around it: start() wires the arbiter to a stream, a log, an announcement list and a control, and
 * small helpers hand in events at chosen times. Most commands go straight to applySelect or
 * applyLock, so their effect can be checked on the next line. published() closes the run, so it
 * has to follow the last event a test wants to see in the stream.
 */
#include "platform/speech/DualRecognizerArbiter.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "platform/speech/SpeechTestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Partial = RecognitionEvent::Partial;
const SourceLanguage de = SourceLanguage::de();
const SourceLanguage en = SourceLanguage::en();

class Arbitration : public ::testing::Test {
protected:
    // May be called again within a test: it replaces the stream and the arbiter, while control_,
    // log_ and announced_ keep what earlier runs left in them. Loops over cases therefore make a
    // new control before each start().
    void start(SourceLanguage language = SourceLanguage::de())
    {
        auto [stream, out] = AsyncStream<RecognitionEvent>::makeStream();
        published_ = std::move(stream);
        arbiter_ = std::make_shared<DualRecognizerArbiter>(
            DualRecognizerArbiter::Settings{language}, out,
            [this](const SourceLanguage& l) { announced_.push_back(l.rawValue); }, log_.sink(), control_,
            context_.get_executor());
        arbiter_->attach();
    }
    void partial(const SourceLanguage& side, const std::string& text, double at,
                 std::optional<SpokenLanguages> heard = std::nullopt)
    {
        arbiter_->handle(RecognitionEvent::partial(text, at, heard), side);
    }
    void final(const SourceLanguage& side, const std::string& text, double start, double end)
    {
        arbiter_->handle(RecognitionEvent::final(text, start, end), side);
    }
    void progress(const SourceLanguage& side, double at) { arbiter_->handle(RecognitionEvent::progress(at), side); }
    // Everything published, after closing the run.
    test::Events published(bool withProgress = false)
    {
        // Finishing first puts the ended event into the stream, which gives the collecting below
        // its end.
        arbiter_->finish();
        return test::collect(published_, std::nullopt, true, withProgress);
    }
    std::vector<std::string> lines() const { return log_.lines(); }

    // Work posted here waits until a test calls run(), so nothing happens behind the back of a
    // test that calls the arbiter directly.
    boost::asio::io_context context_;
    DualRecognizerControlPtr control_ = std::make_shared<DualRecognizerControl>(true);
    test::LogLines log_;
    std::vector<std::string> announced_;
    AsyncStream<RecognitionEvent> published_;
    // Declared last, so the fixture lets go of the arbiter before the list its callback writes to
    // and the context whose executor it was given.
    DualRecognizerArbiterPtr arbiter_;
};

// The German side leads, so the English 0.4 must vanish. Let through, it would stand before the
// text at 0.2 and the progress at 0.3, and the published time would run backwards.
TEST_F(Arbitration, OnlyTheLeadersProgressTimesThePublishedText)
{
    start();
    progress(de, 0.1);
    progress(en, 0.4);
    partial(de, "Wir", 0.2);
    progress(de, 0.3);
    EXPECT_EQ(published(true), (test::Events{RecognitionEvent::progress(0.1), RecognitionEvent::partial("Wir", 0.2),
                                             RecognitionEvent::progress(0.3), RecognitionEvent::ended()}));
}

// Dropping zero words returns the text untouched, outer blanks included. Dropping one also trims
// both ends but keeps the punctuation of what remains. Dropping as many words as there are leaves
// an empty text. Terminators count by character: three dots, a question mark and an exclamation
// mark make 5.
TEST(DualRecognizerArbiterWords, DropWordsAndTerminators)
{
    EXPECT_EQ(DualRecognizerArbiter::dropWords(0, "  und  dann "), "  und  dann ");
    EXPECT_EQ(DualRecognizerArbiter::dropWords(1, "  und  dann, wir "), "dann, wir");
    EXPECT_EQ(DualRecognizerArbiter::dropWords(3, "und dann wir"), "");
    EXPECT_EQ(DualRecognizerArbiter::terminatorCount("Ja... wirklich?!"), 5);
}

TEST_F(Arbitration, WithoutASwitchTheLeadersEventsPassUnchanged)
{
    start();
    partial(de, "Wir glauben", 1.0);
    partial(en, "hello", 1.0);
    partial(de, "Wir glauben an Gott.", 2.0);
    partial(en, "hello hello hello.", 2.0);
    final(de, "Wir glauben an Gott.", 0.5, 2.1);
    final(en, "hello hello hello.", 0.5, 2.1);
    auto out = published();
    EXPECT_EQ(out,
              (test::Events{RecognitionEvent::partial("Wir glauben", 1.0),
                            RecognitionEvent::partial("Wir glauben an Gott.", 2.0),
                            RecognitionEvent::final("Wir glauben an Gott.", 0.5, 2.1), RecognitionEvent::ended()}));
    EXPECT_EQ(arbiter_->switches(), 0);
    // The pairs read de/en and count what each side delivered, so English events that were never
    // published still appear. The one evaluation comes from the German full stop at 2.0; the
    // finals repeat words already rated and add none.
    EXPECT_EQ(lines().back(), "Spracherkennung de+en: 1/1 Finals, 2/2 Zwischenstände, 1 Bewertungen, 0 Wechsel");
}

// Two words and a full stop are too few. They stay pending, so the second partial evaluates with
// four words, not just with the two new ones.
TEST_F(Arbitration, ALeaderTerminatorEvaluatesOnlyFromThreePendingWords)
{
    start();
    partial(de, "Ja, gut.", 1.0);
    EXPECT_EQ(arbiter_->evaluations(), 0);
    partial(de, "Ja, gut. Wir beten.", 2.0);
    EXPECT_EQ(arbiter_->evaluations(), 1);
}

// The English text has no terminator at all: the number of words alone triggers the evaluation,
// and the leader's single word does not hold it back.
TEST_F(Arbitration, TwelvePendingWordsOfTheOtherSideForceAnEvaluation)
{
    start();
    partial(de, "Ja", 1.0);
    partial(en, "we are here to see the work of god in every", 3.0);
    EXPECT_EQ(arbiter_->evaluations(), 0); // eleven words
    partial(en, "we are here to see the work of god in every one", 3.2);
    EXPECT_EQ(arbiter_->evaluations(), 1);
}

// English words in the German side's own text are evidence too; the English side stays silent
// here. Each sentence has at least three words and a full stop, so each partial brings one
// evaluation. The neutral "Hallo" sentence leaves the count at one, while the German sentence sets
// it back, and the last English sentence is then only the first piece again.
TEST_F(Arbitration, TwoPiecesOfEvidenceSwitchTheDeadBandDoesNotResetAGermanScoreDoes)
{
    struct Case {
        std::vector<std::string> sentences;
        bool switches;
    };
    std::vector<Case> cases{
        {{"the church is here.", "we are the people."}, true},
        {{"the church is here.", "Hallo Hallo Hallo.", "we are the people."}, true},
        {{"the church is here.", "und ist nicht wahr.", "we are the people."}, false},
    };
    for (const auto& c : cases) {
        control_ = std::make_shared<DualRecognizerControl>(true);
        start();
        std::string text;
        double at = 1;
        for (const auto& s : c.sentences) {
            // A partial repeats the whole utterance so far, so the text grows. An evaluation rates
            // just the words added since the one before.
            text += (text.empty() ? "" : " ") + s;
            partial(de, text, at++);
        }
        EXPECT_EQ(arbiter_->leader() == en, c.switches) << c.sentences.size();
        EXPECT_EQ(control_->takeChanges().size(), c.switches ? 1u : 0u);
    }
}

// Positive scores speak for English, negative ones for German. By words, one hit among two gives
// 0.5. With probabilities the words no longer matter: the carried and the current rating are
// averaged, German (0.9 + 0.7) / 2 = 0.8 and English (0.05 + 0.25) / 2 = 0.15. The German side
// returns the first with a minus sign, the English side the second.
TEST(DualRecognizerArbiterWords, ASideThatHearsTheLanguageScoresByItsProbabilities)
{
    DualRecognizerArbiter::Side words;
    DualRecognizerArbiter::Side heard;
    heard.carryLanguages = {{0.9, 0.05}};
    heard.partialLanguages = SpokenLanguages{0.7, 0.25};
    std::vector<std::string> church{"the", "church"};
    EXPECT_DOUBLE_EQ(DualRecognizerArbiter::sideScore(words, church, SourceLanguage::de()), 0.5);
    EXPECT_DOUBLE_EQ(DualRecognizerArbiter::sideScore(heard, church, SourceLanguage::de()), -0.8);
    EXPECT_DOUBLE_EQ(DualRecognizerArbiter::sideScore(heard, church, SourceLanguage::en()), 0.15);
}

// Whisper asked for German writes German, asked for English writes English, whatever is
// spoken: the words of the two sides cancel out, and what it heard decides.
TEST_F(Arbitration, WhatTheRecognizersHeardOfTheLanguageDecidesWhereTheirWordsCancelOut)
{
    struct Case {
        std::optional<SpokenLanguages> heard;
        bool switches;
    };
    std::vector<Case> cases{
        {std::nullopt, false},
        {SpokenLanguages{0.1, 0.85}, true},
        {SpokenLanguages{0.85, 0.1}, false},
        {SpokenLanguages{0.3, 0.6}, false}, // inside the dead band
    };
    for (const auto& c : cases) {
        control_ = std::make_shared<DualRecognizerControl>(true);
        start();
        // English goes first because the leader's full stop triggers the evaluation. Sent after
        // it, the English words and rating would be left over for the next one. Two rounds are
        // needed, since a single piece of evidence does not switch.
        partial(en, "we believe in god.", 1.0, c.heard);
        partial(de, "Wir glauben an Gott.", 1.0, c.heard);
        partial(en, "we believe in god. we pray to him.", 2.0, c.heard);
        partial(de, "Wir glauben an Gott. Wir beten zu ihm.", 2.0, c.heard);
        EXPECT_EQ(arbiter_->evaluations(), 2);
        EXPECT_EQ(arbiter_->leader() == en, c.switches) << (c.heard ? c.heard->english : -1);
        // An evaluation consumes what it scored.
        EXPECT_TRUE(arbiter_->side(de).pendingLanguages().empty());
        EXPECT_TRUE(arbiter_->side(en).pendingLanguages().empty());
    }
}

TEST_F(Arbitration, WhatAFinishedUtteranceSoundedLikeWaitsForTheNextEvaluation)
{
    start();
    SpokenLanguages english{0.05, 0.9};
    // The non-leader's final: too few of the leader's words to evaluate, so it is carried.
    partial(en, "we pray", 1.0, english);
    arbiter_->handle(RecognitionEvent::final("we pray.", 0.5, 1.5, english), en);
    // One entry, not two: the partial and the final rate the same utterance, which counts once.
    ASSERT_EQ(arbiter_->side(en).pendingLanguages().size(), 1u);
    EXPECT_EQ(arbiter_->side(en).pendingLanguages()[0], english);
    EXPECT_EQ(arbiter_->evaluations(), 0);
    // The next utterance is rated apart from the carried one; both count.
    partial(en, "to him", 2.0, english);
    EXPECT_EQ(arbiter_->side(en).pendingLanguages().size(), 2u);
    // Four words and a full stop from the leader start the evaluation, which also uses up both
    // English ratings, the carried one and the current one.
    partial(de, "Wir beten zu ihm.", 2.0, SpokenLanguages{0.1, 0.8});
    EXPECT_EQ(arbiter_->evaluations(), 1);
    EXPECT_TRUE(arbiter_->side(en).pendingLanguages().empty());
}

TEST_F(Arbitration, AnAutomaticSwitchIsLoggedWithItsScoreRecordedAndAnnounced)
{
    start();
    partial(de, "the church is here.", 4.0);
    partial(de, "the church is here. we are the people.", 84.3);
    auto changes = control_->takeChanges();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].language, en);
    EXPECT_EQ(control_->current(), en);
    EXPECT_EQ(announced_, std::vector<std::string>{"en"});
    ASSERT_FALSE(lines().empty());
    // The plus sign marks a score for English. Its value is left open; the time at the end is that
    // of the partial that completed the evidence.
    EXPECT_TRUE(lines().back().starts_with("Quellsprache: de → en (Score +")) << lines().back();
    EXPECT_TRUE(lines().back().ends_with(" bei 84.3 s)")) << lines().back();
}

// A manual switch in mid-sentence. The open "und dann" is closed as a final from its first partial
// at 10.0 to its last at 11.0. English already had five words at 11.2, so these are skipped and
// "now" is the first to be published.
TEST_F(Arbitration, SwitchClosesTheOldUtteranceAndSkipsWhatItCovered)
{
    start();
    final(de, "Amen", 8.0, 9.0);
    partial(de, "und", 10.0);
    partial(de, "und dann", 11.0);
    partial(en, "and", 9.5);
    partial(en, "and then we", 10.5);
    partial(en, "and then we pray together", 11.2);
    arbiter_->applySelect(en);

    EXPECT_EQ(arbiter_->side(de).coveredUntil, 11.0);
    EXPECT_EQ(arbiter_->side(en).skipWords, 5);
    EXPECT_EQ(arbiter_->side(en).skipFrom, 11.2);
    EXPECT_EQ(control_->takeChanges(), (std::vector<DualRecognizerControl::Change>{{en, 11.2}}));
    EXPECT_EQ(lines().back(), "Quellsprache: de → en (manuell)");

    partial(en, "and then we pray together now", 11.6);
    // The final starts at skipFrom, 11.2, not at its own 9.5, so it does not overlap the German
    // final that ends at 11.0. The skip ends with this utterance, and the next "Amen" passes
    // whole.
    final(en, "and then we pray together now", 9.5, 11.8);
    partial(en, "Amen", 12.5);
    auto out = published();
    EXPECT_EQ(
        out, (test::Events{RecognitionEvent::final("Amen", 8.0, 9.0), RecognitionEvent::partial("und", 10.0),
                           RecognitionEvent::partial("und dann", 11.0), RecognitionEvent::final("und dann", 10.0, 11.0),
                           RecognitionEvent::partial("now", 11.6), RecognitionEvent::final("now", 11.2, 11.8),
                           RecognitionEvent::partial("Amen", 12.5), RecognitionEvent::ended()}));
}

// Here the English text runs far past what German covered: one word was known at 19.0 and six at
// 23.0, with the coverage ending at 20.0. Skipping all six would lose speech nobody published, so
// the cut falls after two words and the new text starts at 20.0.
TEST_F(Arbitration, CatchUpAfterAPauseCutsAtTheOldCoverage)
{
    start();
    partial(de, "Amen", 19.5);
    final(de, "Amen", 19.0, 20.0);
    partial(en, "we", 19.0);
    partial(en, "we will now read from the", 23.0);
    arbiter_->applySelect(en);
    EXPECT_EQ(arbiter_->side(en).skipWords, 2);
    EXPECT_EQ(arbiter_->side(en).skipFrom, 20.0);
    EXPECT_EQ(control_->takeChanges(), (std::vector<DualRecognizerControl::Change>{{en, 20.0}}));
    partial(en, "we will now read from the Bible", 23.4);
    final(en, "we will now read from the Bible", 19.0, 23.5);
    auto out = published();
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[2], RecognitionEvent::partial("now read from the Bible", 23.4));
    EXPECT_EQ(out[3], RecognitionEvent::final("now read from the Bible", 20.0, 23.5));
}

// The partial repeats a sentence that is already out as a final. Closing it at the switch, as
// happens with an open utterance, would publish the sentence twice.
TEST_F(Arbitration, TheOldLeadersRepeatOfItsLastFinalIsNotPublishedAgain)
{
    start();
    final(de, "Gott ist treu", 1.0, 2.0);
    partial(de, "Gott ist treu", 2.0);
    arbiter_->applySelect(en);
    EXPECT_EQ(arbiter_->side(de).partialText, "Gott ist treu");
    EXPECT_FALSE(arbiter_->side(de).flushed);
    auto out = published();
    EXPECT_EQ(test::finalsOf(out).size(), 1u);
}

TEST_F(Arbitration, AFullySkippedFinalPublishesNothingButAdvancesTheCoverage)
{
    start();
    partial(de, "und dann", 11.0);
    partial(en, "and", 10.5);
    partial(en, "and then", 10.9);
    arbiter_->applySelect(en);
    EXPECT_EQ(arbiter_->side(en).skipWords, 2);
    final(en, "and then", 10.5, 11.3);
    EXPECT_EQ(arbiter_->side(en).coveredUntil, 11.3);
    // The count has to return to 0 even though nothing was published. Left at 2, it would swallow
    // both words of "we pray".
    EXPECT_EQ(arbiter_->side(en).skipWords, 0);
    partial(en, "we pray", 12.0);
    auto out = published();
    EXPECT_EQ(out.back(), RecognitionEvent::ended());
    EXPECT_EQ(out[out.size() - 2], RecognitionEvent::partial("we pray", 12.0));
    EXPECT_EQ(test::finalsOf(out).size(), 1u); // only "und dann" of the old leader
}

// Confirming the current leader discards the evidence gathered against it, so a later English
// sentence starts counting from one again.
TEST_F(Arbitration, SelectingTheLeaderChangesNothingButTheStreak)
{
    start();
    partial(de, "the church is here.", 1.0);
    EXPECT_EQ(arbiter_->detector().streak, 1);
    arbiter_->applySelect(de);
    EXPECT_EQ(arbiter_->detector().streak, 0);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(arbiter_->switches(), 0);
}

// Two German sentences in a row, as much evidence as a switch needs, do not move a locked lead.
// Removing the lock does not bring the old leader back either, so the lock's own switch stays the
// only one.
TEST_F(Arbitration, ALockSwitchesOnceAndHoldsUntilRemoved)
{
    start();
    arbiter_->applyLock(en);
    EXPECT_EQ(lines(), (std::vector<std::string>{"Quellsprache: de → en (Sperre)", "Spracherkennung: Sperre en"}));
    partial(en, "und ist nicht wahr.", 1.0);
    partial(en, "und ist nicht wahr. wir sind hier.", 2.0);
    EXPECT_EQ(arbiter_->leader(), en);
    arbiter_->applyLock(std::nullopt);
    EXPECT_EQ(lines().back(), "Spracherkennung: Sperre aus");
    EXPECT_EQ(arbiter_->leader(), en);
    EXPECT_EQ(arbiter_->switches(), 1);
}

// The lock outranks the language passed to start(). As the run already begins with English, there
// is no change to record, log or announce.
TEST_F(Arbitration, ARunStartedUnderALockLeadsWithTheLockedLanguageSilently)
{
    control_->setLock(en);
    start(de);
    EXPECT_EQ(arbiter_->leader(), en);
    EXPECT_EQ(control_->current(), en);
    EXPECT_TRUE(control_->takeChanges().empty());
    EXPECT_TRUE(lines().empty());
    EXPECT_TRUE(announced_.empty());
}

TEST_F(Arbitration, CommandsThroughTheControlAreHandledInCallOrder)
{
    start();
    control_->setLock(en);
    control_->setLock(std::nullopt);
    control_->setAuto(false);
    // Runs the waiting commands on this thread and returns once none are left, so the checks need
    // no waiting. Handled out of order, the lock could still be set at the end.
    context_.run();
    EXPECT_EQ(arbiter_->detector().lock, std::nullopt);
    EXPECT_FALSE(arbiter_->detector().autoSwitch);
    EXPECT_EQ(lines(), (std::vector<std::string>{"Quellsprache: de → en (Sperre)", "Spracherkennung: Sperre en",
                                                 "Spracherkennung: Sperre aus", "Spracherkennung: Automatik aus"}));
}

TEST_F(Arbitration, TheRunClosesOnceBothSidesEndedAndCountsDroppedChunks)
{
    start();
    arbiter_->countDropped(en);
    arbiter_->countDropped(en);
    arbiter_->sideEnded(de);
    EXPECT_FALSE(arbiter_->finished());
    arbiter_->sideEnded(en);
    EXPECT_TRUE(arbiter_->finished());
    // The run is already closed: this partial is neither published nor counted, and the second
    // finish() adds no further ended event or summary line.
    partial(de, "spät", 9.0);
    arbiter_->finish();
    EXPECT_EQ(test::collect(published_), test::Events{RecognitionEvent::ended()});
    // The part about chunks, again de/en, appears because two were dropped; a run without losses
    // ends its line after the switches.
    EXPECT_EQ(lines(), std::vector<std::string>{"Spracherkennung de+en: 0/0 Finals, 0/0 Zwischenstände, 0 Bewertungen, "
                                                "0 Wechsel, 0/2 Chunks verworfen"});
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
