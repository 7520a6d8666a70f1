#include "core/pipeline/SpeakerStatus.hpp"

namespace kelvane {

void to_json(Json& j, const SpeakerStatusProfile& v)
{
    j = Json::object();
    json::put(j, "id", v.id);
    json::put(j, "name", v.name);
    json::put(j, "enrolled", v.enrolled);
}

void from_json(const Json& j, SpeakerStatusProfile& v)
{
    v.id = json::require<std::string>(j, "id");
    v.name = json::require<std::string>(j, "name");
    v.enrolled = json::require<bool>(j, "enrolled");
}

void to_json(Json& j, const SpeakerStatus& v)
{
    j = Json::object();
    json::put(j, "mode", v.mode);
    json::put(j, "currentID", v.currentID);
    json::put(j, "currentName", v.currentName);
    json::put(j, "detecting", v.detecting);
    json::put(j, "model", v.model);
    json::put(j, "profiles", v.profiles);
    json::put(j, "scores", v.scores);
}

void from_json(const Json& j, SpeakerStatus& v)
{
    v.mode = json::require<std::string>(j, "mode");
    v.currentID = json::optional<std::string>(j, "currentID");
    v.currentName = json::optional<std::string>(j, "currentName");
    v.detecting = json::require<bool>(j, "detecting");
    v.model = json::require<std::string>(j, "model");
    v.profiles = json::require<std::vector<SpeakerStatusProfile>>(j, "profiles");
    v.scores = json::require<std::map<std::string, double>>(j, "scores");
}

} // namespace kelvane
