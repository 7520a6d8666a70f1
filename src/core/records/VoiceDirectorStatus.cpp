/*
 * Carries the voice director's state to and from JSON by way of one table that pairs each key with
 * a member, the nested language and card rows included.
 */
#include "core/records/VoiceDirectorStatus.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// The static limit constant and `isCostBlocked` have no entry. `costBlocked` travels as stored and
// is not worked out again from `sessionUSD` and `costLimitUSD`, which matters because the session
// sum is rounded while the block is decided on the unrounded one.
constexpr auto voiceDirectorStatusFields = std::tuple{
    json::field("mode", &VoiceDirectorStatus::mode),
    json::field("automatic", &VoiceDirectorStatus::automatic),
    json::field("state", &VoiceDirectorStatus::state),
    json::field("detected", &VoiceDirectorStatus::detected),
    json::field("speakerID", &VoiceDirectorStatus::speakerID),
    json::field("speakerName", &VoiceDirectorStatus::speakerName),
    json::field("gender", &VoiceDirectorStatus::gender),
    json::field("sound", &VoiceDirectorStatus::sound),
    json::field("soundGate", &VoiceDirectorStatus::soundGate),
    json::field("dropped", &VoiceDirectorStatus::dropped),
    json::field("passed", &VoiceDirectorStatus::passed),
    json::field("costPerMinute", &VoiceDirectorStatus::costPerMinute),
    json::field("sessionUSD", &VoiceDirectorStatus::sessionUSD),
    json::field("costLimitUSD", &VoiceDirectorStatus::costLimitUSD),
    json::field("costBlocked", &VoiceDirectorStatus::costBlocked),
    json::field("macVoices", &VoiceDirectorStatus::macVoices),
    json::field("macSeconds", &VoiceDirectorStatus::macSeconds),
    json::field("macRatio", &VoiceDirectorStatus::macRatio),
    json::field("languages", &VoiceDirectorStatus::languages),
    json::field("cards", &VoiceDirectorStatus::cards),
};

} // namespace

void to_json(JSON& j, const VoiceDirectorStatus& v) { json::putFields(j, v, voiceDirectorStatusFields); }
void from_json(const JSON& j, VoiceDirectorStatus& v) { v = json::readFields(j, voiceDirectorStatusFields); }

} // namespace kelvane
