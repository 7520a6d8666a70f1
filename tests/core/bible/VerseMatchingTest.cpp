/*
 * Tests how a spoken sentence is matched against prepared Bible verses. Text is first cut into
 * bare lower-case words; word overlap and word-by-word edit distance are then measured on those
 * lists, and match() returns the best verse that reaches the threshold, or nothing. A second form
 * of match() also takes the previous sentence and may join it to the current one, reporting in its
 * result whether it did.
 */
#include <gtest/gtest.h>

#include "core/bible/BibleStore.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Words = std::vector<std::string>;

// The translation names the verse number, so a match shows through its translation which verse it
// was copied from.
PreparedVerse verse(int number, std::string text)
{
    return PreparedVerse{
        BibleReference("John", 3, number), std::move(text), {{"en", "verse " + std::to_string(number)}}};
}

TEST(VerseMatching, NormalizedWords)
{
    EXPECT_EQ(BibleStore::normalizedWords("Denn, also!"), (Words{"denn", "also"}));
    // A number in front of the words is dropped, as when a verse number is read along, while the
    // numbers after "Johannes" below are kept.
    EXPECT_EQ(BibleStore::normalizedWords("16 Denn also hat Gott die"), (Words{"denn", "also", "hat", "gott", "die"}));
    EXPECT_EQ(BibleStore::normalizedWords("Johannes 3 16"), (Words{"johannes", "3", "16"}));
    // The typographic apostrophe and the hyphen both split words, which leaves a lone "s".
    EXPECT_EQ(BibleStore::normalizedWords("GOTT’s Wort-Haus"), (Words{"gott", "s", "wort", "haus"}));
    // Decomposed and precomposed umlauts are the same word.
    EXPECT_EQ(BibleStore::normalizedWords("Gru\u0308n"), BibleStore::normalizedWords("Grün"));
    // A leading number too long for an integer type stays an ordinary word; it is neither dropped
    // nor an error.
    EXPECT_EQ(BibleStore::normalizedWords("99999999999999999999 Wort"), (Words{"99999999999999999999", "wort"}));
}

TEST(VerseMatching, JaccardAndLevenshtein)
{
    EXPECT_DOUBLE_EQ(BibleStore::jaccard({}, {}), 0.0);
    // One shared word among the three distinct words a, b and c. Two empty lists give 0 here but 1
    // for the edit similarity, so the measures are not interchangeable on empty input.
    EXPECT_DOUBLE_EQ(BibleStore::jaccard({"a", "b"}, {"b", "c"}), 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(BibleStore::levenshteinSimilarity({}, {}), 1.0);
    EXPECT_EQ(BibleStore::levenshteinDistance({"a", "b", "c"}, {"a", "c"}), 1u);
    EXPECT_EQ(BibleStore::levenshteinDistance({}, {"a", "c"}), 2u);
    // One replaced word out of four: 1 - 1/4 = 0.75.
    EXPECT_DOUBLE_EQ(BibleStore::levenshteinSimilarity({"a", "b", "c", "d"}, {"a", "x", "c", "d"}), 0.75);
}

TEST(VerseMatching, ExactReadingMatchesWithSimilarityOne)
{
    std::vector<PreparedVerse> verses{verse(15, "Damit alle, die an ihn glauben, das ewige Leben haben."),
                                      verse(16, "Denn also hat Gott die Welt geliebt, dass er seinen Sohn gab.")};
    auto m = BibleStore::match("denn also hat Gott die Welt geliebt dass er seinen Sohn gab", verses,
                               BibleStore::matchThreshold);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->reference, BibleReference("John", 3, 16));
    EXPECT_DOUBLE_EQ(m->similarity, 1.0);
    EXPECT_EQ(m->translations.at("en"), "verse 16");
}

TEST(VerseMatching, ShortSentencesAndShortVersesNeverMatch)
{
    std::vector<PreparedVerse> verses{verse(1, "eins zwei drei vier fünf"), verse(2, "Jesus weinte")};
    // Threshold 0 rules out the score as the reason for refusal. The first sentence equals its
    // verse but has only five words; the second has six words, but its verse has two.
    EXPECT_FALSE(BibleStore::match("eins zwei drei vier fünf", verses, 0.0));
    EXPECT_FALSE(BibleStore::match("Jesus weinte Jesus weinte Jesus weinte", verses, 0.0));
}

TEST(VerseMatching, EarlierVerseWinsTiesAndZeroNeverWins)
{
    std::vector<PreparedVerse> same{verse(1, "a b c d e f"), verse(2, "a b c d e f")};
    EXPECT_EQ(BibleStore::match("a b c d e f", same, 0.85)->reference.verseStart, 1);
    // Same words, so the overlap passes, but the reversed order costs a full edit distance:
    // similarity 0, which even threshold 0 does not accept.
    std::vector<PreparedVerse> reversed{verse(3, "f e d c b a")};
    EXPECT_FALSE(BibleStore::match("a b c d e f", reversed, 0.0));
    // Verse 4 needs two edits, dropping the leading f and adding one at the end, so its similarity
    // is 1 - 2/6. Verse 3 comes first but scores 0 and does not win.
    std::vector<PreparedVerse> shifted{verse(3, "f e d c b a"), verse(4, "f a b c d e")};
    auto m = BibleStore::match("a b c d e f", shifted, 0.0);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->reference.verseStart, 4);
    EXPECT_NEAR(m->similarity, 4.0 / 6.0, 1e-12);
}

TEST(VerseMatching, ReadingSplitAcrossTwoSentences)
{
    std::vector<PreparedVerse> verses{
        verse(16, "Denn also hat Gott die Welt geliebt, dass er seinen eingeborenen Sohn gab, damit alle, die an "
                  "ihn glauben, nicht verloren werden")};
    const std::string first = "Denn also hat Gott die Welt geliebt, dass er seinen eingeborenen Sohn gab,";
    const std::string second = "damit alle, die an ihn glauben, nicht verloren werden.";
    // Alone the second half covers 9 of the verse's 22 words, too few for the threshold.
    EXPECT_FALSE(BibleStore::match(second, verses, BibleStore::matchThreshold));

    auto joined = BibleStore::match(second, BibleStore::Previous{first, 1.5}, verses, BibleStore::matchThreshold);
    ASSERT_TRUE(joined);
    EXPECT_TRUE(joined->joined);
    EXPECT_EQ(joined->match.reference.verseStart, 16);

    // The value beside the sentence decides whether joining is allowed: 1.5 is still accepted, 1.6
    // and a negative value are not.
    EXPECT_FALSE(BibleStore::match(second, BibleStore::Previous{first, 1.6}, verses, BibleStore::matchThreshold));
    EXPECT_FALSE(BibleStore::match(second, BibleStore::Previous{first, -0.1}, verses, BibleStore::matchThreshold));
    EXPECT_FALSE(BibleStore::match(second, std::nullopt, verses, BibleStore::matchThreshold));

    // The sentence holds the full verse, so it matches alone and joined stays false, although a
    // previous sentence was there to be joined.
    auto alone = BibleStore::match(first + " " + second, BibleStore::Previous{"irgendwas", 0.2}, verses,
                                   BibleStore::matchThreshold);
    ASSERT_TRUE(alone);
    EXPECT_FALSE(alone->joined);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
