/*
 * Checks how stored translations are chosen as examples for a new sentence: text is normalized and
 * reduced to a set of stems, candidates are filtered by source language and wanted target, then
 * scored, sorted and cut to a count and a character budget. The first tests pin down the text
 * steps on their own, the later ones query a whole index. Each test builds its own index, so
 * nothing carries over between them. Scores are not visible from outside, so the ranking rules are
 * proved through the order and number of results.
 */
#include "core/translation/ExampleIndex.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// The text serves as the id too, so two examples with equal text also share their id and can be
// told apart by created alone.
TranslationExample example(std::string text, std::map<std::string, std::string> translations, double created = 0,
                           SourceLanguage source = SourceLanguage::de())
{
    return TranslationExample{text, std::move(source), text, std::move(translations), created};
}

std::vector<std::string> textsOf(const std::vector<TranslationExample>& examples)
{
    std::vector<std::string> out;
    for (const auto& e : examples) out.push_back(e.text);
    return out;
}

TEST(ExampleIndex, Normalization)
{
    // Hyphens and apostrophes vanish and join their neighbours, while other punctuation leaves a
    // gap: "Lob-Preis" becomes one word, "3:16" two. Runs of gaps shrink to one space and the
    // edges are trimmed, so pure punctuation ends up empty.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Lob-Preis, heute!", "lobpreis heute"},
        {"Vers 3:16", "vers 3 16"},
        {"Don’t-stop", "dontstop"},
        {"dont stop", "dont stop"},
        {"DONT   STOP!", "dont stop"},
        {"  ...  ", ""},
        {"Gru\xC3\x9F Gott", "gru\xC3\x9F gott"},
        {"Mu\xCC\x88nchen", "m\xC3\xBCnchen"}, // u + combining diaeresis composes
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ExampleIndex::normalized(in), out) << in;
}

TEST(ExampleIndex, StemsAndWordSets)
{
    // "amen" keeps its ending although "kirchen" loses the same "en": cutting it would leave just
    // two letters.
    const std::vector<std::pair<std::string, std::string>> stems = {
        {"kirchen", "kirch"}, {"kirche", "kirch"}, {"gottes", "gott"}, {"lebens", "leben"},
        {"jesus", "jesu"},    {"amen", "amen"},    {"gnade", "gnad"},
    };
    for (const auto& [word, stem] : stems) EXPECT_EQ(ExampleIndex::stem(word), stem) << word;
    // Short words and stop words go; the stop-word test looks at the word before stemming.
    EXPECT_EQ(ExampleIndex::wordSet("Wir feiern heute in der Kirche"), (std::set<std::string>{"feier", "kirch"}));
    EXPECT_TRUE(ExampleIndex::wordSet("heute").empty());
}

TEST(ExampleIndex, EmptyInputsGiveNothing)
{
    const ExampleIndex none;
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(none.relevant("Gott", SourceLanguage::de(), {"en"}).empty());
    // The last query below finds this example with the same sentence, which proves that the two
    // empty results before it come from the empty target list and from the limit 0, not from a
    // poor match.
    const ExampleIndex index({example("Gott für seine Gnade", {{"en", "God for his grace"}})});
    EXPECT_TRUE(index.relevant("Wir danken Gott für seine Gnade", SourceLanguage::de(), {}).empty());
    EXPECT_TRUE(index.relevant("Wir danken Gott für seine Gnade", SourceLanguage::de(), {"en"}, 0).empty());
    EXPECT_EQ(index.relevant("Wir danken Gott für seine Gnade", SourceLanguage::de(), {"en"}).size(), 1u);
}

TEST(ExampleIndex, FiltersBySourceAndWantedTranslation)
{
    // All three texts equal the query, so text cannot be the reason for a miss. For German to
    // English the first lacks "en", the second has it blank and the third has another source
    // language.
    const ExampleIndex index({
        example("Seine Gnade reicht", {{"fr", "Sa grâce suffit"}}),
        example("Seine Gnade reicht", {{"en", ""}}),
        example("Seine Gnade reicht", {{"en", "His grace is enough"}}, 0, SourceLanguage::en()),
    });
    EXPECT_TRUE(index.relevant("Seine Gnade reicht", SourceLanguage::de(), {"en"}).empty());
    EXPECT_EQ(index.relevant("Seine Gnade reicht", SourceLanguage::en(), {"en"}).size(), 1u);
}

TEST(ExampleIndex, ContainmentMatchesWholeWordsOnly)
{
    const std::map<std::string, std::string> en{{"en", "x"}};
    struct Case {
        const char* sentence;
        const char* exampleText;
        bool found;
    };
    // "heute" stands in its sentence as a whole word but is a stop word, so it leaves nothing to
    // match on. "Gott" is merely the beginning of "Gotteslob", which does not count as containing
    // it.
    const std::vector<Case> cases = {
        {"Wir danken Gott für seine Gnade heute", "Gott für seine Gnade", true},
        {"Seine Gnade reicht", "Gnade", true},
        {"Wir feiern heute", "heute", false},
        {"Gotteslob", "Gott", false},
    };
    for (const auto& c : cases) {
        const ExampleIndex index({example(c.exampleText, en)});
        EXPECT_EQ(index.relevant(c.sentence, SourceLanguage::de(), {"en"}).size(), c.found ? 1u : 0u) << c.sentence;
    }
}

TEST(ExampleIndex, RanksContainmentAboveOverlapThenLongerThenNewer)
{
    const std::map<std::string, std::string> en{{"en", "x"}};
    const ExampleIndex index({
        example("Gnade", en, 10),                         // contained, 1 word: 1 + 1/12
        example("Gottes Gnade tröstet Menschen", en, 50), // overlap: 3 of 4 and 4 stems: 0.75
        example("für seine Gnade", en, 5),                // contained, 3 words
        example("Gnade", en, 20),                         // same score as the first, newer
    });
    // Containment scores 1 plus a twelfth per word: three words give 1.25, one word about 1.08.
    // Overlap is the Dice value, here 2·3/(4+4) = 0.75, and stays below any contained phrase. The
    // limit of 4 lets all of them through so that the full order shows.
    const auto found = index.relevant("Wir danken Gott für seine Gnade bei Menschen", SourceLanguage::de(), {"en"}, 4);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].text, "für seine Gnade");
    EXPECT_EQ(found[1].created, 20);
    EXPECT_EQ(found[2].created, 10);
    EXPECT_EQ(found[3].text, "Gottes Gnade tröstet Menschen");
}

TEST(ExampleIndex, WordOverlapNeedsTwoSharedStemsAndHalfDice)
{
    const std::map<std::string, std::string> en{{"en", "x"}};
    // Sentence stems {gott, gnad, trost, human}; each example shares some of them.
    const std::string sentence = "Gottes Gnade tröstet Menschen";
    // No example is contained in the sentence, so the overlap rule decides alone. A value of
    // exactly 0.5 still passes. The third shares two stems as well, but its longer text brings the
    // value down to 0.4.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Gott schenkt Gnade täglich", true},                // 2 of 4 and 4: exactly 0.5
        {"Gott schenkt Liebe täglich", false},               // 1 shared
        {"Gott schenkt Gnade allen Völkern täglich", false}, // 2·2/(4+6) < 0.5
    };
    for (const auto& [text, found] : cases) {
        const ExampleIndex index({example(text, en)});
        EXPECT_EQ(index.relevant(sentence, SourceLanguage::de(), {"en"}).size(), found ? 1u : 0u) << text;
    }
}

TEST(ExampleIndex, LongContainedExampleScoresTwo)
{
    // Thirteen words would add more than a full point at a twelfth each. The phrase must still
    // come before the two-word one, which is newer, so length outweighs the date.
    const std::string longText = "eins zwei drei vier fünf sechs sieben acht neun zehn elf zwölf dreizehn";
    const ExampleIndex index({example(longText, {{"en", "x"}}, 1), example("zwölf dreizehn", {{"en", "x"}}, 2)});
    const auto found = index.relevant("also " + longText + " vorbei", SourceLanguage::de(), {"en"});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].text, longText);
}

TEST(ExampleIndex, CharacterBudgetStopsTheSelection)
{
    const std::map<std::string, std::string> en{{"en", "x"}};
    // Contained phrases of two words each, so equal scores; newest first: 600, 400, 100 characters.
    const std::string a = "Gnade " + std::string(594, 'a');
    const std::string b = "Liebe " + std::string(394, 'b');
    const std::string c = "Treue " + std::string(94, 'c');
    const ExampleIndex index({example(a, en, 3), example(b, en, 2), example(c, en, 1)});
    // The limit of 3 would admit all three, so it is the character budget that ends the list after
    // the first 600. The short third example is not pulled forward in place of the second.
    const auto found = index.relevant(a + " " + b + " " + c, SourceLanguage::de(), {"en"}, 3);
    EXPECT_EQ(textsOf(found), std::vector<std::string>{a});

    // With 1006 characters this is longer than the first two examples above together, which were
    // too much. It is still returned, so the best match is taken whatever its length.
    const std::string huge = "Gnade " + std::string(1000, 'z');
    const ExampleIndex alone({example(huge, en)});
    EXPECT_EQ(alone.relevant(huge, SourceLanguage::de(), {"en"}).size(), 1u);
}

TEST(ExampleIndex, TextsOfResultAreWholeExamples)
{
    const ExampleIndex index({example("Gott für seine Gnade", {{"en", "God"}, {"fr", "Dieu"}})});
    const auto found = index.relevant("Dank Gott für seine Gnade", SourceLanguage::de(), {"en"});
    ASSERT_EQ(found.size(), 1u);
    // Only "en" was asked for, yet the French text comes along: the wanted languages filter
    // examples but do not trim them.
    EXPECT_EQ(found[0].translations.size(), 2u);
    EXPECT_EQ(textsOf(found), std::vector<std::string>{"Gott für seine Gnade"});
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
