#pragma once

// What the account page, the login view and the sender-conflict bar show of the account's
// state, decided here so that the views only bind: the status line, the voice rows with their
// pickers, the glossary counts, the login controls and the bar's title. Texts are German; the
// views look them up in the interface language.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/status/LiveTexte.hpp"
#include "core/platform_client/KontoStand.hpp"

namespace kelvane::KontoTexte {

struct StatusZeile {
    std::string text;
    Farbton farbton = Farbton::secondary;
    bool operator==(const StatusZeile&) const = default;
};
// Signed in but the platform out of reach is no green state: the access holds, the account does not answer.
StatusZeile statusZeile(KontoZustand zustand, bool erreichbar = true);
// The engine answered and has no account (the demonstration): nothing to check or to open.
StatusZeile statusOhneKonto();

// The voice row's picker: the key of the current choice, read from the row each time.
std::string auswahlSchluessel(const KontoStimme& stimme);
// The options that can be picked: those with a choice to send back, in their order.
std::vector<KontoStimme::Option> auswahlen(const KontoStimme& stimme);
bool klonStimme(const KontoStimme& stimme);
// A voice only the server makes (Azure, the "fließend" voices).
bool nurServer(const KontoStimme& stimme);

struct StimmEintrag {
    std::string label;
    std::string tag;
    bool operator==(const StimmEintrag&) const = default;
};

struct StimmZeile {
    std::string sprache;
    std::string name;
    bool klon = false;
    bool nurOnline = false;
    // More than one choice: a picker; otherwise the plain `anzeige`.
    bool picker = false;
    std::vector<StimmEintrag> eintraege;
    int gewaehlt = -1;
    std::string anzeige;
    bool operator==(const StimmZeile&) const = default;
};
StimmZeile stimmZeile(const KontoStimme& stimme);

// "–" when the count is unknown.
std::string glossarAnzahl(const std::optional<std::int64_t>& anzahl);
bool standardZeigen(const std::optional<std::int64_t>& standardAnzahl);

// The login view replaces the window's content while the account is signed out and no local
// service runs; while the first check runs the content stays.
bool anmeldenZeigen(const std::optional<KontoStand>& stand, bool sessionLive);

struct Anmeldung {
    // The Mac waits for the browser.
    bool wartet = false;
    bool knopfAktiv = true;
    std::string meldung;
    bool operator==(const Anmeldung&) const = default;
};
Anmeldung anmeldung(const KontoStand& stand);

struct Hinweis {
    bool zeigen = false;
    std::string titel;
    std::string text;
    bool operator==(const Hinweis&) const = default;
};
Hinweis hinweis(const std::optional<SenderMeldung>& meldung);

// The side and corner lengths of the product logo of edge `groesse`: the background square's
// radius and the three bars (x, y, width, height), all in points.
struct LogoBalken {
    double x = 0;
    double y = 0;
    double breite = 0;
    double hoehe = 0;
    bool operator==(const LogoBalken&) const = default;
};
double logoRadius(double groesse);
std::vector<LogoBalken> logoBalken(double groesse);

} // namespace kelvane::KontoTexte
