/*
 * Checks that misheard phrases in recognized text are replaced by glossary terms, that the rest of
 * the text stays as it was, and that the count and the list of replacements agree with the result.
 * Each test builds entries with form and withForms, constructs a MisheardCorrector from them and
 * compares what correct returns. The two case tables run against a small and a large glossary,
 * because the size decides how forms are matched and both ways must give the same answer.
 */
#include "core/text/MisheardCorrector.hpp"

#include <utility>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Without replace, the entry's own term is put in; without context, the form applies in any
// sentence. So form("Kristus") under the term Christus turns Kristus into Christus wherever it
// stands as a whole word.
MisheardForm form(std::string heard, std::optional<std::string> replace = std::nullopt,
                  std::vector<std::string> context = {})
{
    return MisheardForm{std::move(heard), std::move(replace), std::move(context)};
}

GlossaryEntry withForms(std::string term, std::vector<MisheardForm> forms)
{
    GlossaryEntry e;
    e.term = std::move(term);
    e.misheard = std::move(forms);
    return e;
}

const std::vector<GlossaryEntry>& glossary()
{
    // The order counts: Kristus is a form of Christus and, in capitals, of Krist, and the earlier
    // entry wins. The blanks around the second form's replacement must not reach the text. Sack is
    // an ordinary word, so it becomes Zachäus only with Baum or zoll nearby. The list is static,
    // so the returned reference stays valid after the call.
    static const std::vector<GlossaryEntry> entries = {
        withForms("Christus", {form("Kristus"), form("Jesus Kristus", "  Jesus Christus ")}),
        withForms("Gethsemane", {form("Get Semane")}),
        withForms("Zachäus", {form("Sack", std::nullopt, {"Baum", "zoll"}), form("Zakkäus")}),
        withForms("Krist", {form("KRISTUS")}), // later than Christus: loses
        withForms("Gnade", {}),
    };
    return entries;
}

TEST(MisheardCorrectorTest, WithoutUsefulFormsNothingChanges)
{
    MisheardCorrector none({withForms("Gnade", {})});
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.correct("Gnade sei mit euch"), (MisheardCorrector::Result{"Gnade sei mit euch", 0, {}}));

    // Forms that differ from their replacement only in case, blanks or dashes make no rule.
    MisheardCorrector same({withForms("Heiliger Geist", {form("heiliger-geist"), form("HEILIGER  Geist"), form("")}),
                            withForms("Amen", {form("x", " \t")})});
    // The form x has a replacement of blanks alone, and that makes no rule either: it does not
    // fall back to the term Amen.
    EXPECT_TRUE(same.isEmpty());
    EXPECT_EQ(MisheardCorrector().correct("Kristus").count, 0);
}

TEST(MisheardCorrectorTest, Corrections)
{
    struct Case {
        const char* text;
        const char* context;
        const char* expected;
        int count;
    };
    // A letter or digit touching the phrase stops the match, other punctuation does not. The
    // longer form wins: Jesus-Kristus loses its dash, which the form Kristus alone would leave. A
    // point with a letter right behind it, as in Kristus.Er, gives a small first letter; a blank
    // or a digit there keeps the capital. A context word may stand in the text or in the separate
    // context, in any case and inside a longer word: zoll is found in Zolltisch.
    const Case cases[] = {
        {"Wir glauben an Kristus.", "", "Wir glauben an Christus.", 1},
        {"KRISTUS ist da", "", "Christus ist da", 1},
        {"Jesus Kristus lebt", "", "Jesus Christus lebt", 1},
        {"Jesus-Kristus lebt", "", "Jesus Christus lebt", 1},
        {"Jesus \u2013 Kristus lebt", "", "Jesus Christus lebt", 1},
        {"Jesus\n Kristus", "", "Jesus Christus", 1},
        {"Kristusbild", "", "Kristusbild", 0},
        {"2Kristus", "", "2Kristus", 0},
        {"Kristus2", "", "Kristus2", 0},
        {"NeoKristus", "", "NeoKristus", 0},
        {"(Kristus)", "", "(Christus)", 1},
        {"\u201EKristus\u201C, sagte er", "", "\u201EChristus\u201C, sagte er", 1},
        {"Kristus.Er kam", "", "christus.Er kam", 1},
        {"Kristus. Er kam", "", "Christus. Er kam", 1},
        {"Kristus.5", "", "Christus.5", 1},
        {"in Get Semane", "", "in Gethsemane", 1},
        {"in get--semane", "", "in Gethsemane", 1},
        {"Der Sack fiel", "", "Der Sack fiel", 0},
        {"Der Sack stieg auf den Baum", "", "Der Zachäus stieg auf den Baum", 1},
        {"Der Sack kam", "vom Zolltisch", "Der Zachäus kam", 1},
        {"Der Sack kam", "vom Tisch", "Der Sack kam", 0},
        {"Zakka\u0308us kam", "", "Zachäus kam", 1},
        {"", "", "", 0},
    };
    // A large glossary takes the path that matches only the forms a sentence may hold.
    auto large = glossary();
    for (int i = 0; i < 100; ++i) {
        std::string n = std::to_string(i);
        large.push_back(withForms("Begriff" + n, {form("Begrif " + n), form("Kri stus" + n)}));
    }
    // as_const gives both pointers the same type; without it the braced list could not be deduced.
    for (const std::vector<GlossaryEntry>* entries : {&glossary(), &std::as_const(large)}) {
        MisheardCorrector corrector(*entries);
        EXPECT_FALSE(corrector.isEmpty());
        for (const auto& c : cases) {
            auto result = corrector.correct(c.text, c.context);
            EXPECT_EQ(result.text, c.expected) << c.text << " " << entries->size();
            EXPECT_EQ(result.count, c.count) << c.text;
            EXPECT_EQ(result.forms.size(), static_cast<std::size_t>(c.count)) << c.text;
        }
    }
    MisheardCorrector corrector(large);
    // Kri stus4 is a form too, but the 2 behind it keeps it from matching here, so the longer
    // number decides.
    EXPECT_EQ(corrector.correct("begrif-7 und Kri stus42.").text, "Begriff7 und Begriff42.");
}

// A form is text, not a pattern: the characters that mean something to a regular expression
// match themselves, in the small glossary's one pattern and in the large one's chosen forms,
// and a replacement is put in as it is written.
TEST(MisheardCorrectorTest, FormsWithThePatternCharactersMatchThemselves)
{
    // The cases below pair each form with a text it would hit if read as a pattern: a+b would
    // match aab, Ps.23 would match Psx23, [Amen] would match a single A, and a\d would match a7.
    // The term with $1 and \0 does the same for the replacement, where those could be taken for
    // group references.
    std::vector<GlossaryEntry> entries = {
        withForms("C++", {form("c plus plus")}),
        withForms("Cplusplus", {form("c++")}),
        withForms("a und b", {form("a+b")}),
        withForms("Amen", {form("[Amen]"), form("*amen*"), form("amen?")}),
        withForms("Psalm 23", {form("Ps.23"), form("(Ps 23)")}),
        withForms("fünf Euro", {form("$5")}),
        withForms("Rückstrich", {form("a\\d")}),
        withForms("Text $1 \\0", {form("Dollar")}),
        withForms("Christus", {form("Kristus")}),
    };
    struct Case {
        const char* text;
        const char* expected;
        int count;
    };
    const Case cases[] = {
        {"Wir lernen c++ heute", "Wir lernen Cplusplus heute", 1},
        {"Wir lernen c heute", "Wir lernen c heute", 0},
        {"Rechne a+b jetzt", "Rechne a und b jetzt", 1},
        {"Rechne aab jetzt", "Rechne aab jetzt", 0},
        {"Sag [Amen] laut", "Sag Amen laut", 1},
        {"Sag A laut", "Sag A laut", 0},
        {"Sag *amen* laut", "Sag Amen laut", 1},
        {"Sag amen? laut", "Sag Amen laut", 1},
        {"Lies Ps.23 vor", "Lies Psalm 23 vor", 1},
        {"Lies Psx23 vor", "Lies Psx23 vor", 0},
        {"Lies (Ps 23) vor", "Lies Psalm 23 vor", 1},
        {"Es kostet $5 heute", "Es kostet fünf Euro heute", 1},
        {"Schreib a\\d hin", "Schreib Rückstrich hin", 1},
        {"Schreib a7 hin", "Schreib a7 hin", 0},
        {"Ein Dollar hier", "Ein Text $1 \\0 hier", 1},
        {"Wir glauben an Kristus.", "Wir glauben an Christus.", 1},
    };
    auto large = entries;
    for (int i = 0; i < 100; ++i)
        large.push_back(withForms("Begriff" + std::to_string(i), {form("Begrif " + std::to_string(i))}));
    for (const auto* glossary : {&std::as_const(entries), &std::as_const(large)}) {
        MisheardCorrector corrector(*glossary);
        for (const auto& c : cases) {
            const auto result = corrector.correct(c.text, "");
            EXPECT_EQ(result.text, c.expected) << c.text << " " << glossary->size();
            EXPECT_EQ(result.count, c.count) << c.text << " " << glossary->size();
        }
    }
}

TEST(MisheardCorrectorTest, ReportsEveryReplacementInTextOrder)
{
    MisheardCorrector corrector(glossary());
    auto result = corrector.correct("Kristus, Get-Semane und jesus   kristus", "");
    EXPECT_EQ(result.text, "Christus, Gethsemane und Jesus Christus");
    EXPECT_EQ(result.count, 3);
    // Each entry holds the folded phrase, not the spelling found: Get-Semane is listed as get
    // semane, and the three blanks in the last phrase shrink to one.
    EXPECT_EQ(result.forms, (std::vector<std::string>{"kristus \u2192 Christus", "get semane \u2192 Gethsemane",
                                                      "jesus kristus \u2192 Jesus Christus"}));
}

TEST(MisheardCorrectorTest, PhraseKey)
{
    // Runs of blanks and dashes become one blank and vanish at the ends, so a phrase of dashes
    // alone has an empty key. A u with a separate diaeresis is composed to ü, while ß stays and is
    // not spelled out as ss.
    EXPECT_EQ(MisheardCorrector::phraseKey("  Jesus--Kristus\u2013 Sohn\t"), "jesus kristus sohn");
    EXPECT_EQ(MisheardCorrector::phraseKey(" - "), "");
    EXPECT_EQ(MisheardCorrector::phraseKey("Gru\u0308\u00dfe"), "gr\u00fc\u00dfe");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
