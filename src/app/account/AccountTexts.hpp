#pragma once

// What the account page, the login view and the sender-conflict bar show of the account's
// state, decided here so that the views only bind: the status line, the voice rows with their
// pickers, the glossary counts, the login controls and the bar's title. Texts are German; the
// views look them up in the interface language.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/base/LiveTexts.hpp"
#include "core/platform_client/AccountState.hpp"

namespace kelvane::AccountTexts {

struct StatusRow {
    std::string text;
    Tone tone = Tone::secondary;
    bool operator==(const StatusRow&) const = default;
};
// Signed in but the platform out of reach is no green state: the access holds, the account does not answer.
StatusRow statusRow(AccountPhase zustand, bool reachable = true);
// The engine answered and has no account (the demonstration): nothing to check or to open.
StatusRow statusWithoutAccount();

// The voice row's picker: the key of the current choice, read from the row each time.
std::string choiceKey(const AccountVoice& stimme);
// The options that can be picked: those with a choice to send back, in their order.
std::vector<AccountVoice::Option> auswahlen(const AccountVoice& stimme);
bool cloneVoice(const AccountVoice& stimme);
// A voice only the server makes (Azure, the "fließend" voices).
bool onlyServer(const AccountVoice& stimme);

struct VoiceEntry {
    std::string label;
    std::string tag;
    bool operator==(const VoiceEntry&) const = default;
};

struct VoiceRow {
    std::string sprache;
    std::string name;
    bool klon = false;
    bool nurOnline = false;
    // More than one choice: a picker; otherwise the plain `anzeige`.
    bool picker = false;
    std::vector<VoiceEntry> eintraege;
    int gewaehlt = -1;
    std::string anzeige;
    bool operator==(const VoiceRow&) const = default;
};
VoiceRow voiceRow(const AccountVoice& stimme);

// "–" when the count is unknown.
std::string glossarAnzahl(const std::optional<std::int64_t>& anzahl);
bool standardZeigen(const std::optional<std::int64_t>& standardCount);

// The login view replaces the window's content while the account is signed out and no local
// service runs; while the first check runs the content stays.
bool signInShow(const std::optional<AccountState>& stand, bool sessionLive);

struct SignIn {
    // The Mac waits for the browser.
    bool wartet = false;
    bool knopfAktiv = true;
    std::string meldung;
    bool operator==(const SignIn&) const = default;
};
SignIn signIn(const AccountState& stand);

struct Notice {
    bool zeigen = false;
    std::string titel;
    std::string text;
    bool operator==(const Notice&) const = default;
};
Notice hinweis(const std::optional<SenderNotice>& meldung);

// The side and corner lengths of the product logo of edge `groesse`: the background square's
// radius and the three bars (x, y, width, height), all in points.
struct LogoBar {
    double x = 0;
    double y = 0;
    double breite = 0;
    double hoehe = 0;
    bool operator==(const LogoBar&) const = default;
};
double logoRadius(double groesse);
std::vector<LogoBar> logoBar(double groesse);

} // namespace kelvane::AccountTexts
