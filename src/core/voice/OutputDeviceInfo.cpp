#include "core/voice/OutputDeviceInfo.hpp"

namespace kelvane {

void to_json(Json& j, const OutputDeviceInfo& d)
{
    j = Json::object();
    json::put(j, "uid", d.uid);
    json::put(j, "name", d.name);
    json::put(j, "channels", d.channels);
    json::put(j, "isDefault", d.isDefault);
    json::put(j, "transport", d.transport);
}

void from_json(const Json& j, OutputDeviceInfo& d)
{
    d.uid = json::require<std::string>(j, "uid");
    d.name = json::require<std::string>(j, "name");
    d.channels = json::require<std::int64_t>(j, "channels");
    d.isDefault = json::require<bool>(j, "isDefault");
    d.transport = json::require<std::string>(j, "transport");
}

} // namespace kelvane
