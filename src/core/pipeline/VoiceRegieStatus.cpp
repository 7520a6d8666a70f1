#include "core/pipeline/VoiceRegieStatus.hpp"

namespace kelvane {

void to_json(Json& j, const VoiceRegieStatus& v)
{
    j = Json::object();
    json::put(j, "mode", v.mode);
    json::put(j, "automatic", v.automatic);
    json::put(j, "state", v.state);
    json::put(j, "detected", v.detected);
    json::put(j, "speakerID", v.speakerID);
    json::put(j, "speakerName", v.speakerName);
    json::put(j, "gender", v.gender);
    json::put(j, "sound", v.sound);
    json::put(j, "soundGate", v.soundGate);
    json::put(j, "dropped", v.dropped);
    json::put(j, "passed", v.passed);
    json::put(j, "costPerMinute", v.costPerMinute);
    json::put(j, "sessionUSD", v.sessionUSD);
    json::put(j, "costLimitUSD", v.costLimitUSD);
    json::put(j, "costBlocked", v.costBlocked);
    json::put(j, "macVoices", v.macVoices);
    json::put(j, "macSeconds", v.macSeconds);
    json::put(j, "macRatio", v.macRatio);
    json::put(j, "languages", v.languages);
    json::put(j, "cards", v.cards);
}

void from_json(const Json& j, VoiceRegieStatus& v)
{
    v.mode = json::require<std::string>(j, "mode");
    v.automatic = json::require<bool>(j, "automatic");
    v.state = json::require<std::string>(j, "state");
    v.detected = json::require<std::string>(j, "detected");
    v.speakerID = json::optional<std::string>(j, "speakerID");
    v.speakerName = json::optional<std::string>(j, "speakerName");
    v.gender = json::optional<std::string>(j, "gender");
    v.sound = json::require<std::string>(j, "sound");
    v.soundGate = json::require<bool>(j, "soundGate");
    v.dropped = json::require<std::int64_t>(j, "dropped");
    v.passed = json::require<std::int64_t>(j, "passed");
    v.costPerMinute = json::require<double>(j, "costPerMinute");
    v.sessionUSD = json::require<double>(j, "sessionUSD");
    v.costLimitUSD = json::require<double>(j, "costLimitUSD");
    v.costBlocked = json::require<bool>(j, "costBlocked");
    v.macVoices = json::require<std::string>(j, "macVoices");
    v.macSeconds = json::optional<double>(j, "macSeconds");
    v.macRatio = json::optional<double>(j, "macRatio");
    v.languages = json::require<std::vector<VoiceLangStatus>>(j, "languages");
    v.cards = json::require<std::vector<VoiceRegieCard>>(j, "cards");
}

} // namespace kelvane
