/*
 * Maps app kinds and pairing states to the wording, symbols and colours of the connections pages,
 * and orders this computer's addresses for display. A state word from the hub passes through
 * ausZentrale() and a sibling's direct answer through ausAntwort(); both end in the same enum,
 * which text() and farbe() then render, while detail() explains a failure from the status and the
 * reason sent with it. Addresses run from OwnAddress through aktuell() into ordnen(). Nothing is
 * kept between calls, and translated texts follow whichever translator is installed at the moment
 * of the call.
 */
#include "app/connections/KelvaneVerbindung.hpp"

#include <QCoreApplication>
#include <algorithm>
#include <cctype>

#include "core/text/Text.hpp"
#include "engine/online/OwnAddress.hpp"

namespace kelvane {

namespace {

// Looks the text up in the "Kelvane" context; Qt hands back the source text itself when no
// translation is found, so the German literals double as the fallback.
std::string verbindungText(const char* text) { return QCoreApplication::translate("Kelvane", text).toStdString(); }

std::string verbindungKlein(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // the bytes of an umlaut become where char is signed. The work is bytewise, enough for the
    // ASCII words detail() searches for.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

std::string_view KelvaneAppInfo::rawValue(KelvaneApp app)
{
    switch (app) {
    case KelvaneApp::translation: return "translation";
    case KelvaneApp::presenter: return "presenter";
    case KelvaneApp::show: return "show";
    case KelvaneApp::bridge: return "bridge";
    }
    // Reached only by a value outside the enum; the cases above return for the four named ones.
    return "translation";
}

std::optional<KelvaneApp> KelvaneAppInfo::fromRawValue(std::string_view raw)
{
    for (auto app : allCases)
        if (rawValue(app) == raw) return app;
    return std::nullopt;
}

std::string KelvaneAppInfo::name(KelvaneApp app)
{
    switch (app) {
    case KelvaneApp::translation: return verbindungText("Übersetzung");
    case KelvaneApp::presenter: return "Presenter";
    case KelvaneApp::show: return "Show";
    case KelvaneApp::bridge: return "Bridge";
    }
    return "";
}

std::string KelvaneAppInfo::langName(KelvaneApp app)
{
    switch (app) {
    case KelvaneApp::translation: return "Kelvane Live Translation";
    case KelvaneApp::presenter: return "Kelvane Presenter";
    case KelvaneApp::show: return "Kelvane Show";
    case KelvaneApp::bridge: return "Kelvane Bridge";
    }
    return "";
}

std::string KelvaneAppInfo::symbol(KelvaneApp app)
{
    switch (app) {
    case KelvaneApp::translation: return "globe";
    case KelvaneApp::presenter: return "rectangle.on.rectangle";
    case KelvaneApp::show: return "light.beacon.max.fill";
    case KelvaneApp::bridge: return "metronome.fill";
    }
    return "globe";
}

std::string KelvaneAppInfo::farbe(KelvaneApp app)
{
    // The system's blue, indigo, purple and teal.
    switch (app) {
    case KelvaneApp::translation: return "#007aff";
    case KelvaneApp::presenter: return "#5856d6";
    case KelvaneApp::show: return "#af52de";
    case KelvaneApp::bridge: return "#30b0c7";
    }
    return "#007aff";
}

std::optional<std::string> KelvaneAppInfo::zusatz(KelvaneApp app)
{
    // Only the translation app carries an addition to its name; for the others the empty optional
    // says there is none, which differs from an empty text.
    if (app == KelvaneApp::translation) return verbindungText("KI-Brain");
    return std::nullopt;
}

std::string KelvaneAppInfo::rolle(KelvaneApp app)
{
    switch (app) {
    case KelvaneApp::translation:
        return verbindungText("Das KI-Brain: übersetzt die Predigt live, über sie laufen Übersetzung und KI-Stimmen.");
    case KelvaneApp::presenter: return verbindungText("Folien, Bauchbinden und Liedtexte für Beamer und Livestream.");
    case KelvaneApp::show: return verbindungText("Licht und Bühnenbild passend zum Ablauf.");
    case KelvaneApp::bridge: return verbindungText("Holt Setlist, Lieder und Position aus MultiTracks Playback.");
    }
    return "";
}

std::string Verbindungszustand::text(KelvaneVerbindungsZustand z)
{
    using Z = KelvaneVerbindungsZustand;
    switch (z) {
    case Z::verbunden: return verbindungText("verbunden");
    case Z::passwortFalsch: return verbindungText("Passwort stimmt nicht");
    case Z::nichtErreichbar: return verbindungText("nicht erreichbar");
    case Z::wirdGeprueft: return verbindungText("wird geprüft …");
    case Z::nichtGefunden: return verbindungText("nicht gefunden");
    }
    return "";
}

Farbton Verbindungszustand::farbe(KelvaneVerbindungsZustand z)
{
    using Z = KelvaneVerbindungsZustand;
    switch (z) {
    case Z::verbunden: return Farbton::green;
    case Z::passwortFalsch: return Farbton::red;
    case Z::nichtErreichbar: return Farbton::orange;
    // Both states are grey: neither a check still running nor an app not found is coloured as a
    // failure.
    case Z::wirdGeprueft:
    case Z::nichtGefunden: return Farbton::grey;
    }
    return Farbton::grey;
}

KelvaneVerbindungsZustand Verbindungszustand::ausZentrale(std::string_view wort)
{
    using Z = KelvaneVerbindungsZustand;
    if (wort == "gekoppelt" || wort == "verbunden") return Z::verbunden;
    if (wort == "passwort_falsch") return Z::passwortFalsch;
    if (wort == "nicht_erreichbar") return Z::nichtErreichbar;
    if (wort == "weg") return Z::nichtGefunden;
    // A word not listed above, the empty one included, counts as still being checked, so a new
    // word from the hub never shows up as an error or as connected.
    return Z::wirdGeprueft;
}

KelvaneVerbindungsZustand Verbindungszustand::ausAntwort(std::optional<int> status, std::optional<bool> beweisGueltig)
{
    using Z = KelvaneVerbindungsZustand;
    if (!status) return Z::nichtErreichbar;
    // Comparing the optional with false matches only an explicit false. So 200 with false gives
    // passwortFalsch, while 200 with true or with no verdict gives verbunden.
    if (*status >= 200 && *status <= 299) return beweisGueltig == false ? Z::passwortFalsch : Z::verbunden;
    if (*status == 401 || *status == 403) return Z::passwortFalsch;
    return Z::nichtErreichbar;
}

std::optional<std::string> Verbindungszustand::detail(std::optional<int> status,
                                                      const std::optional<std::string>& grund)
{
    if (!status) return grund;
    if (*status == 401 || *status == 403) {
        // A missing reason becomes an empty text, which matches neither search below and ends at
        // the general password sentence.
        const auto klein = verbindungKlein(grund.value_or(""));
        // The clock is tested first, so a reason that mentions both time and password is explained
        // as a clock difference. For example, 401 with "Zeitstempel zu alt" becomes "zeitstempel
        // zu alt" and matches here.
        if (klein.find("uhr") != std::string::npos || klein.find("zeitstempel") != std::string::npos)
            return verbindungText("Uhrzeit der Computer weicht ab (mehr als 1 Minute)");
        if (klein.find("kein") != std::string::npos && klein.find("passwort") != std::string::npos)
            return verbindungText("Dort ist noch kein Passwort eingetragen");
        return verbindungText("Dort ist ein anderes Passwort eingetragen – in allen Apps neu eintragen");
    }
    if (*status == 404) return verbindungText("Ältere Version ohne Kopplung – bitte aktualisieren");
    return grund;
}

bool kelvaneTextVor(std::string_view a, std::string_view b)
{
    // UTF-8's byte order is the order of the scalar values it encodes.
    if (text::isNFC(a) && text::isNFC(b)) return a < b;
    // Composing builds new strings, so it is left to pairs in which at least one side is not yet
    // in NFC. An "e" followed by a combining acute then compares equal to the single "é".
    return text::nfc(a) < text::nfc(b);
}

std::vector<KelvaneNetzAdresse> KelvaneNetzAdresse::aktuell()
{
    const auto own = OwnAddress::current();
    std::vector<KelvaneNetzAdresse> out;
    // The interface serves as the display name too; netzStand() in the model uses the label
    // instead.
    for (const auto& a : own) out.push_back({a.interface, a.interface, a.ip});
    // OwnAddress puts the default route's interface first, which is what en0 is on a Mac.
    const std::string vorrang = own.empty() ? std::string() : own.front().interface;
    return ordnen(std::move(out), vorrang);
}

std::vector<KelvaneNetzAdresse> KelvaneNetzAdresse::ordnen(std::vector<KelvaneNetzAdresse> adressen,
                                                           std::string_view vorrang)
{
    // For en1, en0, awdl0 with en0 leading, the result is en0, awdl0, en1. The sort has to be
    // stable because two addresses of one interface compare equal and would otherwise be free to
    // swap.
    std::stable_sort(adressen.begin(), adressen.end(), [vorrang](const auto& a, const auto& b) {
        const bool aVor = a.schnittstelle == vorrang;
        const bool bVor = b.schnittstelle == vorrang;
        if (aVor != bVor) return aVor;
        // Two addresses of the leading interface are equal; answering true here would break the
        // strict ordering the sort relies on.
        if (aVor) return false;
        return kelvaneTextVor(a.schnittstelle, b.schnittstelle);
    });
    return adressen;
}

KelvaneNetzStand KelvaneNetzStand::einfach(std::vector<KelvaneNetzAdresse> adressen)
{
    if (adressen.empty()) return {{}, Bewertung::fehler, verbindungText("Kein Netzwerk – Kabel oder WLAN prüfen.")};
    return {std::move(adressen), Bewertung::ok,
            verbindungText("Alle Kelvane-Apps müssen im selben Netz sein (Produktionsnetz, nicht Gäste-WLAN).")};
}

} // namespace kelvane
