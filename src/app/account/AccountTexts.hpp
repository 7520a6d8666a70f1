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
StatusRow statusRow(AccountPhase phase, bool reachable = true);
// The engine answered and has no account (the demonstration): nothing to check or to open.
StatusRow statusWithoutAccount();

// The voice row's picker: the key of the current choice, read from the row each time.
std::string choiceKey(const AccountVoice& voice);
// The options that can be picked: those with a choice to send back, in their order.
std::vector<AccountVoice::Option> voiceOptions(const AccountVoice& voice);
bool cloneVoice(const AccountVoice& voice);
// A voice only the server makes (Azure, the "fließend" voices).
bool onlyServer(const AccountVoice& voice);

struct VoiceEntry {
    std::string label;
    std::string tag;
    bool operator==(const VoiceEntry&) const = default;
};

struct VoiceRow {
    std::string language;
    std::string name;
    bool clone = false;
    bool onlineOnly = false;
    // More than one choice: a picker; otherwise the plain `display`.
    bool picker = false;
    std::vector<VoiceEntry> entries;
    int chosen = -1;
    std::string display;
    bool operator==(const VoiceRow&) const = default;
};
VoiceRow voiceRow(const AccountVoice& voice);

// "–" when the count is unknown.
std::string glossaryCountText(const std::optional<std::int64_t>& count);
bool showStandard(const std::optional<std::int64_t>& standardCount);

// The login view replaces the window's content while the account is signed out and no local
// service runs; while the first check runs the content stays.
bool signInShow(const std::optional<AccountState>& state, bool sessionLive);

struct SignIn {
    // The Mac waits for the browser.
    bool waiting = false;
    bool buttonActive = true;
    std::string notice;
    bool operator==(const SignIn&) const = default;
};
SignIn signIn(const AccountState& state);

struct Notice {
    bool show = false;
    std::string title;
    std::string text;
    bool operator==(const Notice&) const = default;
};
Notice notice(const std::optional<SenderNotice>& senderNotice);

// The side and corner lengths of the product logo of edge `size`: the background square's
// radius and the three bars (x, y, width, height), all in points.
struct LogoBar {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const LogoBar&) const = default;
};
double logoRadius(double size);
std::vector<LogoBar> logoBar(double size);

} // namespace kelvane::AccountTexts
