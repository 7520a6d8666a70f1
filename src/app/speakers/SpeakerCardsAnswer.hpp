#pragma once

// The speaker cards as the engine's card operations answer them (speakerCards() and the
// `data` of setSpeakerMode, speakerSave, speakerDelete, speakerPhoto, cloneDelete
// and voiceClone). The pages only read these records: what they send back is built apart.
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
#include "engine/window/SpeakerEngine.hpp"

namespace kelvane {

// A voice clone this application made for a card.
struct CloneInfo {
    std::string voiceID;
    std::string name;
    std::string createdAt;
    std::optional<double> sampleSeconds;
    bool assigned = false;

    bool operator==(const CloneInfo&) const = default;
};

struct SpeakerCardInfo {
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
    std::optional<std::vector<CloneInfo>> appClones;
    std::optional<std::int64_t> color;
    std::optional<bool> hidden;
    // Names the current photo and changes with it; a key for the loaded picture, no address.
    std::optional<std::string> photo;

    bool operator==(const SpeakerCardInfo&) const = default;
};

// The outcome of one clone attempt of voiceClone.
struct CloneResult {
    bool ok = false;
    std::optional<std::string> error;
    std::optional<std::string> voiceID;

    bool operator==(const CloneResult&) const = default;
};

struct SpeakerCardsAnswer {
    std::vector<SpeakerCardInfo> profiles;
    std::optional<CloneResult> clone;
    std::optional<std::string> mode;
    std::optional<std::string> currentID;
    std::optional<std::string> currentName;
};

void to_json(JSON& j, const CloneInfo& v);
void from_json(const JSON& j, CloneInfo& v);
void to_json(JSON& j, const SpeakerCardInfo& v);
void from_json(const JSON& j, SpeakerCardInfo& v);
void to_json(JSON& j, const CloneResult& v);
void from_json(const JSON& j, CloneResult& v);
void to_json(JSON& j, const SpeakerCardsAnswer& v);
void from_json(const JSON& j, SpeakerCardsAnswer& v);

// The record of a reply's bytes; none when they are no readable cards document.
std::optional<SpeakerCardsAnswer> readSpeakerCardsAnswer(std::string_view data);
std::optional<SpeakerCardsAnswer> readSpeakerCardsAnswer(const std::string& data);
std::optional<SpeakerCardsAnswer> readSpeakerCardsAnswer(const std::optional<std::string>& data);
// The cards of an operation's answer: none when it failed (its `fehler` is the caller's to
// show) or its data are absent or unreadable.
std::optional<SpeakerCardsAnswer> readSpeakerCardsAnswer(const AppAnswer& answer);

} // namespace kelvane
