#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// One speaker profile as the detection status lists it.
struct SpeakerStatusProfile {
    std::string id;
    std::string name;
    // The profile has what detection needs.
    bool enrolled = false;

    bool operator==(const SpeakerStatusProfile&) const = default;
};

// The state of speaker detection.
struct SpeakerStatus {
    std::string mode = "auto";
    std::optional<std::string> currentID;
    std::optional<std::string> currentName;
    bool detecting = false;
    std::string model = "idle";
    // In the order of the profile store.
    std::vector<SpeakerStatusProfile> profiles;
    std::map<std::string, double> scores;

    bool operator==(const SpeakerStatus&) const = default;
};

void to_json(JSON& j, const SpeakerStatusProfile& v);
void from_json(const JSON& j, SpeakerStatusProfile& v);
void to_json(JSON& j, const SpeakerStatus& v);
void from_json(const JSON& j, SpeakerStatus& v);

} // namespace kelvane
