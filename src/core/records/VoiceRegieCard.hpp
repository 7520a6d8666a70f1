#pragma once

#include <optional>
#include <string>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// One speaker-card row of the voice director.
struct VoiceRegieCard {
    std::string id;
    std::string name;
    // The card has a non-empty voice embedding.
    bool enrolled = false;
    std::string gender;
    // The card has a cloned cloud voice.
    bool hasClone = false;
    // "/api/speakers/<id>/photo?v=<version>"; absent without a photo.
    std::optional<std::string> photo;

    bool operator==(const VoiceRegieCard&) const = default;
};

void to_json(JSON& j, const VoiceRegieCard& v);
void from_json(const JSON& j, VoiceRegieCard& v);

} // namespace kelvane
