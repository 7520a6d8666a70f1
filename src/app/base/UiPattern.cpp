/*
 * Holds the table of German keys for interface texts that are composed with a name, a figure or a
 * count, and hands it out as a span. UiText.cpp turns each entry into an anchored regular
 * expression on first use and keeps the result, so the table is fixed for the whole run. A text
 * without a translation of its own is matched there, its parts are cut out, and the English of the
 * matching key is filled with them. A key therefore has to equal, character for character, both
 * the wording its page builds and the key in the translation file.
 */
#include "app/base/UiPattern.hpp"

#include <QtGlobal>

namespace kelvane {

namespace {

// The lookUp bit of one placeholder: uiPart(1) is 1, uiPart(2) is 2, and both joined with | give
// 3. uiPatternText tests the same bit, 1u << (seat - 1), so the two must change together. The seat
// runs from 1 to 9; %n has no bit, since it is read as a number before the mask is looked at. In
// "Port %1: %2" the mask is 2: the port stays as it is and the reason behind it is looked up as a
// text of its own. Without the bit such a part would stay German inside an English sentence.
constexpr std::uint16_t uiPart(int seat) { return static_cast<std::uint16_t>(1u << (seat - 1)); }

// Which pattern a text matches does not depend on this order: the one with more fixed words
// wins (UiText.cpp).
constexpr UiPattern uiPatternTable[] = {
    // The status page (StatusTexts.cpp, StatusPageModel.cpp).
    {QT_TRANSLATE_NOOP("Kelvane", "Server läuft auf %1")},
    {QT_TRANSLATE_NOOP(
        "Kelvane",
        "Die Domain zeigt in diesem Netz nicht auf diesen Computer – hier gilt die IP. Der QR-Code bleibt bei %1.")},
    {QT_TRANSLATE_N_NOOP("Kelvane", "%n Handys neu geladen")},
    {QT_TRANSLATE_NOOP("Kelvane", "geprüft %1")},
    {QT_TRANSLATE_NOOP("Kelvane", "Keine Leser – Text stoppt in %1")},
    {QT_TRANSLATE_NOOP("Kelvane", "kostet · %1"), uiPart(1)},
    {QT_TRANSLATE_NOOP("Kelvane", "lokal erzeugt · %1"), uiPart(1)},
    {QT_TRANSLATE_NOOP("Kelvane", "Keine Hörer – Stimme stoppt in %1")},
    {QT_TRANSLATE_NOOP("Kelvane", "Rückstand %1")},
    {QT_TRANSLATE_NOOP("Kelvane", "Am Computer reinhören: %1"), uiPart(1)},
    {QT_TRANSLATE_NOOP("Kelvane", "%1 Text · 1 Stimme")},
    {QT_TRANSLATE_N_NOOP("Kelvane", "%1 Text · %n Stimmen")},
    {QT_TRANSLATE_NOOP("Kelvane", "%1 (%2, kostet)"), uiPart(1) | uiPart(2)},
    {QT_TRANSLATE_NOOP("Kelvane", "%1 (%2, lokal erzeugt)"), uiPart(1) | uiPart(2)},
    {QT_TRANSLATE_NOOP("Kelvane", "%1 (%2, kostet, startet)"), uiPart(1) | uiPart(2)},
    {QT_TRANSLATE_NOOP("Kelvane", "%1 (%2, lokal erzeugt, startet)"), uiPart(1) | uiPart(2)},
    {QT_TRANSLATE_NOOP("Kelvane", "Stimmen gerade: %1"), uiPart(1)},
    {QT_TRANSLATE_NOOP("Kelvane", "%1 weitere ohne Ton (nur Text) · %2")},
    {QT_TRANSLATE_NOOP("Kelvane", "%1 Credits übrig")},
    {QT_TRANSLATE_NOOP("Kelvane", "reicht ≈ %1 bei jetzigem Verbrauch"), uiPart(1)},
    {QT_TRANSLATE_NOOP("Kelvane", "reicht ≈ %1 je Sprache"), uiPart(1)},
    {QT_TRANSLATE_NOOP("Kelvane", "%1 Credits/min · 1 Sprache")},
    {QT_TRANSLATE_N_NOOP("Kelvane", "%1 Credits/min · %n Sprachen")},
    {QT_TRANSLATE_NOOP("Kelvane", "Seit %1 s kein Signal")},
    {QT_TRANSLATE_NOOP("Kelvane", "fehlt: %1")},
    {QT_TRANSLATE_N_NOOP("Kelvane", "online · %n Verbindungen zu Cloudflare")},
    {QT_TRANSLATE_NOOP("Kelvane", "Auch über 5G: %1 · von außen nur Text und Stimme, Admin bleibt im WLAN")},
    {QT_TRANSLATE_NOOP("Kelvane", "%1, dann die Sitzung neu starten."), uiPart(1)},
    {QT_TRANSLATE_NOOP("Kelvane", "Stimmen: %1 von %2 vollständig")},
    {QT_TRANSLATE_NOOP("Kelvane", "· fehlt: %1")},
    {QT_TRANSLATE_NOOP("Kelvane", "Ältere Spracherkennung (%1)")},
    {QT_TRANSLATE_NOOP("Kelvane", "übersetzt von %1"), uiPart(1)},

    // The speaker by picture (DetectionTexts.cpp): the engine's decision and its age.
    {QT_TRANSLATE_NOOP("Kelvane", "vor %1 s")},
    {QT_TRANSLATE_NOOP("Kelvane", "vor %1 min")},
    {QT_TRANSLATE_NOOP("Kelvane", "vor %1 h")},
    {QT_TRANSLATE_NOOP("Kelvane", "Stimme → %1")},

    // The live page (LiveTexts.cpp).
    {QT_TRANSLATE_NOOP("Kelvane", "Es wird nichts erkannt: %1"), uiPart(1)},

    // A list the texts above do not cover: each entry is worded on its own.
    {QT_TRANSLATE_NOOP("Kelvane", "%1 · %2"), uiPart(1) | uiPart(2)},

    // The online card (PlatformCardTexts.cpp).
    {QT_TRANSLATE_NOOP("Kelvane", "Sprechtempo: %1"), uiPart(1)},
    {QT_TRANSLATE_NOOP("Kelvane", "Sprechtempo: %1 · bei Rückstand schneller"), uiPart(1)},
    {QT_TRANSLATE_NOOP("Kelvane", "%1: Text")},
    {QT_TRANSLATE_NOOP("Kelvane", "%1: Stimme · %2 hören")},
    {QT_TRANSLATE_NOOP("Kelvane", "%1: Stimme bereit")},
    {QT_TRANSLATE_NOOP("Kelvane", "%1: Stimme angehalten")},
    {QT_TRANSLATE_NOOP("Kelvane", "%1: nur Text")},
    {QT_TRANSLATE_NOOP("Kelvane", "%1: Stimme gestört")},
    {QT_TRANSLATE_NOOP("Kelvane", "%1: Stimme aus")},
    {QT_TRANSLATE_N_NOOP("Kelvane", "Online live · %n Handys")},
    {QT_TRANSLATE_NOOP("Kelvane", "Verbindung weg seit %1 s – verbindet neu …")},
    {QT_TRANSLATE_NOOP("Kelvane", "Die geplante Sendung endet um %1.")},
    {QT_TRANSLATE_NOOP("Kelvane", "Geplant: %1")},
    {QT_TRANSLATE_NOOP("Kelvane", "Geplant: %1 · bis %2")},
    {QT_TRANSLATE_NOOP("Kelvane", "Nächste Sendung: %1 · %2–%3")},
    {QT_TRANSLATE_NOOP("Kelvane", "Stimmen-Plätze belegt – Ton nur in: %1, sonst Text.")},
    {QT_TRANSLATE_N_NOOP("Kelvane", "%n Zuhörer hören gerade nur Text.")},

    // The live page (LiveTexts.cpp).
    {QT_TRANSLATE_NOOP("Kelvane", "Live – seit %1 s kein Signal")},

    // The input page (InputTexts.cpp).
    {QT_TRANSLATE_N_NOOP("Kelvane", "%1 (%n Kanäle)")},
    {QT_TRANSLATE_NOOP("Kelvane", "Kanal %1")},
    {QT_TRANSLATE_NOOP("Kelvane", "Seit %1 s kein Signal am Eingang.")},
    {QT_TRANSLATE_NOOP(
         "Kelvane", "%1 hört dieser Computer erst mit einem Whisper-Modell: unten unter „Sprachmodell“ herunterladen."),
     uiPart(1)},
    {QT_TRANSLATE_NOOP("Kelvane", "Sprachmodell %1 wird geladen: %2 %")},
    {QT_TRANSLATE_NOOP("Kelvane", "Sprachmodell %1 wird geladen: %2 % von %3 MB")},
    {QT_TRANSLATE_NOOP("Kelvane", "Sprachmodell %1 installiert, gilt ab dem nächsten Start des Zuhörens")},
    {QT_TRANSLATE_NOOP("Kelvane", "Download von Sprachmodell %1 abgebrochen bei %2 %; „Fortsetzen“ lädt den Rest")},
    {QT_TRANSLATE_NOOP("Kelvane", "Download von Sprachmodell %1 wurde unterbrochen; „Fortsetzen“ lädt den Rest")},
    {QT_TRANSLATE_NOOP("Kelvane", "noch etwa %1 s")},
    {QT_TRANSLATE_NOOP("Kelvane", "noch etwa %1 min")},
    {QT_TRANSLATE_NOOP("Kelvane", "Ausgabe: %1 · ca. %2 s verzögert")},
    {QT_TRANSLATE_NOOP("Kelvane",
                       "Gerade läuft die Stimme %1 (Status › Stimmen live). Einschalten wechselt auf den Eingang."),
     uiPart(1)},

    // The interface output (InterfaceRouting.cpp, InterfaceOutputModel.cpp).
    {QT_TRANSLATE_NOOP("Kelvane", "Ausgabe: %1"), uiPart(1)},
    {QT_TRANSLATE_NOOP("Kelvane", "%1 (nicht angeschlossen)"), uiPart(1)},
    {QT_TRANSLATE_NOOP("Kelvane", "%1 ist nicht angeschlossen. Die Ausgabe bleibt still und startet von selbst, sobald "
                                  "das Gerät wieder da ist."),
     uiPart(1)},
    {QT_TRANSLATE_NOOP("Kelvane", "%1 (ohne Stimme)"), uiPart(1)},
    {QT_TRANSLATE_NOOP("Kelvane", "Verzögerung Stimme → Ausgang ≈ %1 s")},
    {QT_TRANSLATE_NOOP("Kelvane", "Verzögerung Stimme → Ausgang ≈ %1 s · ab fertiger Stimme %2 s")},
    {QT_TRANSLATE_NOOP("Kelvane", "%1 läuft gerade nicht. Wird sie hinzugefügt, startet eine eigene Stimme und "
                                  "verbraucht Stimm-Minuten, solange die Ausgabe an ist und eine Sitzung läuft."),
     uiPart(1)},
    {QT_TRANSLATE_NOOP("Kelvane", "Die Standardausgabe des Computers (%1) ist ein Lautsprecher im Raum.")},
    {QT_TRANSLATE_NOOP("Kelvane",
                       "Das gewählte Gerät fehlt. Die Ausgabe geht dann auf die Standardausgabe des Computers (%1).")},
    {QT_TRANSLATE_N_NOOP("Kelvane", "%n Ausgänge")},

    // The connections page (ConnectionsTexts.cpp, ConnectionsPageModel.cpp, KelvaneConnectionsModel.cpp).
    {QT_TRANSLATE_NOOP("Kelvane", "%1 · von Hand")},
    {QT_TRANSLATE_NOOP("Kelvane", "Schlüssel holen: %1")},
    {QT_TRANSLATE_NOOP("Kelvane", "Schritt %1 von 6: %2"), uiPart(2)},
    {QT_TRANSLATE_NOOP("Kelvane", "Schritt %1 von 6: %2, aktuell"), uiPart(2)},
    {QT_TRANSLATE_NOOP("Kelvane", "Claude erreicht die App über %1, sobald der Server läuft.")},
    {QT_TRANSLATE_NOOP("Kelvane", "Im Netz über %1. Die anderen Apps müssen im selben Netz sein.")},
    {QT_TRANSLATE_NOOP("Kelvane", "Schlüssel für %1")},

    // Texts the engine composes and the pages show: the input, the voices, the interface
    // output's state, the server's start and the speech model.
    {QT_TRANSLATE_NOOP("Kelvane", "Gerät: %1 · Kanal %2"), uiPart(1)},
    {QT_TRANSLATE_NOOP("Kelvane", "NDI: %1 · Kanal %2"), uiPart(1)},
    {QT_TRANSLATE_NOOP("Kelvane", "KI-Stimme %1")},
    {QT_TRANSLATE_NOOP("Kelvane", "Systemstimme %1")},
    {QT_TRANSLATE_NOOP("Kelvane", "Zeitüberschreitung nach %1 s")},
    {QT_TRANSLATE_NOOP("Kelvane", "Sprachmodell für %1 fehlt: ggml-%2.bin in %3 ablegen")},
    {QT_TRANSLATE_NOOP("Kelvane",
                       "Kein Sprachmodell für %1: auf der Seite „Eingang“ unter „Sprachmodell“ herunterladen")},
    {QT_TRANSLATE_NOOP("Kelvane", "Port %1: %2"), uiPart(2)},
    {QT_TRANSLATE_NOOP("Kelvane", "Gerät fehlt: %1")},
    {QT_TRANSLATE_NOOP("Kelvane", "Gerät nicht startbar: %1")},
    {QT_TRANSLATE_NOOP("Kelvane", "Sprache pausiert: %1"), uiPart(1)},
    // The no-translation hint's lines (StatusTexts::translationHint), a language's codes first.
    {QT_TRANSLATE_NOOP("Kelvane", "%1: auf diesem Computer zurückgehalten, das Modell ist unsicher. Es übersetzt "
                                  "wieder, sobald es sicher ist.")},
    {QT_TRANSLATE_NOOP("Kelvane", "%1: kein Modell auf diesem Computer schreibt diese Sprache. Übersetzt nur mit "
                                  "Claude-Schlüssel und Netz.")},
    {QT_TRANSLATE_NOOP("Kelvane", "%1: kein Übersetzer eingestellt. Den Claude-Schlüssel in den Einstellungen "
                                  "eintragen.")},
    {QT_TRANSLATE_NOOP("Kelvane", "%1: Claude nicht erreichbar. Den Claude-Schlüssel in den Einstellungen und die "
                                  "Netzverbindung prüfen.")},
};

} // namespace

// The span points into a constant array of string literals, both of which live as long as the
// program, so the rules in UiText.cpp can keep the germanText pointers without copying. Its length
// follows the table, and a new entry needs no count elsewhere. How entries compete, by example:
// "Gerät: Mikro · Kanal 2" fits "%1 · %2" with 3 fixed characters and "Gerät: %1 · Kanal %2" with
// 16, so the longer one is tried first and wins. A new pattern with few fixed characters can catch
// texts that no more specific pattern claims.
std::span<const UiPattern> uiPatternList() { return uiPatternTable; }

} // namespace kelvane
