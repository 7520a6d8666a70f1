#pragma once

// What the connections groups and the setup assistant show, decided from the connections
// model: the password rule and status line, an app row's lines and badge, a service row's
// state and controls, the assistant's steps, navigation, headings and summary. Pure functions,
// so the views bind to finished texts and the tests read the decisions as tables.

#include <optional>
#include <string>
#include <vector>

#include "app/connections/KelvaneVerbindungenModell.hpp"

namespace kelvane::VerbindungenTexte {

// 6 to 200 user-perceived characters once blanks at both ends are gone.
bool passwortPasst(const std::string& eingabe);
struct Status {
    std::string text;
    Farbton farbton = Farbton::secondary;
    // A symbol before the text; none for the plain words.
    std::string symbol;
    bool operator==(const Status&) const = default;
};
Status passwortStatus(const std::optional<std::string>& fehler, bool gespeichert, bool passwortProblem,
                      bool passwortGesetzt);
std::string passwortPlatzhalter(bool passwortGesetzt);
std::string passwortFuss(bool verbund);

struct AppZeile {
    std::string id;
    std::string name;
    std::optional<std::string> zusatz;
    std::string symbol;
    std::string farbe;
    // Device and address joined by " · ", " · von Hand" after a hand-entered one; empty: none.
    std::string adresszeile;
    // Only for an unreachable app or a wrong password.
    std::optional<std::string> detailzeile;
    std::string marke;
    Farbton markeFarbton = Farbton::grey;
    bool betont = false;
    std::string tooltip;
    KelvaneApp app = KelvaneApp::presenter;
    bool operator==(const AppZeile&) const = default;
};
AppZeile appZeile(const KelvaneVerbundeneApp& a);
std::string appsFuss(bool passwortGesetzt);

// At least 8 characters once trimmed.
bool schluesselPasst(const std::string& eingabe);
std::string trimmed(const std::string& text);
struct DienstZeile {
    std::string titel;
    // "marke" (badge), "laeuft" (progress).
    std::string zustandArt;
    std::string marke;
    Farbton markeFarbton = Farbton::grey;
    bool betont = false;
    std::string tooltip;
    bool testen = false;
    bool aendernKnopf = false;
    bool editor = false;
    std::string linkText;
    bool operator==(const DienstZeile&) const = default;
};
DienstZeile dienstZeile(const KelvaneDienst& d, bool aendern);

// The setup assistant.
enum class Schritt { willkommen, netzwerk, passwort, apps, eigenes, fertig };
std::string titel(Schritt s);
std::optional<Schritt> schrittAus(int raw);
// Every step, but "apps" only while sibling apps are shown.
std::vector<Schritt> sichtbareSchritte(bool appsGezeigt);
// The target of one step forward (+1) or back (-1); none outside the steps.
std::optional<Schritt> weiter(Schritt jetzt, int richtung, bool appsGezeigt);
// "Schritt 3 von 6: Passwort, aktuell".
std::string schrittZugang(Schritt s, bool aktuell);
struct Kopf {
    std::string titel;
    std::string text;
    bool operator==(const Kopf&) const = default;
};
Kopf kopf(Schritt s, const KelvaneVerbindungenModell& m, const std::string& eigenerTitel,
          const std::string& eigenerText);
struct Punkt {
    std::string titel;
    bool ok = false;
    std::string text;
    bool operator==(const Punkt&) const = default;
};
std::vector<Punkt> zusammenfassung(const KelvaneVerbindungenModell& m, const std::vector<Punkt>& vomGastgeber = {});
// "--einrichtung-schritt N" (1 to 6) gives step N − 1, else willkommen.
Schritt startSchritt(const std::vector<std::string>& argumente);

} // namespace kelvane::VerbindungenTexte
