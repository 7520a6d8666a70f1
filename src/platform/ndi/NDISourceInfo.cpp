#include "platform/ndi/NDISourceInfo.hpp"

namespace kelvane {

void to_json(Json& j, const NDISourceInfo& v)
{
    j = Json::object();
    json::put(j, "name", v.name);
    json::put(j, "url", v.url);
}

void from_json(const Json& j, NDISourceInfo& v)
{
    v.name = json::require<std::string>(j, "name");
    v.url = json::optional<std::string>(j, "url");
}

} // namespace kelvane
