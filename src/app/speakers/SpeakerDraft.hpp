#pragma once

// The working copy of one speaker card that the card editor edits and the cards page saves.

#include <QString>
#include <optional>
#include <string>

namespace kelvane {

struct SpeakerDraft {
    // Empty for a card that does not exist yet.
    std::string id;
    // As typed; the page trims it when it saves.
    QString name;
    int colour = 0;
    // "male", "female" or "klon:" followed by a voice id.
    std::string voice = "male";
    bool visible = true;
    // The picture's address in SpeakerPhotos: the card's current one or a newly chosen one.
    std::optional<QString> photo;
    // The chosen file's bytes as read; the engine makes them small.
    std::optional<std::string> newPicture;
    bool pictureRemove = false;

    bool operator==(const SpeakerDraft&) const = default;
};

} // namespace kelvane
