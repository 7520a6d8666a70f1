/*
 * Converts a language row of the voice director to JSON and back with one shared key table.
 */
#include "core/records/VoiceLangStatus.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto voiceLangStatusFields = std::make_tuple(
    json::field("code", &VoiceLangStatus::code), json::field("name", &VoiceLangStatus::name),
    json::field("voice", &VoiceLangStatus::voice), json::field("paid", &VoiceLangStatus::paid),
    json::field("listeners", &VoiceLangStatus::listeners), json::field("hearing", &VoiceLangStatus::hearing));

} // namespace

void to_json(JSON& j, const VoiceLangStatus& v) { json::putFields(j, v, voiceLangStatusFields); }
// Replaces the row as a whole, so no field of the old `v` is kept beside the new ones.
void from_json(const JSON& j, VoiceLangStatus& v) { v = json::readFields(j, voiceLangStatusFields); }

} // namespace kelvane
