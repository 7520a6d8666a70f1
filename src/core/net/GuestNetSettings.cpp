#include "core/net/GuestNetSettings.hpp"

namespace kelvane {

void to_json(Json& j, const GuestNetSettings& s)
{
    j = Json::object();
    json::put(j, "enabled", s.enabled);
    json::put(j, "mode", s.mode);
    json::put(j, "interface", s.interface);
    json::put(j, "interfaceNetwork", s.interfaceNetwork);
    json::put(j, "ranges", s.ranges);
}

void from_json(const Json& j, GuestNetSettings& s)
{
    if (!j.is_object()) json::typeMismatch(j, "object");
    const GuestNetSettings d;
    s.enabled = json::valueOr<bool>(j, "enabled", d.enabled);
    s.mode = json::valueOr<std::string>(j, "mode", d.mode);
    s.interface = json::valueOr<std::string>(j, "interface", d.interface);
    s.interfaceNetwork = json::valueOr<std::string>(j, "interfaceNetwork", d.interfaceNetwork);
    s.ranges = json::valueOr<std::vector<std::string>>(j, "ranges", d.ranges);
}

} // namespace kelvane
