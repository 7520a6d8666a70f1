/*
 * Converts the speaker detection records to and from JSON through one field table per record,
 * shared by writer and reader so that both use the same keys.
 */
#include "core/records/SpeakerStatus.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// The strings are the JSON keys, so renaming a member leaves the format alone.
constexpr auto speakerStatusProfileFields = std::tuple{
    json::field("id", &SpeakerStatusProfile::id),
    json::field("name", &SpeakerStatusProfile::name),
    json::field("enrolled", &SpeakerStatusProfile::enrolled),
};

// A member missing from this table would be neither written nor read.
constexpr auto speakerStatusFields = std::tuple{
    json::field("mode", &SpeakerStatus::mode),
    json::field("currentID", &SpeakerStatus::currentID),
    json::field("currentName", &SpeakerStatus::currentName),
    json::field("detecting", &SpeakerStatus::detecting),
    json::field("model", &SpeakerStatus::model),
    json::field("profiles", &SpeakerStatus::profiles),
    json::field("scores", &SpeakerStatus::scores),
};

} // namespace

void to_json(JSON& j, const SpeakerStatusProfile& v) { json::putFields(j, v, speakerStatusProfileFields); }
void from_json(const JSON& j, SpeakerStatusProfile& v) { v = json::readFields(j, speakerStatusProfileFields); }
void to_json(JSON& j, const SpeakerStatus& v) { json::putFields(j, v, speakerStatusFields); }
// The whole record is replaced, so nothing `v` held before survives.
void from_json(const JSON& j, SpeakerStatus& v) { v = json::readFields(j, speakerStatusFields); }

} // namespace kelvane
