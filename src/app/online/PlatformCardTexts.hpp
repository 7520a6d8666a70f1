#pragma once

// What the online-sending card shows, decided here so that the card only binds: which rows it
// has in which state, their texts and colours, the speaker chips and why the start button is
// off. Texts are German; the card looks them up in the interface language.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/base/LiveTexts.hpp"
#include "core/platform_client/PlatformView.hpp"

namespace kelvane::PlatformCardTexts {

// "Ruhig", "Normal", "Zügig"; nothing for another word.
std::optional<std::string> tempoName(const std::optional<std::string>& tempo);
std::string speakerBelow(const PlatformSpeaker& speaker);
std::optional<std::string> speakerHelp(const PlatformSpeaker& speaker);
std::string languageRow(const PlatformStatus::Language& language);

// One chip of the speaker row.
struct Entry {
    std::string id;
    std::string name;
    std::string below;
    std::optional<std::string> detail;
    std::optional<std::string> help;
    bool chosen = false;
    bool active = true;
    bool operator==(const Entry&) const = default;
};
std::vector<Entry> entries(const PlatformView& view);

// The time of day, short, in the user's locale.
using TimeOfDay = std::function<std::string(double secondsSeit1970)>;

struct Card {
    bool online = false;
    bool active = false;
    bool pathChangeable = true;

    PlatformPhase::Kind phaseKind = PlatformPhase::Kind::off;
    bool showPhase = false;
    std::string phaseText;
    std::string phaseSymbol;
    Tone phaseTone = Tone::primary;
    bool phaseBold = false;

    bool showWatchdog = false;
    std::string watchdogText;
    bool endWatchdog = false;

    bool showEndingSoon = false;
    std::string endingSoonText;
    std::vector<std::int64_t> extend;

    // While sending: the running scheduled broadcast.
    std::string planRow;
    // While not sending: the next scheduled broadcast.
    bool showEvent = false;
    std::string eventText;
    bool autostart = false;

    bool showLanguages = false;
    std::string languagesRow;
    // The line's parts, one per language ("Englisch: Stimme · 3 hören"), since a part holds the
    // line's separator itself.
    std::vector<std::string> languages;
    std::vector<std::string> hints;
    bool showSeats = false;
    std::string seatsText;
    std::string textOnlyRow;

    std::string gate = "auto";
    std::string tempoMode = "auto";
    std::string tempoReason = "normal";
    bool speedUp = false;

    std::vector<std::string> sentences;

    bool showLink = false;
    std::string linkText;
    std::string linkURL;

    std::string notice;

    bool startActive = true;
    std::string startReason;

    bool operator==(const Card&) const = default;
};

Card card(const PlatformView& view, bool sessionLive, bool signedOut, const TimeOfDay& timeOfDay);

// The address of the account's speaker-card editor: the account server's base and the path.
std::string speakerEditor(const std::string& basis);

} // namespace kelvane::PlatformCardTexts
