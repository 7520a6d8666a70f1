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

namespace kelvane::PlattformKarteTexte {

// "Ruhig", "Normal", "Zügig"; nothing for another word.
std::optional<std::string> tempoName(const std::optional<std::string>& tempo);
std::string speakerBelow(const PlatformSpeaker& sprecher);
std::optional<std::string> speakerHelp(const PlatformSpeaker& sprecher);
std::string languageRow(const PlatformStatus::Language& sprache);

// One chip of the speaker row.
struct Entry {
    std::string id;
    std::string name;
    std::string unter;
    std::optional<std::string> detail;
    std::optional<std::string> hilfe;
    bool gewaehlt = false;
    bool aktiv = true;
    bool operator==(const Entry&) const = default;
};
std::vector<Entry> eintraege(const PlatformView& view);

// The time of day, short, in the user's locale.
using Uhrzeit = std::function<std::string(double secondsSeit1970)>;

struct Card {
    bool online = false;
    bool aktiv = false;
    bool wegAenderbar = true;

    PlatformPhase::Kind zustandArt = PlatformPhase::Kind::off;
    bool zustandZeigen = false;
    std::string zustandText;
    std::string zustandSymbol;
    Tone zustandTone = Tone::primary;
    bool zustandFett = false;

    bool waechterZeigen = false;
    std::string waechterText;
    bool waechterBeenden = false;

    bool endeBaldZeigen = false;
    std::string endeBaldText;
    std::vector<std::int64_t> verlaengern;

    // While sending: the running scheduled broadcast.
    std::string planZeile;
    // While not sending: the next scheduled broadcast.
    bool terminZeigen = false;
    std::string terminText;
    bool autostart = false;

    bool sprachenZeigen = false;
    std::string sprachenZeile;
    // The line's parts, one per language ("Englisch: Stimme · 3 hören"), since a part holds the
    // line's separator itself.
    std::vector<std::string> sprachen;
    std::vector<std::string> hinweise;
    bool plaetzeZeigen = false;
    std::string plaetzeText;
    std::string nurTextZeile;

    std::string tor = "auto";
    std::string tempoModus = "auto";
    std::string tempoGrund = "normal";
    bool beschleunigen = false;

    std::vector<std::string> saetze;

    bool linkZeigen = false;
    std::string linkText;
    std::string linkURL;

    std::string meldung;

    bool startAktiv = true;
    std::string startGrund;

    bool operator==(const Card&) const = default;
};

Card card(const PlatformView& view, bool sessionLive, bool signedOut, const Uhrzeit& timeOfDay);

// The address of the account's speaker-card editor: the account server's base and the path.
std::string speakerEditor(const std::string& basis);

} // namespace kelvane::PlattformKarteTexte
