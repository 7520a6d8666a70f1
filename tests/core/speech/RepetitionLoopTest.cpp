/*
 * Checks how a phrase that a speech recognizer repeats in a loop is found and cut, without harming
 * repetitions that belong to a service. A loop is a phrase that follows itself directly, and the
 * number of rounds needed falls as the phrase gets longer. Two coarser signs, the compression
 * ratio and repeated groups of three words, judge a text as a whole without locating the loop.
 * Word comparison ignores case and punctuation.
 */
#include "core/speech/RepetitionLoop.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(RepetitionLoop, ALoopIsCutWhereItBeginsAndLiturgyStaysWhole)
{
    struct Case {
        const char* text;
        const char* kept;
    };
    // The first round is kept and the text ends there, without a trailing comma but with a full
    // stop, as in "Amen." The money and patience case has a phrase of 17 words, ending in "and",
    // that comes round twice. The petitions stay whole because other words stand between the
    // responses.
    const std::vector<Case> cases{
        // What Whisper looped into live, until its token bound.
        {"The peace of God will keep your hearts and minds and minds and minds and minds and minds",
         "The peace of God will keep your hearts and minds"},
        {"Denn die ich nicht, die ich nicht, die ich nicht, die ich nicht", "Denn die ich nicht"},
        {"Lig, Gnischrgn, Gnischrgn, Gnischrgn, Gnischrgn, Gnischrgn", "Lig, Gnischrgn"},
        {"keep your hearts and minds keep your hearts and minds.", "keep your hearts and minds"},
        {"und die Jünger, und die Jünger, und die Jünger, und die Jünger.", "und die Jünger"},
        {"Amen. Amen. Amen. Amen.", "Amen."},
        // A partial that went round the preacher's parallel phrases once too often.
        {"Some of us have run out of money, some of us have run out of patience, and some of us have run out of "
         "money, some of us have run out of patience, and some of us have run out of money,",
         "Some of us have run out of money, some of us have run out of patience, and"},
        // As spoken: a word or two thrice, a short clause twice, a response after each petition.
        {"Heilig, heilig, heilig ist der Herr Zebaoth.", "Heilig, heilig, heilig ist der Herr Zebaoth."},
        {"Kyrie eleison, Kyrie eleison, Kyrie eleison.", "Kyrie eleison, Kyrie eleison, Kyrie eleison."},
        {"Halleluja, Halleluja, Halleluja!", "Halleluja, Halleluja, Halleluja!"},
        {"Fürchtet euch nicht. Fürchtet euch nicht.", "Fürchtet euch nicht. Fürchtet euch nicht."},
        {"Für die Kranken: Wir bitten dich, erhöre uns. Für die Trauernden: Wir bitten dich, erhöre uns.",
         "Für die Kranken: Wir bitten dich, erhöre uns. Für die Trauernden: Wir bitten dich, erhöre uns."},
        {"  Vater unser im Himmel, geheiligt werde dein Name. ", "Vater unser im Himmel, geheiligt werde dein Name."},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(repetition::cutAtLoop(c.text), c.kept) << c.text;
}

TEST(RepetitionLoop, WhereTheLoopStandsAndHowLongItsPhraseIs)
{
    auto loop = repetition::findLoop("Der Friede Gottes bewahre eure Herzen und Sinne und Sinne und Sinne und Sinne");
    ASSERT_TRUE(loop);
    // Words are counted from zero: six words come before the first "und". The phrase "und Sinne"
    // then stands four times, the first round included.
    EXPECT_EQ(loop->firstWord, 6u);
    EXPECT_EQ(loop->phraseWords, 2u);
    EXPECT_EQ(loop->times, 4u);
    EXPECT_FALSE(repetition::findLoop("Der Friede Gottes bewahre eure Herzen und Sinne."));
    // One word must come four times, three words three times, five words twice. That is why a
    // threefold "Heilig" and a double "Fürchtet euch nicht" pass, while "keep your hearts and
    // minds" is cut at its second round.
    EXPECT_EQ(repetition::loopTimes(1), 4u);
    EXPECT_EQ(repetition::loopTimes(3), 3u);
    EXPECT_EQ(repetition::loopTimes(5), 2u);
}

TEST(RepetitionLoop, CompressionRatioAndTrigrams)
{
    const std::string sentence = "Der Herr segne dich und behüte dich.";
    std::string loop = "Der Herr segne dich";
    // Twenty rounds of three words after the opening four: repetition compresses well, which lifts
    // the ratio above 2.4, while the plain sentence stays below 1.5.
    for (int i = 0; i < 20; ++i) loop += " und behüte dich";
    EXPECT_LT(repetition::compressionRatio(sentence), 1.5);
    EXPECT_GT(repetition::compressionRatio(loop), 2.4);
    // An empty text has no ratio; it gives 0, so it can't look like a loop.
    EXPECT_EQ(repetition::compressionRatio(""), 0);
    EXPECT_TRUE(repetition::trigramRepeats(loop));
    EXPECT_FALSE(repetition::trigramRepeats(sentence));
    // Five times is a loop by the count, four times may be a litany.
    EXPECT_FALSE(repetition::trigramRepeats("a b c a b c a b c a b c"));
    EXPECT_TRUE(repetition::trigramRepeats("a b c a b c a b c a b c a b c"));
}

TEST(RepetitionLoop, SameWordsIgnoreCaseAndMarks)
{
    EXPECT_TRUE(repetition::sameWords("Der Herr sei mit euch.", "der Herr, sei mit euch"));
    // One different word at the end is enough to make the texts unequal.
    EXPECT_FALSE(repetition::sameWords("Der Herr sei mit euch.", "Der Herr sei mit dir."));
    // The comma and the exclamation mark are not counted as words.
    EXPECT_EQ(repetition::wordCount("Gnade sei mit euch, und Friede!"), 6u);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
