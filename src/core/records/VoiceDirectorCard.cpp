/*
 * Turns a speaker-card row into JSON and back, using the same key table for writing and reading.
 */
#include "core/records/VoiceDirectorCard.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// A new member of the card needs an entry here, or it is lost on a round trip.
constexpr auto voiceDirectorCardFields = std::tuple{
    json::field("id", &VoiceDirectorCard::id),
    json::field("name", &VoiceDirectorCard::name),
    json::field("enrolled", &VoiceDirectorCard::enrolled),
    json::field("gender", &VoiceDirectorCard::gender),
    json::field("hasClone", &VoiceDirectorCard::hasClone),
    json::field("photo", &VoiceDirectorCard::photo),
};

} // namespace

void to_json(JSON& j, const VoiceDirectorCard& v) { json::putFields(j, v, voiceDirectorCardFields); }
void from_json(const JSON& j, VoiceDirectorCard& v) { v = json::readFields(j, voiceDirectorCardFields); }

} // namespace kelvane
