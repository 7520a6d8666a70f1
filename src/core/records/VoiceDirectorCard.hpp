#pragma once

#include <optional>
#include <string>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// One speaker-card row of the voice director.
struct VoiceDirectorCard {
    std::string id;
    std::string name;
    // The card has a non-empty voice embedding.
    bool enrolled = false;
    std::string gender;
    // The card has a cloned cloud voice.
    bool hasClone = false;
    // "/api/speakers/<id>/photo?v=<version>"; absent without a photo.
    std::optional<std::string> photo;

    bool operator==(const VoiceDirectorCard&) const = default;
};

void to_json(JSON& j, const VoiceDirectorCard& v);
void from_json(const JSON& j, VoiceDirectorCard& v);

} // namespace kelvane
