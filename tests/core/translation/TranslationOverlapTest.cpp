/*
 * Checks how a translated passage is freed of words that the passage before it already contained.
 * The result is one of three: the text stays as it is, a trimmed remainder is kept, or the whole
 * passage counts as a duplicate. Word keys and the similarity of the source texts are tested
 * separately, since similar sources keep a repetition from being removed.
 */
#include "core/translation/TranslationOverlap.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Result = TranslationOverlap::Result;
using Trimmed = TranslationOverlap::Trimmed;

// One row of the table. The sources are optional, and the description is printed when the row
// fails.
struct StripCase {
    const char* what;
    const char* previous;
    const char* current;
    std::optional<std::string> previousSource;
    std::optional<std::string> currentSource;
    Result expected;
};

TEST(TranslationOverlap, StripCases)
{
    const std::optional<std::string> none;
    // Repeated clauses are cut from the front: after "Und Gott sprach:" only "Es werde Licht."
    // remains. If nothing but punctuation or one extra word is left, the result is a duplicate. A
    // clause that repeats only in part, such as "dich nicht", is removed too when a later one,
    // "sehr und immer", matches. The remainder gets a capital after a full stop but not after a
    // comma. Passages of a single word are left alone, and a previous text of two words needs a
    // sentence end before it counts.
    const std::vector<StripCase> cases = {
        {"single previous word", "Amen.", "Amen. Und nun?", none, none, TranslationOverlap::Unchanged{}},
        {"single current word", "Und Gott sprach", "Gott", none, none, TranslationOverlap::Unchanged{}},
        {"first clause repeated", "Und Gott sprach:", "Und Gott sprach: Es werde Licht.", std::string("A b c"),
         std::string("X y z"), Trimmed{"Es werde Licht."}},
        {"similar sources keep a real repetition", "Und Gott sprach:", "Und Gott sprach: Es werde Licht.",
         std::string("Und Gott sprach"), std::string("Und Gott sprach es werde Licht"),
         TranslationOverlap::Unchanged{}},
        {"previous plus one word in one clause", "God is good all the time", "God is good all the time indeed", none,
         none, TranslationOverlap::Duplicate{}},
        {"previous plus many words in one clause", "God is good", "God is good and faithful to us", none, none,
         TranslationOverlap::Unchanged{}},
        {"remainder only punctuation", "Und Gott sprach:", "Und Gott sprach: –", none, none,
         TranslationOverlap::Duplicate{}},
        {"capitalised after a full stop", "Wir beten jetzt.", "Wir beten jetzt. und dann singen wir", none, none,
         Trimmed{"Und dann singen wir"}},
        {"lower case kept after a comma", "Wir beten jetzt,", "wir beten jetzt, und dann singen wir", none, none,
         Trimmed{"und dann singen wir"}},
        {"white space runs become single", "Gott ist treu,", "Gott  ist treu,  er   hält Wort", none, none,
         Trimmed{"er hält Wort"}},
        {"short previous needs a sentence end", "Gott lebt", "Gott lebt, wir auch", none, none,
         TranslationOverlap::Unchanged{}},
        {"short previous with a sentence end", "Gott lebt.", "Gott lebt. »Wir auch«", none, none,
         Trimmed{"»Wir auch«"}},
        {"short previous, closing quote ignored", "Er sagt: „Gott lebt.“", "Gott lebt.“", none, none,
         TranslationOverlap::Duplicate{}},
        {"weak clause does not stop the walk", "Jesus liebt dich sehr und immer",
         "Jesus liebt, dich nicht, sehr und immer, und das ist neu", none, none, Trimmed{"und das ist neu"}},
        {"nothing repeated", "Der Herr ist mein Hirte", "Mir wird nichts mangeln", none, none,
         TranslationOverlap::Unchanged{}},
        {"Arabic comma ends a clause", "الله محبة، دائما", "الله محبة، دائما، ونحن نشكره", none, none,
         Trimmed{"ونحن نشكره"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranslationOverlap::strip(c.previous, c.current, c.previousSource, c.currentSource), c.expected)
            << c.what;
}

TEST(TranslationOverlap, WordKeysLowerAndTrimPunctuationAndSymbols)
{
    // Case and outer punctuation vanish, and the curly apostrophe inside a word becomes a straight
    // one. The dash and the dots leave no key at all, and "3€" is reduced to "3".
    EXPECT_EQ(TranslationOverlap::wordKeys("„Don’t“ GOTT! — 3€ ..."), (std::vector<std::string>{"don't", "gott", "3"}));
}

TEST(TranslationOverlap, SourcesSimilarPartners)
{
    // Words pair up when one continues the other by a few letters: "gesegneten" adds two to
    // "gesegnet". "und" and "uns" have equal length but differ in the last letter, so they do not
    // pair.
    EXPECT_TRUE(TranslationOverlap::sourcesSimilar("gesegnet", "gesegneten"));
    EXPECT_TRUE(TranslationOverlap::sourcesSimilar("gnade", "gnaden"));
    EXPECT_FALSE(TranslationOverlap::sourcesSimilar("und", "uns"));
    EXPECT_FALSE(TranslationOverlap::sourcesSimilar("", "Gott"));
    // Each partner counts once: two "Gott" need two partners.
    EXPECT_FALSE(TranslationOverlap::sourcesSimilar("Gott Gott Gott Liebe", "Gott"));
    // Here two of the four words find a partner, which is enough; above it was one of four.
    EXPECT_TRUE(TranslationOverlap::sourcesSimilar("Gott Gott Liebe Treue", "Gott Gott"));
    // Excess above 3 characters: no partner.
    EXPECT_FALSE(TranslationOverlap::sourcesSimilar("gnade", "gnadenvoll"));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
