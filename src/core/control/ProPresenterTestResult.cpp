#include "core/control/ProPresenterTestResult.hpp"

namespace kelvane {

void to_json(Json& j, const ProPresenterTestResult& v)
{
    j = Json::object();
    json::put(j, "ok", v.ok);
    json::put(j, "name", v.name);
    json::put(j, "hostDescription", v.hostDescription);
    json::put(j, "apiVersion", v.apiVersion);
    json::put(j, "error", v.error);
}

void from_json(const Json& j, ProPresenterTestResult& v)
{
    v.ok = json::require<bool>(j, "ok");
    v.name = json::optional<std::string>(j, "name");
    v.hostDescription = json::optional<std::string>(j, "hostDescription");
    v.apiVersion = json::optional<std::string>(j, "apiVersion");
    v.error = json::optional<std::string>(j, "error");
}

} // namespace kelvane
