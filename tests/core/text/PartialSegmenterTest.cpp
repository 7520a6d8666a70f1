/*
 * Checks how growing partials and closing finals from a speech recognizer are cut into numbered,
 * timed sentences. addPartial, addFinal, tick and flush each return the pieces that became ready,
 * while the words not yet handed out stay readable in pendingText. The caller passes every time in
 * as seconds, so the tests need no real waiting and can probe a limit from just below and exactly
 * on it. State carries over between calls, which is why a scenario starts with a fresh segmenter.
 */
#include "core/text/PartialSegmenter.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/text/Words.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Cuts = std::vector<SegmentedSentence>;

// The live session's parameters.
PartialSegmenter liveSegmenter() { return PartialSegmenter::live(); }

std::vector<std::string> texts(const Cuts& cuts)
{
    std::vector<std::string> out;
    for (const auto& c : cuts) out.push_back(c.text);
    return out;
}

// Gives "w1 w2 w3" and so on, with a comma behind word number commaAfter. Counting starts at 1, so
// 0 means no comma. The words contain no sentence end and no clause starter, which leaves the
// limits under test as the reason for a cut.
std::string numberedWords(int count, int commaAfter = 0)
{
    std::string out;
    for (int i = 1; i <= count; ++i) {
        if (i > 1) out += ' ';
        out += 'w';
        out += std::to_string(i);
        if (i == commaAfter) out += ',';
    }
    return out;
}

// Feeds the words of `text` as growing partials, one word each `step` seconds from `t0`.
Cuts feedWordByWord(PartialSegmenter& s, const std::string& text, double t0, double step, bool tickBetween = false)
{
    Cuts out;
    auto words = splitWords(text);
    std::string partial;
    for (std::size_t i = 0; i < words.size(); ++i) {
        partial += (i ? " " : "") + words[i];
        double t = t0 + step * static_cast<double>(i);
        test::appendAll(out, s.addPartial(partial, t));
        // The tick halfway to the next word shows that a short gap between words does not cut by
        // itself.
        if (tickBetween) test::appendAll(out, s.tick(t + step / 2));
    }
    return out;
}

TEST(PartialSegmenterTest, InitializerKeepsLimitsSane)
{
    // A word limit of 1 comes out as 2. The long pause comes out as 0.9, the value of the first
    // argument, although the last two are only 0.4 and 0.5.
    PartialSegmenter s(0.9, 1, 12, 0.4, 0.5);
    EXPECT_EQ(s.maxWords, 2);
    EXPECT_DOUBLE_EQ(s.longPauseSeconds, 0.9);
    // Clause cuts and the speech length limit are optional and stay off until a value is set.
    EXPECT_FALSE(s.clauseMinWords);
    EXPECT_TRUE(s.clauseNeedsStarter);
    EXPECT_FALSE(s.maxSpeechSeconds);
    EXPECT_EQ(s.nextSequenceNumber(), 1);
    s.setMaxSpeechSeconds(20);
    EXPECT_EQ(s.maxSpeechSeconds, 20);
}

TEST(PartialSegmenterTest, RepeatedPartialIsCutAfterThePause)
{
    auto s = liveSegmenter();
    EXPECT_TRUE(s.addPartial("wir beten für euch", 0).empty());
    EXPECT_TRUE(s.addPartial("wir beten für euch", 0.2).empty());
    EXPECT_EQ(s.displayText(), "wir beten für euch");
    // The pause runs from the latest partial, also when that brought no new word: 0.2 plus 0.7 is
    // 0.9, so 0.85 is still too early.
    EXPECT_TRUE(s.tick(0.85).empty());
    auto cuts = s.tick(0.9);
    ASSERT_EQ(cuts.size(), 1u);
    // The end is the time the last word was first seen, 0, not the repeat at 0.2 or the tick that
    // cut. The start does not go below 0.
    EXPECT_EQ(cuts[0], (SegmentedSentence{1, "wir beten für euch", 0, 0}));
    EXPECT_EQ(s.pendingText(), "");
}

TEST(PartialSegmenterTest, SinglePartialWaitsForTheLongPause)
{
    auto s = liveSegmenter();
    s.addPartial("wir beten für euch", 0);
    // Text shown once may still be growing, so the short pause that would suffice after a repeat
    // does not count here; it takes 1.5 seconds.
    EXPECT_TRUE(s.tick(0.9).empty());
    EXPECT_TRUE(s.tick(1.49).empty());
    EXPECT_EQ(texts(s.tick(1.5)), std::vector<std::string>{"wir beten für euch"});
}

TEST(PartialSegmenterTest, WordByWordPartialsAreCutAfterThePause)
{
    auto s = liveSegmenter();
    EXPECT_TRUE(feedWordByWord(s, "wir beten für euch", 0, 0.1, true).empty());
    EXPECT_TRUE(s.addPartial("wir beten für euch", 0.4).empty());
    EXPECT_TRUE(s.tick(1.0).empty());
    auto cuts = s.tick(1.1);
    ASSERT_EQ(cuts.size(), 1u);
    // 0.1 * 3 repeats the sum feedWordByWord does for the fourth word. As a double it differs
    // slightly from 0.3, so the literal would not match.
    EXPECT_EQ(cuts[0], (SegmentedSentence{1, "wir beten für euch", 0, 0.1 * 3}));
}

TEST(PartialSegmenterTest, TrailingSentenceEndWaitsUntilStable)
{
    auto s = liveSegmenter();
    s.addPartial("wir beten", 0);
    // A sentence end as the last thing in a partial may still be revised, so it is not cut at
    // once. Once it has stood unchanged it goes at 0.7, sooner than the 1.2 that the plain pause
    // after the repeat at 0.5 would need.
    EXPECT_TRUE(s.addPartial("wir beten.", 0.3).empty());
    EXPECT_TRUE(s.addPartial("wir beten.", 0.5).empty());
    EXPECT_TRUE(s.tick(0.6).empty());
    EXPECT_EQ(texts(s.tick(0.7)), std::vector<std::string>{"wir beten."});

    auto t = liveSegmenter();
    // A word behind the sentence end confirms it, so the cut comes with the partial itself and the
    // new word stays pending.
    EXPECT_EQ(texts(t.addPartial("wir beten. Gott", 0)), std::vector<std::string>{"wir beten."});
    EXPECT_EQ(t.pendingText(), "Gott");
}

// Whisper writes "am 2." before it hears "Feiertag", and may mishear the noun: however long a
// partial stands, a number's point in it is no end to cut at; the final's text decides.
TEST(PartialSegmenterTest, ANumbersPointInAPartialWaitsForTheFinal)
{
    auto s = liveSegmenter();
    EXPECT_TRUE(s.addPartial("Am 1. Weihnachtstag predigt sie, und am 2.", 0).empty());
    EXPECT_TRUE(s.tick(0.5).empty());
    EXPECT_TRUE(s.tick(1.2).empty());
    EXPECT_TRUE(s.addPartial("Am 1. Weihnachtstag predigt sie, und am 2. Feiertag feiern wir.", 1.3).empty());
    // The finished sentence goes half a second after it appeared. Neither the point after 1 nor
    // the one after 2 has split it.
    EXPECT_EQ(texts(s.tick(1.8)),
              std::vector<std::string>{"Am 1. Weihnachtstag predigt sie, und am 2. Feiertag feiern wir."});

    // Here a word already follows the number, which would confirm an ordinary sentence end. It
    // must not do so for a number, or "Und am 2." would be gone before the final corrects the
    // noun.
    auto misheard = liveSegmenter();
    EXPECT_TRUE(misheard.addPartial("Und am 2. Feiertam feiern wir", 0).empty());
    EXPECT_TRUE(misheard.tick(0.5).empty());
    EXPECT_EQ(texts(misheard.addFinal("Und am 2. Feiertag feiern wir gemeinsam.", 0, 1.0)),
              std::vector<std::string>{"Und am 2. Feiertag feiern wir gemeinsam."});

    // A number that ended the sentence goes with the final, or after the long pause.
    auto t = liveSegmenter();
    EXPECT_TRUE(t.addPartial("Wir beten mit Psalm 23.", 0).empty());
    EXPECT_EQ(texts(t.addFinal("Wir beten mit Psalm 23.", 0, 1.0)),
              std::vector<std::string>{"Wir beten mit Psalm 23."});
    auto u = liveSegmenter();
    EXPECT_TRUE(u.addPartial("Wir beten mit Psalm 23.", 0).empty());
    EXPECT_EQ(texts(u.tick(1.5)), std::vector<std::string>{"Wir beten mit Psalm 23."});
}

TEST(PartialSegmenterTest, RevisedPartialFindsTheHandOutPositionAgain)
{
    auto s = liveSegmenter();
    s.addPartial("wir danken gott", 0);
    ASSERT_EQ(texts(s.tick(1.5)), std::vector<std::string>{"wir danken gott"});
    // The revision adds a word before the place already handed out. Counting three words would
    // leave "gott und" pending and say gott twice; the position has to be found by the words
    // themselves.
    EXPECT_TRUE(s.addPartial("wir danken dem gott und", 1.6).empty());
    EXPECT_EQ(s.pendingText(), "und");
    auto cuts = s.flush();
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_EQ(cuts[0].text, "und");
    EXPECT_EQ(cuts[0].seq, 2);
}

TEST(PartialSegmenterTest, RepetitionOfTheLastWordIsHeldForTwoSeconds)
{
    auto s = liveSegmenter();
    s.addPartial("wir beten für euch", 0);
    ASSERT_EQ(s.tick(1.5).size(), 1u);
    EXPECT_TRUE(s.addPartial("wir beten für euch euch", 2.0).empty());
    // The long pause after 2.0 ends at 3.5, yet nothing goes: a last word said twice may be an
    // echo of the recognizer. It is released at 4.0, two seconds after it appeared, since it may
    // also have been meant.
    EXPECT_TRUE(s.tick(3.5).empty());
    EXPECT_TRUE(s.tick(3.99).empty());
    EXPECT_EQ(texts(s.tick(4.0)), std::vector<std::string>{"euch"});

    // Without the echo the same tick time cuts at once.
    auto t = liveSegmenter();
    t.addPartial("wir beten für euch", 0);
    ASSERT_EQ(t.tick(1.5).size(), 1u);
    t.addPartial("wir beten für euch und", 2.0);
    EXPECT_EQ(texts(t.tick(3.5)), std::vector<std::string>{"und"});
}

TEST(PartialSegmenterTest, WordLimitPrefersAClauseMark)
{
    struct Case {
        int commaAfter;
        std::vector<std::string> expected;
    };
    // Thirty words exceed the limit of 25. Without a comma the first 25 go; with one behind word
    // 10 the cut falls there, and the comma stays with the piece it ends.
    for (const auto& c : {Case{0, {numberedWords(25)}}, Case{10, {numberedWords(10, 10)}}}) {
        auto s = liveSegmenter();
        EXPECT_EQ(texts(s.addPartial(numberedWords(30, c.commaAfter), 0)), c.expected) << c.commaAfter;
    }
}

TEST(PartialSegmenterTest, WordLimitPrefersAClauseStarter)
{
    auto s = liveSegmenter();
    // "und" is word 13 of 30. The cut falls before it, so that it opens the next piece instead of
    // ending this one.
    std::string text = numberedWords(12) + " und " + numberedWords(17);
    auto cuts = s.addPartial(text, 0);
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_EQ(cuts[0].text, numberedWords(12));
}

TEST(PartialSegmenterTest, ClauseCuts)
{
    struct Case {
        const char* text;
        bool needsStarter;
        std::vector<std::string> expected;
    };
    // With a minimum of three words, "wir danken dir," is just long enough, while "wir," is too
    // short. When a starter is needed, "dass" behind the comma allows the cut and "herr" does not.
    // "wir loben den, der kommt" stays whole although three words precede its comma.
    const Case cases[] = {
        {"wir danken dir, herr gott", false, {"wir danken dir,"}},
        {"wir danken dir, herr gott", true, {}},
        {"wir hoffen sehr, dass es gelingt", true, {"wir hoffen sehr,"}},
        {"wir loben den, der kommt", false, {}},
        {"wir, danken dir", false, {}},
    };
    for (const auto& c : cases) {
        auto s = liveSegmenter();
        s.clauseMinWords = 3;
        s.clauseNeedsStarter = c.needsStarter;
        EXPECT_EQ(texts(s.addPartial(c.text, 0)), c.expected) << c.text;
    }
    // Without clauseMinWords a comma alone does not cut in the live setup.
    auto off = liveSegmenter();
    EXPECT_TRUE(off.addPartial("wir danken dir, herr gott", 0).empty());
}

TEST(PartialSegmenterTest, TimeLimitCutsAtTheLastClauseMark)
{
    for (int comma : {0, 5}) {
        auto s = liveSegmenter();
        // The first word comes at 0.5 and the 24th at 12.0, one word below the word limit. The
        // last pause is then only half a second, so the cut at 12.5 is due to the twelve seconds
        // since the first word.
        feedWordByWord(s, numberedWords(24, comma), 0.5, 0.5);
        EXPECT_TRUE(s.tick(12.49).empty());
        auto cuts = s.tick(12.5);
        ASSERT_EQ(cuts.size(), 1u) << comma;
        EXPECT_EQ(cuts[0].text, comma ? numberedWords(5, 5) : numberedWords(24)) << comma;
    }
}

TEST(PartialSegmenterTest, SpeechLengthCutAvoidsBindingWords)
{
    auto s = liveSegmenter();
    s.setMaxSpeechSeconds(5);
    feedWordByWord(s, "wir gehen heute gemeinsam in die", 0, 0.5);
    // The last new word came at 2.5, and by 4.0 the long pause would be over. Repeating the text
    // at 4.9 restarts the pause, so that only the speech limit of five seconds can cut.
    s.addPartial("wir gehen heute gemeinsam in die", 4.9);
    EXPECT_TRUE(s.tick(4.99).empty());
    // A piece should not end on words that lean on the next one, so the cut moves back before "in
    // die" and both stay pending.
    EXPECT_EQ(texts(s.tick(5.0)), std::vector<std::string>{"wir gehen heute gemeinsam"});
    EXPECT_EQ(s.pendingText(), "in die");
}

TEST(PartialSegmenterTest, FinalAfterFinalDoesNotRepeatTheSeam)
{
    struct Case {
        const char* final;
        double nextAt;
        const char* pending;
    };
    // The final ends at 1. Two seconds later an open final and the next partial are taken as one
    // stretch, and the repeated words are dropped; at 4.1 they count as spoken anew. After a final
    // that ended with a point they count as new even at 3.0.
    const Case cases[] = {
        {"wir danken gott", 3.0, "und loben"},
        {"wir danken gott", 4.1, "wir danken gott und loben"},
        {"wir danken gott.", 3.0, "wir danken gott und loben"},
    };
    for (const auto& c : cases) {
        auto s = liveSegmenter();
        auto cuts = s.addFinal(c.final, 0, 1);
        test::appendAll(cuts, s.flush());
        ASSERT_EQ(texts(cuts), std::vector<std::string>{c.final});
        EXPECT_TRUE(s.addPartial("wir danken gott und loben", c.nextAt).empty());
        EXPECT_EQ(s.pendingText(), c.pending) << c.final << " " << c.nextAt;
    }
}

TEST(PartialSegmenterTest, FinalOfAnAlreadyCutPartialAddsNothing)
{
    auto s = liveSegmenter();
    s.addPartial("wir beten für euch", 0);
    ASSERT_EQ(s.tick(1.5).size(), 1u);
    // The final differs from the words already cut by its point alone. That is no new word, so
    // nothing goes and no number is used.
    EXPECT_TRUE(s.addFinal("wir beten für euch.", 0, 1.6).empty());
    EXPECT_TRUE(s.flush().empty());
    EXPECT_EQ(s.nextSequenceNumber(), 2);
}

// A recognizer that showed a held sentence with the words after it, and then closed the sentence
// alone, says those words again in its next utterance: what went of them does not go twice.
TEST(PartialSegmenterTest, WordsHandedOutBeyondTheFinalDoNotGoTwice)
{
    struct Case {
        const char* name;
        const char* next; // the next utterance's partial
        const char* pending;
    };
    // Four words went beyond the final: "das ist ein Zeichen,". They are recognized in the next
    // utterance even if one of them was revised, as in Dies, kein or Zeigen. If the utterance
    // starts with the word after them instead, nothing may be taken off it.
    const Case cases[] = {
        {"said again", "das ist ein Zeichen, aber es erinnert uns", "aber es erinnert uns"},
        {"its first word revised", "Dies ist ein Zeichen, aber es erinnert uns", "aber es erinnert uns"},
        {"its last word but one revised", "das ist kein Zeichen, aber es erinnert uns", "aber es erinnert uns"},
        {"its last word revised", "das ist ein Zeigen, aber es erinnert uns", "aber es erinnert uns"},
        {"not said again", "Aber es erinnert uns daran, dass", "Aber es erinnert uns daran, dass"},
    };
    for (const auto& c : cases) {
        auto s = liveSegmenter();
        const char* shown = "wir zünden jeden Sonntag eine Kerze an bis alle vier brennen das ist ein Zeichen, aber";
        s.addPartial(shown, 0.5);
        // Showing the text again at 12 keeps the pauses from cutting first. Otherwise the long
        // pause would be over by 12.5 and the whole partial could go, with "aber" in it.
        s.addPartial(shown, 12);
        // At the time limit the partial goes up to its clause mark, past the sentence's end.
        ASSERT_EQ(texts(s.tick(12.5)), std::vector<std::string>{"wir zünden jeden Sonntag eine Kerze an bis alle vier "
                                                                "brennen das ist ein Zeichen,"});
        EXPECT_TRUE(s.addFinal("Wir zünden jeden Sonntag eine Kerze an, bis alle vier brennen.", 0, 6).empty());
        EXPECT_TRUE(s.addPartial(c.next, 13).empty()) << c.name;
        EXPECT_EQ(s.pendingText(), c.pending) << c.name;
    }
    // A final of the words the partial showed, no more, leaves nothing over.
    auto s = liveSegmenter();
    // The word is the same throughout, so a wrong count of words left over would swallow the first
    // "heilig" of the next sentence.
    s.addPartial("heilig heilig heilig", 0.5);
    ASSERT_EQ(s.tick(2.1).size(), 1u);
    EXPECT_TRUE(s.addFinal("Heilig, heilig, heilig.", 0, 2).empty());
    EXPECT_TRUE(s.addPartial("heilig ist der Herr", 3).empty());
    EXPECT_EQ(s.pendingText(), "heilig ist der Herr");
}

// A partial that left words out handed out fewer words than the final has before the same end:
// the final's end does not go a second time.
TEST(PartialSegmenterTest, AFinalWithWordsThePartialLeftOutDoesNotRepeatItsEnd)
{
    auto s = liveSegmenter();
    // The partial's sentence has 11 words, the final's 15. Going by the count alone, the last
    // four, "it will become wine.", would be handed out again.
    const char* shown = "Sometimes faith looks exactly like that and it will become wine. My grandmother kept";
    ASSERT_EQ(texts(s.addPartial(shown, 0.5)),
              std::vector<std::string>{"Sometimes faith looks exactly like that and it will become wine."});
    auto cuts = s.addFinal(
        "Sometimes faith looks exactly like that, carrying water and trusting that it will become wine.", 0, 1.2);
    test::appendAll(cuts, s.flush());
    // The streamed text is evaluated only when the check fails, which means cuts is not empty and
    // front() has an element.
    EXPECT_TRUE(cuts.empty()) << texts(cuts).front();
}

TEST(PartialSegmenterTest, AmenThenFlush)
{
    auto s = liveSegmenter();
    auto cuts = s.addFinal("Amen. Gott segne euch", 0, 2);
    // "Amen." has words behind it and goes at once. The rest has no sentence end and waits, even
    // though it came with a final.
    ASSERT_EQ(cuts.size(), 1u);
    // Each word its share of the final's two seconds.
    EXPECT_EQ(cuts[0], (SegmentedSentence{1, "Amen.", 0, 0.5}));
    cuts = s.flush();
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_EQ(cuts[0], (SegmentedSentence{2, "Gott segne euch", 0.5, 2}));
}

TEST(PartialSegmenterTest, AmenFedWordByWordThenFinal)
{
    auto s = liveSegmenter();
    auto cuts = feedWordByWord(s, "Amen. Gott segne euch", 0, 0.1);
    ASSERT_EQ(texts(cuts), std::vector<std::string>{"Amen."});
    EXPECT_EQ(cuts[0].seq, 1);
    // "Amen." went when "Gott" arrived. The final brings the same words again and must neither
    // repeat it nor hand out the open rest, which flush then does.
    EXPECT_TRUE(s.addFinal("Amen. Gott segne euch", 0, 0.5).empty());
    EXPECT_EQ(texts(s.flush()), std::vector<std::string>{"Gott segne euch"});
}

TEST(PartialSegmenterTest, PunctuationOnlyPieceUsesNoNumber)
{
    for (const char* text : {"\u2026", "-", "- \u2026"}) {
        auto s = liveSegmenter();
        s.addPartial(text, 0);
        EXPECT_TRUE(s.flush().empty()) << text;
        // A number spent on a dropped piece would leave a gap in the sequence that consumers of
        // the sentences see.
        EXPECT_EQ(s.nextSequenceNumber(), 1) << text;
    }
}

TEST(PartialSegmenterTest, DiscardDropsThePartialForGood)
{
    auto s = liveSegmenter();
    s.addPartial("wir beten für euch", 0);
    s.discard();
    EXPECT_EQ(s.pendingText(), "");
    // The discarded words count as handed out, not as forgotten: the recognizer goes on sending
    // the same partial, and neither it nor a tick may bring them back. Only the word added later
    // is pending.
    EXPECT_TRUE(s.addPartial("wir beten für euch", 0.1).empty());
    EXPECT_TRUE(s.tick(5).empty());
    EXPECT_TRUE(s.flush().empty());
    EXPECT_EQ(texts(s.addPartial("wir beten für euch und", 5.1)), std::vector<std::string>{});
    EXPECT_EQ(s.pendingText(), "und");
}

TEST(PartialSegmenterTest, ResetRestartsNumberingAndKeepsParameters)
{
    auto s = liveSegmenter();
    s.clauseMinWords = 6;
    s.addFinal("Amen. Gott segne euch", 0, 2);
    s.reset();
    EXPECT_EQ(s.nextSequenceNumber(), 1);
    EXPECT_EQ(s.pendingText(), "");
    EXPECT_EQ(s.clauseMinWords, 6);
    auto cuts = s.addFinal("Halleluja. Amen", 0, 1);
    // "Amen" without a point stays open, so one piece comes back, and its number is 1 again.
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_EQ(cuts[0].seq, 1);
}

TEST(PartialSegmenterTest, DisplayTextKeepsOpeningQuote)
{
    auto s = liveSegmenter();
    s.addPartial("- „Gott spricht", 0);
    EXPECT_EQ(s.pendingText(), "- „Gott spricht");
    // Display drops the leading dash and blank, which say nothing to a reader, but the opening
    // quote belongs to the sentence. pendingText leaves both in.
    EXPECT_EQ(s.displayText(), "„Gott spricht");
    EXPECT_EQ(s.openText("ignored"), "„Gott spricht");
}

TEST(PartialSegmenterTest, TimesNeverGoBackwards)
{
    auto s = liveSegmenter();
    s.addPartial("wir beten für euch", 5);
    s.addPartial("wir beten für euch", 1); // a late event
    // The late event is counted as coming at 5. It still repeats the text, so the short pause
    // applies and the cut is due at 5.7 rather than 6.5.
    EXPECT_TRUE(s.tick(5.5).empty());
    auto cuts = s.tick(5.7);
    ASSERT_EQ(cuts.size(), 1u);
    // Four words first seen at 5 were spoken in the two seconds before; the late event at 1
    // moves nothing.
    EXPECT_EQ(cuts[0].start, 3);
    EXPECT_EQ(cuts[0].end, 5);
}

// A recognizer that shows a sentence all at once (Whisper's partials come seconds apart and
// may be skipped under load) still gives each sentence the time it was spoken in.
TEST(PartialSegmenterTest, SentencesShownAtOnceKeepTheirLength)
{
    {
        // Finals only: each sentence gets its share of the final's span.
        auto s = liveSegmenter();
        auto cuts =
            s.addFinal("Liebe Gemeinde, wir beginnen. Heute hören wir auf das Evangelium nach Lukas.", 1.0, 8.0);
        test::appendAll(cuts, s.addFinal("Es steht im zweiten Kapitel.", 9.0, 13.0));
        test::appendAll(cuts, s.flush());
        ASSERT_EQ(cuts.size(), 3u) << testing::PrintToString(texts(cuts));
        EXPECT_DOUBLE_EQ(cuts[0].start, 1.0);
        // The first sentence has 4 of the final's 12 words. Equal shares of the seven seconds
        // would end it near 3.33; the bounds leave room for another weighting.
        EXPECT_GT(cuts[0].end, 3.0);
        EXPECT_LT(cuts[0].end, 4.0);
        EXPECT_DOUBLE_EQ(cuts[1].start, cuts[0].end);
        EXPECT_DOUBLE_EQ(cuts[1].end, 8.0);
        // The second final starts at 9 and the silence since 8 belongs to neither sentence.
        EXPECT_DOUBLE_EQ(cuts[2].start, 9.0);
        EXPECT_DOUBLE_EQ(cuts[2].end, 13.0);
    }
    {
        // One partial brings two sentences: they share the time since the partial before.
        auto s = liveSegmenter();
        s.addPartial("Liebe Gemeinde,", 2.0);
        auto cuts = s.addPartial("Liebe Gemeinde, wir beginnen. Heute hören wir das Evangelium.", 6.0);
        test::appendAll(cuts, s.tick(6.5));
        test::appendAll(cuts, s.tick(8.0));
        ASSERT_EQ(cuts.size(), 2u) << testing::PrintToString(texts(cuts));
        EXPECT_LT(cuts[0].start, 2.0);
        EXPECT_GT(cuts[0].end, 2.0);
        EXPECT_LT(cuts[0].end, 6.0);
        EXPECT_DOUBLE_EQ(cuts[1].start, cuts[0].end);
        EXPECT_DOUBLE_EQ(cuts[1].end, 6.0);
        // After a long silence the first partial's words are not stretched over it.
        s.addFinal("Liebe Gemeinde, wir beginnen. Heute hören wir das Evangelium.", 0.5, 6.0);
        cuts = s.addPartial("Amen.", 40.0);
        test::appendAll(cuts, s.tick(40.5));
        test::appendAll(cuts, s.tick(42.0));
        ASSERT_EQ(cuts.size(), 1u);
        // One word gets at most a second before it was seen, although the previous final ended at
        // 6.
        EXPECT_GE(cuts[0].start, 39.0);
        EXPECT_LT(cuts[0].start, 40.0);
        EXPECT_DOUBLE_EQ(cuts[0].end, 40.0);
    }
}

// Whatever way a sermon's words arrive, every word is handed out exactly once, in order.
TEST(PartialSegmenterTest, WordByWordHandsOutEveryWordOnce)
{
    const std::string sermon =
        "Liebe Gemeinde, heute hören wir auf das Wort Gottes. Es steht geschrieben im 1. Kor. 13 und dort heißt es: "
        "Die Liebe ist langmütig und freundlich, sie eifert nicht, sie treibt nicht Mutwillen, sie bläht sich nicht "
        "auf "
        "und wenn wir das hören dann wissen wir dass Gott uns liebt obwohl wir es nicht verdienen aber er tut es "
        "trotzdem denn seine Gnade ist groß. Amen.";
    for (double step : {0.1, 0.3, 0.8}) {
        for (bool ticks : {false, true}) {
            auto s = liveSegmenter();
            // With clause cuts from six words on and a speech limit of eight seconds, pauses,
            // sentence ends, commas and both limits compete. Which of them cuts depends on the
            // step and the ticks, but the sum of the pieces must not.
            s.clauseNeedsStarter = false;
            s.clauseMinWords = 6;
            s.setMaxSpeechSeconds(8);
            Cuts cuts = feedWordByWord(s, sermon, 0, step, ticks);
            double end = step * static_cast<double>(splitWords(sermon).size());
            // The final repeats the whole sermon after most of it may have gone already, so only
            // words still pending may come from it. The tick two seconds later outlasts the long
            // pause, and flush collects what is left.
            test::appendAll(cuts, s.addFinal(sermon, 0, end));
            test::appendAll(cuts, s.tick(end + 2));
            test::appendAll(cuts, s.flush());
            std::string joined;
            for (std::size_t i = 0; i < cuts.size(); ++i) {
                EXPECT_EQ(cuts[i].seq, static_cast<std::int64_t>(i + 1));
                EXPECT_LE(cuts[i].start, cuts[i].end);
                if (i > 0) {
                    // Pieces may touch but not overlap, so a sentence never starts before the one
                    // ahead of it has ended.
                    EXPECT_LE(cuts[i - 1].end, cuts[i].start);
                }
                joined += (i ? " " : "") + cuts[i].text;
            }
            // Joining with single blanks makes a lost, doubled or swapped word show up as a
            // difference. The sermon is normalized first so that its own spacing does not matter.
            EXPECT_EQ(joined, normalizedWords(sermon)) << step << " " << ticks;
        }
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
