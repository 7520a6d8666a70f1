#include "platform/audio/AudioDeviceInfo.hpp"

namespace kelvane {

void to_json(Json& j, const AudioDeviceInfo& v)
{
    j = Json::object();
    json::put(j, "uid", v.uid);
    json::put(j, "name", v.name);
    json::put(j, "channels", v.channels);
}

void from_json(const Json& j, AudioDeviceInfo& v)
{
    v.uid = json::require<std::string>(j, "uid");
    v.name = json::require<std::string>(j, "name");
    v.channels = json::require<int>(j, "channels");
}

} // namespace kelvane
