#include "server/control/ControlAdapters.hpp"

namespace kelvane {

void to_json(Json& j, const ControlLogLine& v)
{
    j = Json::object();
    json::put(j, "t", v.t);
    json::put(j, "text", v.text);
}

void from_json(const Json& j, ControlLogLine& v)
{
    v.t = json::require<double>(j, "t");
    v.text = json::require<std::string>(j, "text");
}

void to_json(Json& j, const ControlAdapterStatus& v)
{
    j = Json::object();
    json::put(j, "enabled", v.enabled);
    json::put(j, "running", v.running);
    json::put(j, "port", v.port);
    json::put(j, "detail", v.detail);
    json::put(j, "lastCommands", v.lastCommands);
    json::put(j, "lastError", v.lastError);
}

void from_json(const Json& j, ControlAdapterStatus& v)
{
    v.enabled = json::valueOr<bool>(j, "enabled", false);
    v.running = json::valueOr<bool>(j, "running", false);
    v.port = json::optional<std::int64_t>(j, "port");
    v.detail = json::valueOr<std::string>(j, "detail", "");
    v.lastCommands = json::valueOr<std::vector<ControlLogLine>>(j, "lastCommands", {});
    v.lastError = json::optional<std::string>(j, "lastError");
}

void to_json(Json& j, const ControlAdaptersStatus& v)
{
    j = Json::object();
    json::put(j, "osc", v.osc);
    json::put(j, "rosstalk", v.rosstalk);
    json::put(j, "vuvezivir", v.vuvezivir);
}

void from_json(const Json& j, ControlAdaptersStatus& v)
{
    v.osc = json::require<ControlAdapterStatus>(j, "osc");
    v.rosstalk = json::require<ControlAdapterStatus>(j, "rosstalk");
    v.vuvezivir = json::require<ControlAdapterStatus>(j, "vuvezivir");
}

} // namespace kelvane
