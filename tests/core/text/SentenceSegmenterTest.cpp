/*
 * Feeds timed German text pieces into a segmenter and checks which sentences come out, with what
 * number and what times. Text goes in through add with a start and an end in seconds, and
 * sentences leave at a sentence end, a word limit, a pause, an age limit found by tick, or a
 * flush. What is left over stays pending and carries into the next call, so the calls within a
 * test build on each other and their order matters. The constructor arguments act as pause length,
 * age limit and word limit; a test that targets one of them sets the others so that they do not
 * interfere.
 */
#include "core/text/SentenceSegmenter.hpp"

#include <gtest/gtest.h>

#include "core/text/Words.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Sentences = std::vector<SegmentedSentence>;

// Drops numbers and times so that a test can compare wording alone, in the order of output.
std::vector<std::string> textsOf(const Sentences& sentences)
{
    std::vector<std::string> out;
    for (const auto& s : sentences) out.push_back(s.text);
    return out;
}

TEST(SentenceSegmenterTest, CutsAtTheSentenceEndAndSplitsThePieceInTime)
{
    SentenceSegmenter s(1.2, 12, 25);
    // The cut time is interpolated by character count: "Wir beten." is 10 of the piece's 14
    // characters, so it ends at 10 + 3.5 * 10 / 14 = 12.5.
    EXPECT_EQ(s.add("Wir beten. Und", 10.0, 13.5), (Sentences{{1, "Wir beten.", 10.0, 12.5}}));
    EXPECT_EQ(s.pendingText(), "Und");
    // This is the end of the piece that brought the text, not the interpolated 12.5 at which "Und"
    // begins. The flushed sentence below does start at 12.5, so the two times are kept apart.
    EXPECT_EQ(s.pendingSince(), 13.5);
    EXPECT_EQ(s.nextSequenceNumber(), 2);
    EXPECT_EQ(s.flush(), (Sentences{{2, "Und", 12.5, 13.5}}));
    EXPECT_EQ(s.pendingText(), "");
    EXPECT_EQ(s.pendingSince(), std::nullopt);
}

TEST(SentenceSegmenterTest, SentenceOverSeveralPiecesTakesItsTimesFromThem)
{
    SentenceSegmenter s(1.2, 12, 25);
    EXPECT_TRUE(s.add("  Wir   danken ", 0, 1).empty());
    // Runs of spaces collapse and the outer ones go, so pieces can be joined with a single space.
    EXPECT_EQ(s.pendingText(), "Wir danken");
    auto out = s.add("dir. Amen", 1.2, 2.1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].text, "Wir danken dir.");
    EXPECT_EQ(out[0].start, 0);
    // The start comes from the first piece and the end from the second: "dir." is 4 of its 9
    // characters, which gives 1.2 + 0.9 * 4 / 9 = 1.6.
    EXPECT_DOUBLE_EQ(out[0].end, 1.2 + 0.9 * 4.0 / 9.0);
    EXPECT_EQ(s.pendingText(), "Amen");
}

TEST(SentenceSegmenterTest, CountsCharactersNotBytesForTheCutTime)
{
    SentenceSegmenter s(1.2, 12, 25);
    // "Grüß Gott." is 10 characters (12 bytes) of the piece's 15.
    auto out = s.add("Gru\u0308ß Gott. Amen", 0, 3);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].text, "Gru\u0308ß Gott.");
    EXPECT_DOUBLE_EQ(out[0].end, 3.0 * 10.0 / 15.0);
}

TEST(SentenceSegmenterTest, WordLimitPrefersClauseBoundaries)
{
    struct Case {
        const char* name;
        // Passed to the constructor unchanged, so a row can also use a value below the minimum of
        // two.
        int maxWords;
        std::string text;
        std::vector<std::string> sentences;
        std::string pending;
    };
    // A cut happens once the word count reaches the limit, and at least one word stays pending.
    // Five words at limit 5 therefore give 4 and 1, while seven give 5 and 2. A clause boundary
    // within that span is preferred, unless it would leave just two words in front: "Wir glauben,"
    // is passed over and the cut falls after six words. Cutting repeats until the rest is below
    // the limit, so ten words at limit 4 give 4, 4 and 2.
    const Case cases[] = {
        {"no mark or starter: maxWords - 1 words", 5, "eins zwei drei vier fünf", {"eins zwei drei vier"}, "fünf"},
        {"more than maxWords: maxWords words",
         5,
         "eins zwei drei vier fünf sechs sieben",
         {"eins zwei drei vier fünf"},
         "sechs sieben"},
        {"cut before a starter",
         6,
         "Wir beten heute gemeinsam und singen danach",
         {"Wir beten heute gemeinsam"},
         "und singen danach"},
        {"cut after a mark",
         6,
         "Wir beten heute gemeinsam, singen danach laut",
         {"Wir beten heute gemeinsam,"},
         "singen danach laut"},
        {"the later of mark and starter wins",
         6,
         "Eins zwei drei, und vier fünf, sechs sieben",
         {"Eins zwei drei, und vier fünf,"},
         "sechs sieben"},
        {"mark on the second word and starter third are not used",
         6,
         "Wir glauben, dass Gott treu ist heute",
         {"Wir glauben, dass Gott treu ist"},
         "heute"},
        {"starter trimmed of punctuation and case",
         6,
         "Er sagte es laut \u201EWEIL wir hier sind",
         {"Er sagte es laut"},
         "\u201EWEIL wir hier sind"},
        {"at least two words", 1, "eins zwei drei", {"eins zwei"}, "drei"},
        {"repeated cuts", 4, "a b c d e f g h i j", {"a b c d", "e f g h"}, "i j"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SentenceSegmenter s(1.2, 12, c.maxWords);
        EXPECT_EQ(textsOf(s.add(c.text, 0, 10)), c.sentences);
        EXPECT_EQ(s.pendingText(), c.pending);
        // Even after several cuts, the rest counts as pending from the end of the piece that
        // brought it.
        EXPECT_EQ(s.pendingSince(), 10.0);
    }
}

TEST(SentenceSegmenterTest, WordLimitCutAtAPieceBoundaryEndsAtThatPiece)
{
    SentenceSegmenter s(1.2, 12, 3);
    EXPECT_TRUE(s.add("eins zwei", 0, 1).empty());
    // The third word reaches the limit, so the first two are cut off. The cut falls between two
    // pieces, so nothing is interpolated: the sentence ends at 1 and "drei" keeps its own start of
    // 1.5, leaving the gap between them.
    EXPECT_EQ(s.add("drei", 1.5, 2), (Sentences{{1, "eins zwei", 0, 1}}));
    EXPECT_EQ(s.pendingText(), "drei");
    EXPECT_EQ(s.flush(), (Sentences{{2, "drei", 1.5, 2}}));
}

// The lower bound holds for the constructor and the setter alike.
TEST(SentenceSegmenterTest, MaxWordsStaysAtLeastTwo)
{
    SentenceSegmenter s(1.2, 12, -4);
    EXPECT_EQ(s.maxWords(), 2);
    s.setMaxWords(0);
    EXPECT_EQ(s.maxWords(), 2);
    s.setMaxWords(7);
    EXPECT_EQ(s.maxWords(), 7);
}

TEST(SentenceSegmenterTest, PauseBeforeAFinalEmitsThePendingTextFirst)
{
    SentenceSegmenter s(1.2, 12, 25);
    s.add("Hallo", 0, 1);
    // The gap to the previous end is 1e-7 short of 1.2 and still counts as a pause, which absorbs
    // floating-point rounding. "Hallo" is emitted with its own times before the new piece is
    // looked at, so it cannot merge with "Welt.".
    auto out = s.add("Welt. Und", 1 + 1.2 - 1e-7, 4);
    EXPECT_EQ(textsOf(out), (std::vector<std::string>{"Hallo", "Welt."}));
    EXPECT_EQ(out[0], (SegmentedSentence{1, "Hallo", 0, 1}));

    SentenceSegmenter notYet(1.2, 12, 25);
    notYet.add("Hallo", 0, 1);
    // A shortfall of 1e-5 lies outside the tolerance, so the two words join.
    EXPECT_TRUE(notYet.add("Welt", 1 + 1.2 - 1e-5, 4).empty());
    EXPECT_EQ(notYet.pendingText(), "Hallo Welt");
}

TEST(SentenceSegmenterTest, EmptyFinalOnlyMovesActivity)
{
    SentenceSegmenter s(1.2, 12, 25);
    EXPECT_TRUE(s.add(" \n ", 0, 1).empty());
    EXPECT_EQ(s.lastActivity(), 1);
    EXPECT_EQ(s.pendingSince(), std::nullopt);
    s.add("Hallo", 1.5, 2);
    // A final without text still reveals the pause: it starts 1.5 seconds after "Hallo" ended, so
    // the pending word is emitted.
    EXPECT_EQ(s.add("", 3.5, 3.6), (Sentences{{1, "Hallo", 1.5, 2}}));
    EXPECT_EQ(s.lastActivity(), 3.6);
}

TEST(SentenceSegmenterTest, PartialsCountAsActivity)
{
    SentenceSegmenter s(1.2, 12, 25);
    // The calls go through the base type, while the state is read from the segmenter behind it.
    SentenceSource& source = s;
    source.addFinal("Hallo", 0, 1);
    EXPECT_TRUE(source.addPartial("Welt", 2.0).empty());
    source.addPartial("egal", 1.5); // never moves activity back
    EXPECT_EQ(s.lastActivity(), 2.0);
    // Measured from the end of "Hallo" the gap is 1.5 seconds and would be a pause. The partial at
    // 2.0 shortens it to 0.5, so the words stay together.
    EXPECT_TRUE(source.addFinal("Welt", 2.5, 3).empty());
    EXPECT_EQ(s.pendingText(), "Hallo Welt");
    // The leading comma and space are dropped from the text shown as open.
    EXPECT_EQ(source.openText(", und dann"), "und dann");
    source.setMaxSpeechSeconds(0.5);
    // The text began at 0 and is 3.5 seconds old, yet it stays pending: the 0.5 set through the
    // base type does not make tick cut it. The pause since the last final is 0.5 seconds, below
    // 1.2.
    EXPECT_TRUE(source.tick(3.5).empty());
}

TEST(SentenceSegmenterTest, TickEmitsAfterAPause)
{
    SentenceSegmenter s(1.2, 12, 25);
    // With nothing pending, silence of whatever length yields no sentence.
    EXPECT_TRUE(s.tick(100).empty());
    s.add("Hallo", 0, 1);
    EXPECT_TRUE(s.tick(2.1).empty());
    // The pause counts from the end of the text at 1, so 2.1 is too early and 2.2 is enough. The
    // sentence still ends at 1, not at the time of the tick.
    EXPECT_EQ(s.tick(2.2), (Sentences{{1, "Hallo", 0, 1}}));
    EXPECT_TRUE(s.tick(5).empty());
}

TEST(SentenceSegmenterTest, TickCutsOldTextAfterTheLastClauseMark)
{
    // A pause length of 100 keeps the pause rule out, so the age limit of 12 seconds decides.
    SentenceSegmenter s(100, 12, 25);
    s.add("Wir danken dir, Herr, für", 0, 5);
    EXPECT_TRUE(s.tick(11.9).empty());
    // Age counts from the start of the text at 0, not from pendingSince, which is 5 here. The same
    // small tolerance applies as for pauses.
    auto out = s.tick(12 - 1e-7);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].text, "Wir danken dir, Herr,");
    // The cut follows the last comma, not the first: 21 of 25 characters, so 5 * 21 / 25 = 4.2.
    EXPECT_DOUBLE_EQ(out[0].end, 5.0 * 21.0 / 25.0);
    EXPECT_EQ(s.pendingText(), "für");
    // After such a cut the rest counts as pending from the tick, not from the end of its piece.
    EXPECT_EQ(s.pendingSince(), 12 - 1e-7);

    SentenceSegmenter markAtEnd(100, 12, 25);
    markAtEnd.add("Wir danken dir,", 0, 5);
    EXPECT_EQ(markAtEnd.tick(12), (Sentences{{1, "Wir danken dir,", 0, 5}}));

    SentenceSegmenter noMark(100, 12, 25);
    noMark.add("Wir danken dir", 0, 5);
    // Without a clause mark to cut at, the whole text goes out and nothing stays pending.
    EXPECT_EQ(noMark.tick(12), (Sentences{{1, "Wir danken dir", 0, 5}}));
    EXPECT_EQ(noMark.pendingSince(), std::nullopt);
}

TEST(SentenceSegmenterTest, FlushDiscardAndReset)
{
    SentenceSegmenter s(1.2, 12, 25);
    EXPECT_TRUE(s.flush().empty());
    s.add("Amen", 5, 4); // end before start is stored as start
    EXPECT_EQ(s.flush(), (Sentences{{1, "Amen", 5, 5}}));
    EXPECT_TRUE(s.flush().empty());

    s.add("verworfen", 6, 7);
    s.discard();
    EXPECT_EQ(s.pendingText(), "");
    EXPECT_EQ(s.pendingSince(), std::nullopt);
    // Discarding removes the text but keeps the activity time and uses up no number, so the next
    // sentence is 2.
    EXPECT_EQ(s.lastActivity(), 7);
    EXPECT_EQ(s.add("Zwei.", 7, 8)[0].seq, 2);

    s.add("weg", 9, 10);
    s.reset();
    // Unlike discard, reset also rewinds the clock and the numbering, so times may start at 0
    // again.
    EXPECT_EQ(s.lastActivity(), 0);
    EXPECT_EQ(s.nextSequenceNumber(), 1);
    EXPECT_EQ(s.add("Eins.", 0, 1)[0].seq, 1);
}

TEST(SentenceSegmenterTest, SentenceEndsDoNotDependOnHowTheTextArrives)
{
    const std::string text = "Das steht in 1. Kor. 13 geschrieben. Am 3. Advent feiern wir. Er heißt Tim. "
                             "Er sagte: \u201EKomm.\u201C Dann ging er, z.B. nach Hause. Amen";
    const std::vector<std::string> expected = {"Das steht in 1. Kor. 13 geschrieben.", "Am 3. Advent feiern wir.",
                                               "Er heißt Tim.", "Er sagte: \u201EKomm.\u201C",
                                               "Dann ging er, z.B. nach Hause."};
    const auto words = splitWords(text);

    // A final that ends in "1." or "Tim." cannot know that "Kor." or "3" follows: its end
    // counts as a sentence end (see below). Every other split into two finals, and word by
    // word where no such word ends a final, gives the same sentences; times run on without pauses.
    const auto endsOpen = [&](std::size_t k) { return words[k - 1] == "1." || words[k - 1] == "3."; };
    // Each entry lists the word counts at which the pieces of one run end. {7, 25} means a piece
    // of the first seven words and one of the remaining eighteen; the first entry sends the text
    // in one piece.
    std::vector<std::vector<std::size_t>> splittings{{words.size()}};
    for (std::size_t k = 1; k < words.size(); ++k)
        if (!endsOpen(k)) splittings.push_back({k, words.size()});
    std::vector<std::size_t> wordByWord;
    // Skipping an open end makes that word travel with its successor, so "1. Kor." arrives as one
    // piece. The last word is kept in any case, so that the run covers the whole text.
    for (std::size_t k = 1; k <= words.size(); ++k)
        if (k == words.size() || !endsOpen(k)) wordByWord.push_back(k);
    splittings.push_back(wordByWord);

    for (const auto& ends : splittings) {
        SCOPED_TRACE("first piece ends at word " + std::to_string(ends.front()) + ", pieces " +
                     std::to_string(ends.size()));
        // The limits of 60 seconds and 100 words lie far above this text, leaving the sentence
        // ends as the sole reason for a cut.
        SentenceSegmenter s(1.2, 60, 100);
        Sentences out;
        std::size_t from = 0;
        for (std::size_t to : ends) {
            std::string piece;
            for (std::size_t i = from; i < to; ++i) piece += words[i] + " ";
            // Each word takes half a second and a piece starts where the previous one ended, so no
            // gap can pass for a pause.
            test::appendAll(out, s.add(piece, 0.5 * static_cast<double>(from), 0.5 * static_cast<double>(to)));
            from = to;
        }
        EXPECT_EQ(textsOf(out), expected);
        EXPECT_EQ(s.pendingText(), "Amen");
        double previousEnd = 0;
        // Times may differ between the splittings, so what is checked is order: numbers run from 1
        // without gaps and no sentence starts before the previous one ended.
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].seq, static_cast<std::int64_t>(i + 1));
            EXPECT_LE(out[i].start, out[i].end);
            EXPECT_GE(out[i].start, previousEnd);
            previousEnd = out[i].end;
        }
    }
}

TEST(SentenceSegmenterTest, AFinalEndingInAnOrdinalStopEndsTheSentence)
{
    SentenceSegmenter s(1.2, 12, 25);
    EXPECT_EQ(textsOf(s.add("Das steht in 1.", 0, 1)), (std::vector<std::string>{"Das steht in 1."}));
    // The first sentence is already out and cannot be taken back. "Kor." followed by a number is
    // no sentence end, so this piece stays pending.
    EXPECT_TRUE(s.add("Kor. 13", 1, 2).empty());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
