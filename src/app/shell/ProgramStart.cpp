#include "app/shell/ProgramStart.hpp"

#include <QTranslator>

#include "app/base/AppShell.hpp"
#include "core/edition/Edition.hpp"
#include "core/util/JSON.hpp"
#include "server/format/ServerJSON.hpp"

namespace kelvane {

namespace {

bool programStartSet(const EnvironmentLookup& env, const char* name)
{
    auto value = env(name);
    return value && !value->empty();
}

// Qt's platforms that draw without a window system; the first of a ";" list is the one
// Qt tries first, and only a platform that needs a display can fail for want of one.
bool programStartNeedsNoDisplay(const EnvironmentLookup& env)
{
    auto platform = env("QT_QPA_PLATFORM");
    if (!platform || platform->empty()) return false;
    const std::string first = platform->substr(0, platform->find_first_of(";:"));
    return first != "xcb" && !first.starts_with("wayland");
}

} // namespace

ProgramStart programStart(const std::vector<std::string>& arguments, const EnvironmentLookup& env)
{
    if (commandLineHas(arguments, "--help") || commandLineHas(arguments, "-h")) return ProgramStart::help;
    if (commandLineHas(arguments, "--version")) return ProgramStart::version;
    if (commandLineHas(arguments, "--headless")) return ProgramStart::headless;
    if (programStartSet(env, "WAYLAND_DISPLAY") || programStartSet(env, "DISPLAY") || programStartNeedsNoDisplay(env))
        return ProgramStart::desktop;
    return ProgramStart::noDisplay;
}

std::string programHelpText(const std::string& languageCode)
{
    static const char* const text = QT_TRANSLATE_NOOP(
        "Kelvane",
        "Aufruf: kelvane-live [--headless] [--data-dir ORDNER] [--demo] [--no-start] [--port N] [--page SEITE]\n"
        "\n"
        "Übersetzt den Gottesdienst live: hört die Predigt, erkennt Sätze und übersetzt sie für die Handys\n"
        "der Gemeinde, die Dolmetschkanäle und die Bühne. Ohne --headless öffnet sich das Fenster.\n"
        "\n"
        "  --headless         ohne Fenster (Server, Kommandozeile): jedes Ereignis als eine JSON-Zeile\n"
        "                     auf der Standardausgabe, Log-Meldungen der Bibliotheken auf stderr\n"
        "  --data-dir ORDNER  Einstellungen, Glossar, Modelle und HLS-Dateien in ORDNER\n"
        "  --demo             Vorführ-Motor: kein Netzwerkdienst, kein Audiogerät, kein Online-Dienst\n"
        "  --no-start         weder Server noch Sitzung starten\n"
        "  --port N           Port des Web-Servers statt des gespeicherten\n"
        "  --page SEITE       das Fenster öffnet diese Seite (etwa live, status, log)\n"
        "  --help, -h         diese Hilfe\n"
        "  --version          Name und Version\n"
        "\n"
        "Ohne Bildschirm (weder DISPLAY noch WAYLAND_DISPLAY) läuft das Programm nur mit --headless.\n");
    // No application object exists yet: the English file is asked directly.
    if (languageCode == "en") {
        QTranslator english;
        if (english.load(":/i18n/kelvane_en.qm"))
            if (const QString translated = english.translate("Kelvane", text); !translated.isEmpty())
                return translated.toStdString();
    }
    return text;
}

std::string programVersionText() { return Edition::name() + " " + appVersion(); }

std::string programNoDisplayLine()
{
    return "kelvane-live: kein Bildschirm für das Fenster (DISPLAY und WAYLAND_DISPLAY fehlen oder sind nicht "
           "erreichbar); ohne Fenster mit --headless starten";
}

} // namespace kelvane
