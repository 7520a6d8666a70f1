// Texts composed with a number or a name: in English they are worded by their pattern, parts
// that are interface texts themselves in turn; in German they stay exactly as they were built.

#include "app/base/UiText.hpp"

#include <gtest/gtest.h>

#include "app/shell/ShellTestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

struct ComposedCase {
    std::string german;
    std::string english;
};

const std::vector<ComposedCase>& composedCases()
{
    static const std::vector<ComposedCase> cases{
        // The plural follows the count, also where the German keeps one form.
        {"1 Handy neu geladen", "1 phone reloaded"},
        {"0 Handys neu geladen", "0 phones reloaded"},
        {"12 Handys neu geladen", "12 phones reloaded"},
        {"Online live · 1 Handys", "Online live · 1 phone"},
        {"Online live · 3 Handys", "Online live · 3 phones"},
        {"Mikrofon (1 Kanäle)", "Mikrofon (1 channel)"},
        {"2 Text · 3 Stimmen", "2 text · 3 voices"},
        {"4 Credits/min · 2 Sprachen", "4 credits/min · 2 languages"},
        // A count too large for the plural lookup is no count: the text stays.
        {"12345678901 Handys neu geladen", "12345678901 Handys neu geladen"},
        // Names and figures in the middle of a sentence, also in another order.
        {"Seit 12 s kein Signal am Eingang.", "No signal at the input for 12 s."},
        {"Stimmen: 2 von 5 vollständig", "Voices: 2 of 5 complete"},
        {"Claude erreicht die App über http://10.0.0.2:8080/mcp, sobald der Server läuft.",
         "Claude reaches the app at http://10.0.0.2:8080/mcp once the server runs."},
        // A name with the expression's and the placeholders' own characters stays as it is.
        {"Schlüssel für C++ (Beta) [x]* 100%", "Key for C++ (Beta) [x]* 100%"},
        {"Geplant: Gottesdienst %1 $2 \\1 · bis 11:30", "Scheduled: Gottesdienst %1 $2 \\1 · until 11:30"},
        // A part that is an interface text is looked up; a name is not.
        {"Am Computer reinhören: Englisch", "Listen in on this computer: English"},
        {"Schritt 2 von 6: Netzwerk, aktuell", "Step 2 of 6: Network, current"},
        {"Das gewählte Gerät ist nicht angeschlossen. Die Ausgabe bleibt still und startet von selbst, sobald das "
         "Gerät wieder da ist.",
         "The chosen device is not connected. The output stays silent and starts by itself as soon as the device is "
         "back."},
        {"Englisch: Stimme bereit", "Englisch: voice ready"},
        // The pattern with more fixed words wins; lists and lines are worded entry by entry.
        {"Verzögerung Stimme → Ausgang ≈ 0,12 s · ab fertiger Stimme 0,30 s",
         "Delay voice → output ≈ 0,12 s · from the finished voice 0,30 s"},
        {"Englisch (Anna, kostet, startet)", "English (Anna, paid, starting)"},
        {"Anna · Ruhig · Britisch", "Anna · Calm · British"},
        {"Sprechtempo: Ruhig · bei Rückstand schneller\nEnglisch mit britischem Akzent",
         "Speech tempo: Calm · faster when behind\nEnglish with a British accent"},
        {"Sprachmodell fehlt, dann die Sitzung neu starten.", "Sprachmodell fehlt, then restart the session."},
        // The engine's texts the pages show: the input, the voices, the output's state, the server.
        {"Gerät: Standard-Eingang · Kanal 1", "Device: Default input · channel 1"},
        {"NDI: keine Quelle gewählt · Kanal 2", "NDI: no source chosen · channel 2"},
        {"Demo-Mikrofon · Kanal 1", "Demo-Mikrofon · Channel 1"},
        {"KI-Stimme M4", "AI voice M4"},
        {"Systemstimme Anna", "System voice Anna"},
        {"Systemstimme", "System voice"},
        {"Aus", "Off"},
        {"Name im Netz", "Name on the network"},
        {"Zeitüberschreitung nach 3 s", "Timed out after 3 s"},
        {"Dort ist ein anderes Passwort eingetragen – in allen Apps neu eintragen",
         "A different password is entered there – enter it again in all apps"},
        {"Sprachmodell für de fehlt: ggml-base.bin in /srv/models ablegen",
         "Speech model for de missing: put ggml-base.bin into /srv/models"},
        {"Port 8080: Port belegt (läuft schon eine andere Instanz?)",
         "Port 8080: Port in use (is another instance running already?)"},
        {"Sprache pausiert: Lied", "Language paused: Song"},
        // The engine's voice names and the picture recognition's decision, in the window's words.
        {"lokal erzeugt · Standardstimme", "generated locally · Default voice"},
        {"lokal erzeugt · Jonas", "generated locally · Jonas"},
        {"English (Standardstimme, lokal erzeugt)", "English (Default voice, generated locally)"},
        {"vor 14 s", "14 s ago"},
        {"Stimme → Pfarrer Jonas", "Voice → Pfarrer Jonas"},
        {"Stimme → weiblich", "Voice → female"},
        {"In der Demo gibt es keine Aufnahme.", "The demo has no recording."},
        {"Ausgabe: aus", "Output: off"},
        // A language's translation line on the status page.
        {"übersetzt auf diesem Computer · ohne Netz: Modell laden",
         "translated on this computer · offline: download the model"},
        {"übersetzt von Claude · ohne Netz: nicht möglich", "translated by Claude · offline: not possible"},
        // A whole entry wins over every pattern; a text that fits none stays.
        {"Beenden", "Quit"},
        {"Ein Satz mit 3 Zahlen und 4 Namen", "Ein Satz mit 3 Zahlen und 4 Namen"},
        {"Gnade · Frieden", "Gnade · Frieden"},
        {"Rückstand", "Rückstand"},
        {"", ""},
    };
    return cases;
}

TEST(UiText, GermanComposedTextsStayAsBuilt)
{
    for (const auto& c : composedCases()) EXPECT_EQ(uiText(c.german).toStdString(), c.german) << c.german;
}

TEST(UiText, EnglishWordsComposedTextsByTheirPattern)
{
    {
        apptest::ScopedEnglish english;
        for (const auto& c : composedCases()) {
            EXPECT_EQ(uiText(c.german).toStdString(), c.english) << c.german;
            EXPECT_EQ(uiText(c.german.c_str()).toStdString(), c.english) << c.german;
        }
    }
    // Taking the translation away is a language change too.
    EXPECT_EQ(uiText("Online live · 3 Handys"), "Online live · 3 Handys");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
