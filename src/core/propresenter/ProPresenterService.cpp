#include "core/propresenter/ProPresenterService.hpp"

namespace kelvane {

void to_json(Json& j, const ProPresenterPlaylist& v)
{
    j = Json::object();
    json::put(j, "id", v.id);
    json::put(j, "name", v.name);
}

void from_json(const Json& j, ProPresenterPlaylist& v)
{
    v.id = json::require<std::string>(j, "id");
    v.name = json::require<std::string>(j, "name");
}

} // namespace kelvane
