#include <QLocale>

#include <gtest/gtest.h>

#include "ShellTestSupport.hpp"
#include "app/base/AppShell.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

struct TitleCase {
    std::string title;
    std::string german;
    std::string english;
};

const std::vector<TitleCase>& titleCases()
{
    static const std::vector<TitleCase> cases{
        // A whole title with an entry of its own.
        {"Nichts zum Rückgängigmachen", "Nichts zum Rückgängigmachen", "Nothing to undo"},
        {"Einstellungen", "Einstellungen", "Settings"},
        {"Einstellungen (5 Bereiche)", "Einstellungen (5 Bereiche)", "Settings (5 areas)"},
        // Not a 64-bit number: the next rules are tried, the colon-free title stays.
        {"Einstellungen (99999999999999999999 Bereiche)", "Einstellungen (99999999999999999999 Bereiche)",
         "Einstellungen (99999999999999999999 Bereiche)"},
        {"Einstellungen: Stimmen, Port", "Einstellungen: Stimmen, Port", "Settings: Voices, Port"},
        {"Einstellungen: Stimmen, Unbekannt", "Einstellungen: Stimmen, Unbekannt", "Settings: Voices, Unbekannt"},
        {"Glossar ‚Gnade‘ angelegt", "Glossar ‚Gnade‘ angelegt", "Glossary ‘Gnade’ added"},
        {"Glossar ‚Gnade‘ gelöscht", "Glossar ‚Gnade‘ gelöscht", "Glossary ‘Gnade’ deleted"},
        {"Sprache ‚Français‘ entfernt", "Sprache ‚Français‘ entfernt", "Language ‘Français’ removed"},
        {"Sprache ‚Englisch‘", "Sprache ‚Englisch‘", "Language ‚Englisch‘"},
        {"Glossar-Eintrag ‚Gnade‘ → ‚Gnaden‘", "Glossar-Eintrag ‚Gnade‘ → ‚Gnaden‘",
         "Glossary entry ‚Gnade‘ → ‚Gnaden‘"},
        // A name holding a placeholder stays as it is.
        {"Glossar ‚%1 Test‘ angelegt", "Glossar ‚%1 Test‘ angelegt", "Glossary ‘%1 Test’ added"},
        {"Sprecherkarten (3 Einträge)", "Sprecherkarten (3 Einträge)", "Speaker Cards (3 entries)"},
        {"Sprecher über das Bild an/aus", "Sprecher über das Bild an/aus", "Speaker by Picture on/off"},
        {"Sprecher über das Bild an", "Sprecher über das Bild an", "Speaker by Picture on"},
        {"Stimmen-Regie: Kostengrenze Stimmen", "Stimmen-Regie: Kostengrenze Stimmen",
         "Voice direction: Voice cost limit"},
        {"Unbekannt", "Unbekannt", "Unbekannt"},
        {"", "", ""},
    };
    return cases;
}

TEST(HistoryTitle, GermanTitlesStayAsTheyAre)
{
    for (const auto& c : titleCases()) EXPECT_EQ(historyTitleLocalised(c.title), c.german) << c.title;
}

TEST(HistoryTitle, EnglishTable)
{
    apptest::ScopedEnglish english;
    for (const auto& c : titleCases()) EXPECT_EQ(historyTitleLocalised(c.title), c.english) << c.title;
}

TEST(HistoryTitle, NoticesRewordTheirTitleFirst)
{
    EXPECT_EQ(historyHintLocalised("Glossar ‚Gnade‘ angelegt rückgängig gemacht"),
              "Glossar ‚Gnade‘ angelegt rückgängig gemacht");
    apptest::ScopedEnglish english;
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Glossar ‚Gnade‘ angelegt rückgängig gemacht", "Glossary ‘Gnade’ added undone"},
        {"Einstellungen: Port wiederholt", "Settings: Port redone"},
        {"Nichts zum Wiederholen", "Nothing to redo"},
        {"Einstellungen (4 Bereiche)", "Settings (4 areas)"},
        {" rückgängig gemacht", " undone"},
    };
    for (const auto& [notice, expected] : cases) EXPECT_EQ(historyHintLocalised(notice), expected) << notice;
}

TEST(HistoryTitle, NumbersFollowTheLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(numberText(0, 1, true), "+0,0");
    EXPECT_EQ(numberText(12345.678, 2, false), "12345,68");
    EXPECT_EQ(numberText(-3.26, 1, true), "-3,3");
    EXPECT_EQ(numberText(-0.04, 1, false), "0,0");
    EXPECT_EQ(numberText(2.6, 0, true), "+3");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(numberText(12345.678, 2, true), "+12345.68");
    QLocale::setDefault(saved);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
