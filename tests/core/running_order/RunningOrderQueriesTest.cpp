/*
 * Checks the questions asked of a finished running order: which entries fit a Bible reference or a
 * name, what text belongs to a reading, and how entries look as short lines. Each case parses a
 * small JSON order, so the queries run on entries as the import leaves them. A theme common to
 * many cases is how parts relate to their entry: a part may have its own passage or text, or fall
 * back on the entry's passage. Expected lists are compared in order, since the order of the
 * results is part of the answer.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bible/BibleReferenceParser.hpp"
#include "core/bible/BibleStore.hpp"
#include "core/running_order/RunningOrder.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Keeps only the order and drops the import warnings, so entries with an unreadable passage can be
// used here. A refused import throws and fails the test.
RunningOrder orderOf(const std::string& json) { return RunningOrder::parse(json, 1).runningOrder; }

BibleReference referenceOf(const std::string& text)
{
    // at(0) makes a mistyped reference throw instead of comparing something empty. The normalized
    // form is the one that equals what the order returns.
    return BibleReferenceParser::references(text).at(0).normalized();
}

using Matches = std::vector<RunningOrder::Match>;

} // namespace KELVANE_FILE_LOCAL

// Found by GoogleTest through argument-dependent lookup, so it stands in kelvane itself and not in
// the nested namespace. It makes a failed comparison of matches readable.
void PrintTo(const RunningOrder::Match& m, std::ostream* out)
{
    *out << m.entryID << "/" << m.partID.value_or("") << (m.exact ? " exact" : "");
}

namespace KELVANE_FILE_LOCAL {

TEST(RunningOrderQueriesTest, PassagesComeFromVerseEntriesAndTheirParts)
{
    EXPECT_TRUE(orderOf(R"([{"art":"name","id":"p","name":"Anna"},{"art":"ansage","id":"a"}])").passages().empty());
    // The entry's own passage cannot be read, but its part a still counts. Part b is left out, as
    // is a passage that names no Bible place.
    const auto order = orderOf(R"([{"art":"vers","id":"l","stelle":"kein Vers",
        "teile":[{"id":"a","stelle":"Römer 8,28"},{"id":"b","stelle":"irgendwo"}]},
        {"art":"vers","id":"m","stelle":"Römer 8,28"}])");
    const auto places = order.passages();
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].partID, "a");
    EXPECT_EQ(places[1].entryID, "m");
    // Two passages name the same verses, yet the reference is listed once.
    EXPECT_EQ(order.references(), std::vector<BibleReference>{referenceOf("Römer 8,28")});
}

// A match is exact when the passage holds the first verse asked for; exact ones come first, and
// within each group the shorter passage leads. For 3,15-17, frueh (12-15) and l (14-21) hold verse
// 15, while part a (16-17) only overlaps and comes after them. For a whole chapter nothing is
// exact, and the order is by length: 2, 4, 6 and 8 verses, then the chapter.
TEST(RunningOrderQueriesTest, EntriesMatchingAReferenceBestFirst)
{
    const auto order = orderOf(R"([
        {"art":"vers","id":"kapitel","stelle":"Johannes 3"},
        {"art":"vers","id":"l","stelle":"Johannes 3,14-21","teile":[{"id":"a","stelle":"Johannes 3,16-17"}]},
        {"art":"vers","id":"spaet","stelle":"Johannes 3,16-21"},
        {"art":"vers","id":"frueh","stelle":"Johannes 3,12-15"},
        {"art":"vers","id":"anders","stelle":"Johannes 4,16"}])");
    const struct {
        const char* reference;
        Matches matches;
    } cases[] = {
        {"Johannes 3,16",
         {{"l", "a", true},
          {"spaet", std::nullopt, true},
          {"l", std::nullopt, true},
          {"kapitel", std::nullopt, false}}},
        {"Johannes 3,15-17",
         {{"frueh", std::nullopt, true},
          {"l", std::nullopt, true},
          {"l", "a", false},
          {"spaet", std::nullopt, false},
          {"kapitel", std::nullopt, false}}},
        {"Johannes 3",
         {{"l", "a", false},
          {"frueh", std::nullopt, false},
          {"spaet", std::nullopt, false},
          {"l", std::nullopt, false},
          {"kapitel", std::nullopt, false}}},
        {"Johannes 3,30", {{"kapitel", std::nullopt, false}}},
        {"Markus 3,16", {}},
    };
    const auto places = order.passages();
    for (const auto& c : cases) {
        EXPECT_EQ(order.matchesFor(referenceOf(c.reference)), c.matches) << c.reference;
        // The static form works on passages gathered once and must give the same list as the order
        // itself.
        EXPECT_EQ(RunningOrder::matchesFor(places, referenceOf(c.reference)), c.matches) << c.reference;
    }
}

TEST(RunningOrderQueriesTest, EntryAndPassageOfAnId)
{
    const auto order = orderOf(R"([{"art":"ansage","id":"a"},
        {"art":"vers","id":"l","stelle":"Joh 3,16-18","teile":[{"id":"t1","stelle":"Joh 3,16"},{"id":"t2"}]}])");
    // The id of a part leads to its entry, here and in index. A part without a passage of its own,
    // like t2, answers with the entry's.
    EXPECT_EQ(order.entryByID("t2")->id, "l");
    EXPECT_EQ(order.passage("l", std::string("t2")), "Joh 3,16-18");
    EXPECT_EQ(order.passage("t1", std::nullopt), "Joh 3,16");
    EXPECT_EQ(order.index("t2"), 1u);
    EXPECT_EQ(order.index("a"), 0u);
    EXPECT_EQ(order.index("nichts"), std::nullopt);
}

TEST(RunningOrderQueriesTest, NameEntryOfATextOrAnIntroduction)
{
    const auto order = orderOf(R"([{"art":"name","id":"anna","name":"Anna Berg"},
        {"art":"name","id":"max","name":"Max Mustermann"},{"art":"name","id":"mat","name":"Matthias Mustermann"}])");
    // Mustermann fits two entries and gives the first in the order. The first name alone is
    // enough, even with three letters.
    const struct {
        const char* text;
        const char* id;
    } texts[] = {
        {"Pastor Max Mustermann spricht", "max"},
        {"Mustermann", "max"},
        {"Max spricht", "max"},
        {"Al Bo", nullptr},
        {"heute predigt", nullptr},
    };
    for (const auto& c : texts) {
        // No entry is a null pointer; both sides are turned into an empty string so that a failure
        // prints ids.
        const auto* found = order.nameEntry(std::string_view(c.text));
        EXPECT_EQ(found ? found->id : std::string(), c.id ? std::string(c.id) : std::string()) << c.text;
    }
    // Introductions come as single words and allow for misheard spellings: Matias and Mathias both
    // find Matthias, and Ana finds Anna. Bergh is just as close to Berg but finds nobody.
    const struct {
        std::vector<std::string> words;
        const char* id;
    } introductions[] = {
        {{"Matias"}, "mat"}, {{"Mathias"}, "mat"}, {{"Jo"}, nullptr},
        {{"Ana"}, "anna"},   {{"Bergh"}, nullptr}, {{"Musterman"}, "max"},
    };
    for (const auto& c : introductions) {
        const auto* found = order.nameEntry(c.words);
        EXPECT_EQ(found ? found->id : std::string(), c.id ? std::string(c.id) : std::string()) << c.words.front();
    }
}

TEST(RunningOrderQueriesTest, VerseTextDropsVerseNumbersAndOmissions)
{
    const std::string text = "16 Denn also hat Gott […] die Welt geliebt, 17 dass er";
    // Numbers inside the text go only if they are among the given verses, each with the space
    // after it. The omission mark leaves the spaces on both sides, hence the double one.
    EXPECT_EQ(RunningOrder::verseText(text, {16, 17}), "Denn also hat Gott  die Welt geliebt, dass er");
    // Without verse numbers only the number at the start is dropped; 17 could be part of the
    // wording.
    EXPECT_EQ(RunningOrder::verseText(text, {}), "Denn also hat Gott  die Welt geliebt, 17 dass er");
    EXPECT_EQ(RunningOrder::verseText("(3) Selig [...] sind", {3}), "Selig  sind");
    EXPECT_EQ(RunningOrder::verseText("  \n ", {}), "");
}

// Nested by book, chapter and verse, all as strings. The German text has verses 16 to 18, the
// English one only 16 and 17, and there is no third language.
BibleStore bibles()
{
    BibleText de{{"John",
                  {{"3",
                    {{"16", "Denn also hat Gott die Welt geliebt"},
                     {"17", "Denn Gott hat seinen Sohn nicht gesandt"},
                     {"18", "Wer an ihn glaubt"}}}}}};
    BibleText en{{"John", {{"3", {{"16", "For God so loved the world"}, {"17", "For God sent not his Son"}}}}}};
    return BibleStore(std::map<std::string, Bible>{{"de", Bible(de)}, {"en", Bible(en)}});
}

TEST(RunningOrderQueriesTest, PreparedVersesOfTheReadings)
{
    auto store = bibles();
    const auto order = orderOf(R"([
        {"art":"vers","id":"kapitel","stelle":"Johannes 3","text":"Ein ganzes Kapitel wird gelesen"},
        {"art":"vers","id":"l","stelle":"Johannes 3,16-17","text":"16 Denn also hat Gott die Welt geliebt 17 Denn Gott",
         "teile":[{"id":"a","stelle":"Johannes 3,16","text":"16 Denn also hat Gott"},
                  {"id":"b","stelle":"Johannes 3,16-17","text":"Gott hat seinen Sohn"},
                  {"id":"leer","stelle":"Johannes 3,18"},
                  {"id":"kurz","stelle":"Johannes 3,18","text":"Wer glaubt"}]},
        {"art":"vers","id":"e","stelle":"Johannes 3,17","teile":[{"id":"eigen","text":"Denn Gott hat seinen Sohn"}]}])");
    // Parts come before their entry. The whole chapter gives no verse, nor does a part without
    // text or one with just two words; eigen takes its reference from the entry. fr is not in the
    // store and simply does not appear among the translations.
    const auto verses = order.slidesVerse(store, {"en", "fr"});
    ASSERT_EQ(verses.size(), 4u);
    EXPECT_EQ(verses[0].reference, referenceOf("Johannes 3,16"));
    EXPECT_EQ(verses[0].text, "Denn also hat Gott");
    // Measured against the German verses, the four texts hold 4 of 7, 4 of 14, 9 of 14 and 5 of 7
    // words. The first two are expected without a translation, as it would show much more than is
    // read; the last two get the full translated passage.
    EXPECT_TRUE(verses[0].translations.empty());
    EXPECT_EQ(verses[1].reference, referenceOf("Johannes 3,16-17"));
    EXPECT_TRUE(verses[1].translations.empty());
    EXPECT_EQ(verses[2].text, "Denn also hat Gott die Welt geliebt Denn Gott");
    EXPECT_EQ(verses[2].translations,
              (std::map<std::string, std::string>{{"en", "For God so loved the world For God sent not his Son"}}));
    EXPECT_EQ(verses[3].reference, referenceOf("Johannes 3,17"));
    EXPECT_EQ(verses[3].text, "Denn Gott hat seinen Sohn");
    EXPECT_EQ(verses[3].translations, (std::map<std::string, std::string>{{"en", "For God sent not his Son"}}));
}

TEST(RunningOrderQueriesTest, ReadAlongTextsPreferTheParts)
{
    // As part a has a text, the entry's own text is not offered as well. The reading n consists of
    // a number and an ellipsis, so no words remain and it is left out.
    const auto order = orderOf(R"([
        {"art":"vers","id":"l","stelle":"Johannes 3,16-17","text":"Der ganze Text",
         "teile":[{"id":"ohne"},{"id":"a","stelle":"Johannes 3,17","text":"17 Denn Gott 16"}]},
        {"art":"vers","id":"m","stelle":"Psalm 23,1","text":"1 Der Herr ist mein Hirte"},
        {"art":"vers","id":"n","stelle":"Psalm 23,2","text":"2 …"},
        {"art":"ansage","id":"x","text":"keine Lesung"}])");
    const auto texts = order.readAlongTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].entryID, "l");
    EXPECT_EQ(texts[0].partID, "a");
    // The index is the place among all parts, counted from 0, and parts counts those without text
    // too. An entry without parts counts as one.
    EXPECT_EQ(texts[0].index, 1);
    EXPECT_EQ(texts[0].parts, 2);
    EXPECT_EQ(texts[0].words, (std::vector<std::string>{"denn", "gott"}));
    EXPECT_EQ(texts[1].partID, std::nullopt);
    EXPECT_EQ(texts[1].parts, 1);
    EXPECT_EQ(texts[1].words, (std::vector<std::string>{"der", "herr", "ist", "mein", "hirte"}));
}

TEST(RunningOrderQueriesTest, CompactLinesForThePrompts)
{
    const auto order = orderOf(R"([
        {"art":"vers","id":"lesung1","stelle":"Johannes 3,16",
         "text":"Denn also hat Gott die Welt so geliebt, dass er seinen eingeborenen Sohn gab",
         "teile":[{"id":"t1","stelle":"Johannes 3,17"},{"id":"t2","text":"Zwei Worte"}]},
        {"art":"name","id":"p","name":"Max Mustermann","rolle":"Pastor"},
        {"art":"name","id":"q","name":"Anna"},
        {"art":"ansage","id":"a1"},
        {"art":"ansage","id":"a2","text":"Herzliche Einladung zum Kirchencafé"},
        {"art":"ansage","id":"a3","titel":"Kollekte","text":"wird nicht gezeigt"},
        {"art":"vers","id":"v","stelle":"Psalm 23"}])");
    // Stands in for a Bible lookup and knows a single verse. It fills in t1, which has a passage
    // but no text; for Psalm 23 it returns nothing, so that line ends at the passage.
    const RunningOrder::VerseStart start = [](const BibleReference& r) -> std::optional<std::string> {
        if (r.chapter == 3 && r.verseStart == 17) return "Denn Gott hat seinen Sohn nicht in die Welt gesandt";
        return std::nullopt;
    };
    // The limit counts words: the first text has 14, so 12 remain and an ellipsis follows, while
    // the ten words of t1 stay whole. t2 shows no passage, since the entry's is not repeated for
    // it. An announcement with a title does not show its text.
    const std::vector<std::string> twelve = {
        "lesung1 | Vers | Johannes 3,16 | \"Denn also hat Gott die Welt so geliebt, dass er seinen eingeborenen …\"",
        "  t1 | Teil von lesung1 | Johannes 3,17 | \"Denn Gott hat seinen Sohn nicht in die Welt gesandt\"",
        "  t2 | Teil von lesung1 | \"Zwei Worte\"",
        "p | Name | Pastor Max Mustermann",
        "q | Name | Anna",
        "a1 | Ansage | ",
        "a2 | Ansage | \"Herzliche Einladung zum Kirchencafé\"",
        "a3 | Ansage | Kollekte",
        "v | Vers | Psalm 23",
    };
    EXPECT_EQ(order.compactLines(start, 12), twelve);
    // With room for 45 words only the line that was cut changes.
    auto fortyFive = twelve;
    fortyFive[0] = "lesung1 | Vers | Johannes 3,16 | \"Denn also hat Gott die Welt so geliebt, dass er seinen "
                   "eingeborenen Sohn gab\"";
    EXPECT_EQ(order.compactLines(start, 45), fortyFive);
    auto three = order.compactLines(start, 3);
    EXPECT_EQ(three[1], "  t1 | Teil von lesung1 | Johannes 3,17 | \"Denn Gott hat …\"");
    // Only an order read back from a file can hold a reading without a passage.
    RunningOrder bare;
    bare.entries.push_back(RunningOrder::Entry{"x", RunningOrderKind::verse, std::nullopt, std::nullopt, std::nullopt,
                                               std::nullopt, std::nullopt, std::nullopt});
    // The line simply ends after the kind, unlike the empty announcement above, which keeps its
    // last separator.
    EXPECT_EQ(bare.compactLines(start, 12), std::vector<std::string>{"x | Vers"});
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
