#include "core/pipeline/OnlineStatus.hpp"

namespace kelvane {

void to_json(Json& j, const OnlineStatus& v)
{
    j = Json::object();
    json::put(j, "enabled", v.enabled);
    json::put(j, "state", v.state);
    json::put(j, "connections", v.connections);
    json::put(j, "error", v.error);
    json::put(j, "address", v.address);
}

void from_json(const Json& j, OnlineStatus& v)
{
    v.enabled = json::require<bool>(j, "enabled");
    v.state = json::require<std::string>(j, "state");
    v.connections = json::require<std::int64_t>(j, "connections");
    v.error = json::require<std::string>(j, "error");
    v.address = json::require<std::string>(j, "address");
}

} // namespace kelvane
