/*
 * Writes and reads a speaker-card row as JSON through one table of keys and members.
 */
#include "core/records/VoiceRegieCard.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// These are the same keys as in the `VoiceDirectorCard` table, but a change there does not reach
// this one.
constexpr auto voiceRegieCardFields = std::tuple{
    json::field("id", &VoiceRegieCard::id),
    json::field("name", &VoiceRegieCard::name),
    json::field("enrolled", &VoiceRegieCard::enrolled),
    json::field("gender", &VoiceRegieCard::gender),
    json::field("hasClone", &VoiceRegieCard::hasClone),
    json::field("photo", &VoiceRegieCard::photo),
};

} // namespace

void to_json(JSON& j, const VoiceRegieCard& v) { json::putFields(j, v, voiceRegieCardFields); }
void from_json(const JSON& j, VoiceRegieCard& v) { v = json::readFields(j, voiceRegieCardFields); }

} // namespace kelvane
