/*
 * Converts one lane's live level and listener counts to and from JSON, with the same keys in both
 * directions.
 */
#include "core/voice/LaneLevel.hpp"

namespace kelvane {

void to_json(Json& j, const LaneLevel& v)
{
    j = Json::object();
    json::put(j, "code", v.code);
    json::put(j, "peak", v.peak);
    json::put(j, "backlog", v.backlog);
    json::put(j, "pending", v.pending);
    json::put(j, "listeners", v.listeners);
    json::put(j, "adminListeners", v.adminListeners);
    json::put(j, "interfaceListeners", v.interfaceListeners);
}

// Every key is read as required, so a field added here also has to be written above, or the output
// of to_json no longer reads back.
void from_json(const Json& j, LaneLevel& v)
{
    v.code = json::require<std::string>(j, "code");
    v.peak = json::require<double>(j, "peak");
    v.backlog = json::require<double>(j, "backlog");
    v.pending = json::require<std::int64_t>(j, "pending");
    v.listeners = json::require<std::int64_t>(j, "listeners");
    v.adminListeners = json::require<std::int64_t>(j, "adminListeners");
    v.interfaceListeners = json::require<std::int64_t>(j, "interfaceListeners");
}

} // namespace kelvane
