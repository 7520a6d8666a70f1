/*
 * Carries the record's state to and from JSON through one table, so the writer and the reader
 * cannot disagree on a key.
 */
#include "core/records/VoiceRegieStatus.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// Keys and order match the `VoiceDirectorStatus` table, yet the two are separate: a key added or
// renamed in one has to be repeated in the other if both JSON forms are to stay alike.
constexpr auto voiceRegieStatusFields = std::tuple{
    json::field("mode", &VoiceRegieStatus::mode),
    json::field("automatic", &VoiceRegieStatus::automatic),
    json::field("state", &VoiceRegieStatus::state),
    json::field("detected", &VoiceRegieStatus::detected),
    json::field("speakerID", &VoiceRegieStatus::speakerID),
    json::field("speakerName", &VoiceRegieStatus::speakerName),
    json::field("gender", &VoiceRegieStatus::gender),
    json::field("sound", &VoiceRegieStatus::sound),
    json::field("soundGate", &VoiceRegieStatus::soundGate),
    json::field("dropped", &VoiceRegieStatus::dropped),
    json::field("passed", &VoiceRegieStatus::passed),
    json::field("costPerMinute", &VoiceRegieStatus::costPerMinute),
    json::field("sessionUSD", &VoiceRegieStatus::sessionUSD),
    json::field("costLimitUSD", &VoiceRegieStatus::costLimitUSD),
    json::field("costBlocked", &VoiceRegieStatus::costBlocked),
    json::field("macVoices", &VoiceRegieStatus::macVoices),
    json::field("macSeconds", &VoiceRegieStatus::macSeconds),
    json::field("macRatio", &VoiceRegieStatus::macRatio),
    json::field("languages", &VoiceRegieStatus::languages),
    json::field("cards", &VoiceRegieStatus::cards),
};

} // namespace

void to_json(JSON& j, const VoiceRegieStatus& v) { json::putFields(j, v, voiceRegieStatusFields); }
// The decoded record replaces `v` completely, its `languages` and `cards` lists included; rows are
// not appended to existing ones.
void from_json(const JSON& j, VoiceRegieStatus& v) { v = json::readFields(j, voiceRegieStatusFields); }

} // namespace kelvane
