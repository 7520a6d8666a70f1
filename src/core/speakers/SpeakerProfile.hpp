#pragma once

// A speaker card: one person who speaks at the service, with the cloud voice used for their
// translations, the voice embedding that recognises them, their gender, photo, consent to
// cloning, colour and hidden flag. Dates are seconds since 1970, written as ISO 8601 in UTC
// without fraction.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

struct SpeakerProfile {
    std::string id;
    std::string name;
    std::string elevenVoiceID;
    std::optional<std::vector<float>> embedding;
    std::optional<double> enrolledAt;
    std::optional<double> enrolledSeconds;
    std::optional<std::string> enrolledFrom;
    std::string gender = "male";
    std::optional<std::string> photo;
    std::optional<double> cloneConsentAt;
    std::optional<std::int64_t> color;
    std::optional<bool> hidden;

    bool isEnrolled() const { return embedding && !embedding->empty(); }
    bool operator==(const SpeakerProfile&) const = default;
};

// "id" and "name" required; "elevenVoiceID" and "gender" default to "" and "male"; a value of
// the wrong type or a date in another form throws DecodeError.
void to_json(JSON& j, const SpeakerProfile& card);
void from_json(const JSON& j, SpeakerProfile& card);

// "/api/speakers/<id>/photo?v=<tag>" for a card with a photo, the tag from the photo's file
// name ("<id>-<8 chars>.jpg"), so a new photo gets a new address and a browser never shows the
// old one; none without a photo.
std::optional<std::string> speakerPhotoURL(const SpeakerProfile& card);

} // namespace kelvane
