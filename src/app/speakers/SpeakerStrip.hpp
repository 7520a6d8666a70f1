#pragma once

// The "Wer spricht?" bar and the cards page's rules, as plain functions of the cards the engine
// reported: the tiles with their texts and states, a card's colour and voice text, the header's
// addition, the notice after a switch, the editor's voice list and the requests a save or a
// show/hide sends. SpeakerCardsPageModel applies them; the tests read them without a view.

#include <QString>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/speakers/SpeakerCardsAnswer.hpp"
#include "app/speakers/SpeakerDraft.hpp"

namespace kelvane {

// One tile of the bar. `mode` is what a click chooses: "auto", "male", "female" or a card's id.
struct SpeakerTile {
    enum class Kind { card, automatic, male, female };
    std::string mode;
    Kind kind = Kind::card;
    QString name;
    QString voice;
    QString row;
    bool active = false;
    bool highlight = false;
    bool editable = false;
    // Of a card: its initial, colour index and picture address (empty while none is loaded).
    QString initial;
    long long colour = 0;
    QString photo;

    bool operator==(const SpeakerTile&) const = default;
};

// Loaded pictures by the cards' "photo" value.
using SpeakerPhotoAddresses = std::map<std::string, QString>;

// The card's `color`, else its place among all cards (hidden ones too) modulo 8.
long long speakerColourIndex(const std::vector<SpeakerCardInfo>& cards, const SpeakerCardInfo& card);
// The assigned clone's name ("Stimmklon" without one) or the standard voice of the gender.
QString speakerVoiceText(const SpeakerCardInfo& card);
QString speakerCardsRow(const SpeakerCardInfo& card, const std::string& mode,
                        const std::optional<std::string>& currentCardID);
// The picture's address when the card has a photo and it is loaded.
QString speakerPhotoAddress(const SpeakerCardInfo& card, const SpeakerPhotoAddresses& photos);
// Automatic, the shown cards, man, woman; "Sprecher anlegen" is the view's own.
std::vector<SpeakerTile> speakerTiles(const std::vector<SpeakerCardInfo>& cards, const std::string& mode,
                                      const std::optional<std::string>& currentCardID,
                                      const SpeakerPhotoAddresses& photos);
std::vector<const SpeakerCardInfo*> speakerHidden(const std::vector<SpeakerCardInfo>& cards);
// What follows "Wer spricht?": "· erkannt: Ute" in automatic mode, "· Ute" otherwise, "" without a name.
QString speakerHeadExtra(const std::string& mode, const std::optional<std::string>& currentCardName);
QString speakerSwitchHint(const std::string& mode, const std::vector<SpeakerCardInfo>& cards);

struct SpeakerVoiceChoice {
    std::string value;
    QString text;
};
// The standard voices, then the card's own clones (each voice once), then its assigned voice
// when it is none of them.
std::vector<SpeakerVoiceChoice> speakerVoicesList(const std::vector<SpeakerCardInfo>& cards, const std::string& id);

// The working copy of a card, opened from the bar or for a new card.
SpeakerDraft speakerDraftOff(const std::vector<SpeakerCardInfo>& cards, const SpeakerCardInfo& card,
                             const SpeakerPhotoAddresses& photos);
SpeakerDraft speakerDraftNew(const std::vector<SpeakerCardInfo>& cards);

// The body of speakerSave for a save of the editor, and for taking a card out of the bar
// or putting it back. None when it cannot be encoded.
std::optional<std::string> speakerStoreRequest(const SpeakerDraft& draft);
std::optional<std::string> speakerViewRequest(const SpeakerCardInfo& card, bool visible);

} // namespace kelvane
