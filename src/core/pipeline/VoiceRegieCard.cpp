#include "core/pipeline/VoiceRegieCard.hpp"

namespace kelvane {

void to_json(Json& j, const VoiceRegieCard& v)
{
    j = Json::object();
    json::put(j, "id", v.id);
    json::put(j, "name", v.name);
    json::put(j, "enrolled", v.enrolled);
    json::put(j, "gender", v.gender);
    json::put(j, "hasClone", v.hasClone);
    json::put(j, "photo", v.photo);
}

void from_json(const Json& j, VoiceRegieCard& v)
{
    v.id = json::require<std::string>(j, "id");
    v.name = json::require<std::string>(j, "name");
    v.enrolled = json::require<bool>(j, "enrolled");
    v.gender = json::require<std::string>(j, "gender");
    v.hasClone = json::require<bool>(j, "hasClone");
    v.photo = json::optional<std::string>(j, "photo");
}

} // namespace kelvane
