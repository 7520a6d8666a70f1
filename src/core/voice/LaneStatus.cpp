/*
 * Converts the status of one lane to and from JSON, with one key per field and the same keys in
 * both directions.
 */
#include "core/voice/LaneStatus.hpp"

namespace kelvane {

void to_json(Json& j, const LaneStatus& v)
{
    j = Json::object();
    json::put(j, "code", v.code);
    json::put(j, "name", v.name);
    json::put(j, "voice", v.voice);
    json::put(j, "paid", v.paid);
    json::put(j, "listeners", v.listeners);
    json::put(j, "adminListeners", v.adminListeners);
    json::put(j, "backlog", v.backlog);
    json::put(j, "pending", v.pending);
    json::put(j, "ready", v.ready);
    json::put(j, "interfaceListeners", v.interfaceListeners);
}

// No field is optional on reading. Counts are read as 64-bit integers and the backlog as a double,
// so a type changed on one side must change on the other too.
void from_json(const Json& j, LaneStatus& v)
{
    v.code = json::require<std::string>(j, "code");
    v.name = json::require<std::string>(j, "name");
    v.voice = json::require<std::string>(j, "voice");
    v.paid = json::require<bool>(j, "paid");
    v.listeners = json::require<std::int64_t>(j, "listeners");
    v.adminListeners = json::require<std::int64_t>(j, "adminListeners");
    v.backlog = json::require<double>(j, "backlog");
    v.pending = json::require<std::int64_t>(j, "pending");
    v.ready = json::require<bool>(j, "ready");
    v.interfaceListeners = json::require<std::int64_t>(j, "interfaceListeners");
}

} // namespace kelvane
