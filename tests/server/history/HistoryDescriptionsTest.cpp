/*
 * Checks the one-line German texts that the describe functions of HistoryAreas build for a change,
 * character by character. A table row pairs a HistoryChange with a describe function and the
 * expected text, and one parameterised test calls the function on the change and compares. Rows
 * for settings, running order, video and apps write their change by hand through paths(), while
 * glossary, speaker card and training rows that start from two documents pass them through
 * HistoryJSON::difference in listChange().
 */
#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "server/history/HistoryAreas.hpp"
#include "server/history/HistoryJSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using B = HistoryAreas;

// Leaves the item pairs empty, so it suits areas that are described by key paths and values. The
// "{}" defaults serve rows whose text follows from the paths alone; the languages rows need both
// documents, since the same path "languages" yields added, removed and changed texts.
HistoryChange paths(std::vector<std::string> p, const char* alt = "{}", const char* updated = "{}")
{
    return HistoryChange{std::move(p), {}, JSON::parse(alt), JSON::parse(updated)};
}

// The difference the history computes, so the texts are checked on what it really hands over.
HistoryChange listChange(const HistoryList& art, const char* before, const char* after)
{
    // No difference becomes an empty change instead of a failed dereference. A row whose two
    // documents turn out equal then shows up as a wrong text, such as the bare "Glossar" of the
    // glossaryNoPair row.
    auto d = HistoryJSON::difference(art, before, after);
    return d ? d->change : HistoryChange{};
}

// In order: the field that holds the list (nullopt when the document itself is the array), the key
// field of an item, whether keys ignore case, further fields recorded beside the list, and large
// fields stored only when they changed.
const HistoryList glossaryKind{std::nullopt, "term", true, {}, {}};
const HistoryList speakerKind{std::nullopt, "id", false, {}, {"photoBase64"}};
const HistoryList trainingKind{"examples", "id", false, {"ignored"}, {}};

struct TextCase {
    // Also becomes the test name through the lambda at the end of the table, so it has to be
    // unique and made of letters and digits.
    const char* name;
    HistoryChange change;
    std::string (*describe)(const HistoryChange&);
    const char* text;
};

// Fixes the wording arguments of listDescribe so that it fits the one-argument describe pointer.
// The last argument names the field quoted in the text. Here it is also the key, so a rename
// arrives as one removal plus one addition and still has to read as "Gnade → Segen".
std::string glossaryText(const HistoryChange& a) { return B::listDescribe(a, "Glossar-Eintrag", "Glossar", "term"); }
std::string speakerText(const HistoryChange& a)
{
    // Cards are keyed by id but quoted by name, so a rename is a single changed item. A card
    // without a name is quoted as "?".
    return B::listDescribe(a, "Sprecherkarte", "Sprecherkarten", "name");
}

class ChangeTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(ChangeTexts, AreFixedToTheCharacter)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.describe(c.change), c.text);
}

// The second language has an empty nativeName, which makes its removal fall back to the code "xx".
// Changing "de" and dropping "xx" together touches two languages, and the text is then the general
// "Einstellungen: Sprachen".
const char* languagesBefore = R"({"languages":[{"code":"de","nativeName":"Deutsch"},{"code":"xx","nativeName":""}]})";

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeTexts,
    ::testing::Values(
        TextCase{"twoLabels", paths({"audio.gainDb", "translator.topic"}), &B::settingsDescribe,
                 "Einstellungen: Gain, Thema des Tages"},
        TextCase{"sharedLabelOnce", paths({"online.enabled", "online.address"}), &B::settingsDescribe,
                 "Einstellungen: Online-Zugang"},
        TextCase{"deepPathTakesTheTop", paths({"voices.de.voiceID"}), &B::settingsDescribe, "Einstellungen: Stimmen"},
        TextCase{"twoPiecesFirst", paths({"runtime.voiceTempo.value"}), &B::settingsDescribe,
                 "Einstellungen: Grundtempo"},
        TextCase{"unlisted", paths({"foo.bar"}), &B::settingsDescribe, "Einstellungen: foo"},
        TextCase{"four", paths({"port", "voices", "audio", "speed.x"}), &B::settingsDescribe,
                 "Einstellungen (4 Bereiche)"},
        TextCase{"none", paths({}), &B::settingsDescribe, "Einstellungen"},
        TextCase{"languageAdded",
                 paths({"languages"}, R"({"languages":[{"code":"de"}]})",
                       R"({"languages":[{"code":"de"},{"code":"uk","nativeName":"Українська"}]})"),
                 &B::settingsDescribe, "Sprache ‚Українська‘ angelegt"},
        TextCase{"languageRemovedWithoutName",
                 paths({"languages"}, languagesBefore, R"({"languages":[{"code":"de","nativeName":"Deutsch"}]})"),
                 &B::settingsDescribe, "Sprache ‚xx‘ entfernt"},
        TextCase{
            "languageChanged",
            paths(
                {"languages"}, languagesBefore,
                R"({"languages":[{"code":"de","nativeName":"Deutsch","offered":true},{"code":"xx","nativeName":""}]})"),
            &B::settingsDescribe, "Sprache ‚Deutsch‘"},
        TextCase{"twoLanguages",
                 paths({"languages"}, languagesBefore, R"({"languages":[{"code":"de","nativeName":"D"}]})"),
                 &B::settingsDescribe, "Einstellungen: Sprachen"},
        TextCase{"glossaryAdded", listChange(glossaryKind, "[]", R"([{"term":"Gnade"}])"), &glossaryText,
                 "Glossar-Eintrag ‚Gnade‘ angelegt"},
        TextCase{"glossaryRemoved", listChange(glossaryKind, R"([{"term":"Gnade"}])", "[]"), &glossaryText,
                 "Glossar-Eintrag ‚Gnade‘ gelöscht"},
        TextCase{"glossaryRenamed", listChange(glossaryKind, R"([{"term":"Gnade"}])", R"([{"term":"Segen"}])"),
                 &glossaryText, "Glossar-Eintrag ‚Gnade‘ → ‚Segen‘"},
        TextCase{"glossaryThree",
                 listChange(glossaryKind, R"([{"term":"a"},{"term":"b"},{"term":"c","n":1}])", R"([{"term":"c"}])"),
                 &glossaryText, "Glossar (3 Einträge)"},
        TextCase{"glossaryNoPair", HistoryChange{}, &glossaryText, "Glossar"},
        TextCase{"cardRenamed",
                 listChange(speakerKind, R"([{"id":"1","name":"Anna"}])", R"([{"id":"1","name":"Anne"}])"),
                 &speakerText, "Sprecherkarte ‚Anna‘ → ‚Anne‘"},
        TextCase{
            "cardChangedElsewhere",
            listChange(speakerKind, R"([{"id":"1","name":"Anne"}])", R"([{"id":"1","name":"Anne","hidden":true}])"),
            &speakerText, "Sprecherkarte ‚Anne‘"},
        TextCase{"cardWithoutName", listChange(speakerKind, "[]", R"([{"id":"1"}])"), &speakerText,
                 "Sprecherkarte ‚?‘ angelegt"},
        TextCase{"trainingExample",
                 listChange(trainingKind, R"({"examples":[]})", R"({"examples":[{"id":"1","text":"Amen"}]})"),
                 &B::trainingDescribe, "Training-Beispiel ‚Amen‘ angelegt"},
        TextCase{"trainingIgnored",
                 listChange(trainingKind, R"({"examples":[],"ignored":[]})", R"({"examples":[],"ignored":["x"]})"),
                 &B::trainingDescribe, "Training: ignorierte Vorschläge"},
        TextCase{"runningOrder", paths({}, "{}", R"({"eintraege":[{"titel":"Lied"}]})"), &B::runningOrderDescribe,
                 "Ablauf (1 Einträge)"},
        TextCase{"runningOrderWithoutList", paths({}, "{}", "[]"), &B::runningOrderDescribe, "Ablauf (0 Einträge)"},
        TextCase{"videoOff", paths({"enabled"}, R"({"enabled":true})", R"({"enabled":false})"), &B::videoDescribe,
                 "Sprecher über das Bild aus"},
        TextCase{"videoSource", paths({"ndiSource"}), &B::videoDescribe, "Sprecher über das Bild: Bildquelle"},
        TextCase{"videoCrop", paths({"ausschnitt.x", "raster"}), &B::videoDescribe,
                 "Sprecher über das Bild: Ausschnitt"},
        TextCase{"videoOther", paths({"raster", "kachel"}), &B::videoDescribe, "Sprecher über das Bild"},
        TextCase{"appsBonjour", paths({"bonjour"}), &B::appsDescribe, "Verbundene Apps: Bonjour"},
        TextCase{"appsAddresses", paths({"manuell"}), &B::appsDescribe, "Verbundene Apps: Adressen"}),
    [](const auto& info) { return std::string(info.param.name); });

// Spells the marks as code points, so a look-alike quote or arrow typed into the table above
// cannot pass unnoticed. The parameterised tests are registered as Cases/ChangeTexts, so this
// plain test does not clash with them.
TEST(ChangeTexts, UseTheTypographicMarks)
{
    const auto text = glossaryText(listChange(glossaryKind, R"([{"term":"Gnade"}])", R"([{"term":"Segen"}])"));
    EXPECT_EQ(text, "Glossar-Eintrag \u201AGnade\u2018 \u2192 \u201ASegen\u2018");
    // Pins both sizes: adding or removing an entry in either one needs the number here changed
    // too.
    EXPECT_EQ(B::settingsTitle().size(), 37u);
    EXPECT_EQ(B::settingsExclude().size(), 26u);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
