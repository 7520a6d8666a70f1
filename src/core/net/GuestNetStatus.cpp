#include "core/net/GuestNetStatus.hpp"

namespace kelvane {

void to_json(Json& j, const GuestNetStatus& v)
{
    j = Json::object();
    json::put(j, "enabled", v.enabled);
    json::put(j, "mode", v.mode);
    json::put(j, "active", v.active);
    json::put(j, "interface", v.interface);
    json::put(j, "address", v.address);
    json::put(j, "url", v.url);
    json::put(j, "networks", v.networks);
    json::put(j, "note", v.note);
    json::put(j, "defaultRouteWarning", v.defaultRouteWarning);
    json::put(j, "phonesGuest", v.phonesGuest);
    json::put(j, "phonesLocal", v.phonesLocal);
    json::put(j, "phonesOnline", v.phonesOnline);
}

void from_json(const Json& j, GuestNetStatus& v)
{
    v.enabled = json::require<bool>(j, "enabled");
    v.mode = json::require<std::string>(j, "mode");
    v.active = json::require<bool>(j, "active");
    v.interface = json::require<std::string>(j, "interface");
    v.address = json::require<std::string>(j, "address");
    v.url = json::require<std::string>(j, "url");
    v.networks = json::require<std::vector<std::string>>(j, "networks");
    v.note = json::require<std::string>(j, "note");
    v.defaultRouteWarning = json::require<bool>(j, "defaultRouteWarning");
    v.phonesGuest = json::require<std::int64_t>(j, "phonesGuest");
    v.phonesLocal = json::require<std::int64_t>(j, "phonesLocal");
    v.phonesOnline = json::require<std::int64_t>(j, "phonesOnline");
}

} // namespace kelvane
