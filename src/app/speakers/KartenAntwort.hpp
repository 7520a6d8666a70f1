#pragma once

// The speaker cards as the engine's card operations answer them (sprecherkarten() and the
// `daten` of sprecherWaehlen, sprecherSpeichern, sprecherLoeschen, sprecherFoto, klonLoeschen
// and stimmeKlonen). The pages only read these records: what they send back is built apart.
//
// Reading is strict and all or nothing: a required key that is missing, null or of the wrong
// type, or an optional one of the wrong type, anywhere in the document, gives no record at all,
// so a half-read card never reaches a page. Absent optional fields stay absent: a missing
// "hidden" is not false and a missing "appClones" is not an empty list.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/JSON.hpp"
#include "engine/window/SprecherEngine.hpp"

namespace kelvane {

// A voice clone this application made for a card.
struct KlonInfo {
    std::string voiceID;
    std::string name;
    std::string createdAt;
    std::optional<double> sampleSeconds;
    bool assigned = false;

    bool operator==(const KlonInfo&) const = default;
};

struct KarteInfo {
    std::string id;
    std::string name;
    // Empty when no voice is assigned.
    std::string elevenVoiceID;
    bool enrolled = false;
    std::optional<std::string> enrolledAt;
    std::optional<double> enrolledSeconds;
    std::optional<std::string> gender;
    std::optional<std::string> cloneConsentAt;
    std::optional<bool> cloneByApp;
    std::optional<std::vector<KlonInfo>> appClones;
    std::optional<std::int64_t> color;
    std::optional<bool> hidden;
    // Names the current photo and changes with it; a key for the loaded picture, no address.
    std::optional<std::string> photo;

    bool operator==(const KarteInfo&) const = default;
};

// The outcome of one clone attempt of stimmeKlonen.
struct KlonErgebnis {
    bool ok = false;
    std::optional<std::string> error;
    std::optional<std::string> voiceID;

    bool operator==(const KlonErgebnis&) const = default;
};

struct KartenAntwort {
    std::vector<KarteInfo> profiles;
    std::optional<KlonErgebnis> clone;
    std::optional<std::string> mode;
    std::optional<std::string> currentID;
    std::optional<std::string> currentName;
};

void to_json(JSON& j, const KlonInfo& v);
void from_json(const JSON& j, KlonInfo& v);
void to_json(JSON& j, const KarteInfo& v);
void from_json(const JSON& j, KarteInfo& v);
void to_json(JSON& j, const KlonErgebnis& v);
void from_json(const JSON& j, KlonErgebnis& v);
void to_json(JSON& j, const KartenAntwort& v);
void from_json(const JSON& j, KartenAntwort& v);

// The record of a reply's bytes; none when they are no readable cards document.
std::optional<KartenAntwort> kartenAntwortLesen(std::string_view daten);
std::optional<KartenAntwort> kartenAntwortLesen(const std::string& daten);
std::optional<KartenAntwort> kartenAntwortLesen(const std::optional<std::string>& daten);
// The cards of an operation's answer: none when it failed (its `fehler` is the caller's to
// show) or its data are absent or unreadable.
std::optional<KartenAntwort> kartenAntwortLesen(const AppAntwort& antwort);

} // namespace kelvane
