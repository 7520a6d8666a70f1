/*
 * Converts the full status of an interface output to and from JSON, one key per field. The two
 * functions mirror each other, so a field added, renamed or retyped in one needs the same change
 * in the other, or a written status no longer reads back as it was.
 */
#include "core/voice/InterfaceOutputStatus.hpp"

namespace kelvane {

void to_json(Json& j, const InterfaceOutputStatus& v)
{
    // Starting from a fresh object discards whatever the caller's value held before.
    j = Json::object();
    json::put(j, "enabled", v.enabled);
    json::put(j, "language", v.language);
    json::put(j, "languageName", v.languageName);
    json::put(j, "deviceUID", v.deviceUID);
    json::put(j, "deviceName", v.deviceName);
    json::put(j, "channels", v.channels);
    json::put(j, "channelsTitle", v.channelsTitle);
    json::put(j, "gainDb", v.gainDb);
    json::put(j, "state", v.state);
    json::put(j, "stateText", v.stateText);
    json::put(j, "deviceChannels", v.deviceChannels);
    json::put(j, "latency", v.latency);
    json::put(j, "latencyFromStream", v.latencyFromStream);
    json::put(j, "deviceLatency", v.deviceLatency);
    json::put(j, "underruns", v.underruns);
    json::put(j, "error", v.error);
    json::put(j, "extras", v.extras);
}

// Fields are assigned one after the other straight into v, so an exception part way leaves the
// earlier ones already overwritten.
void from_json(const Json& j, InterfaceOutputStatus& v)
{
    v.enabled = json::require<bool>(j, "enabled");
    v.language = json::require<std::string>(j, "language");
    v.languageName = json::require<std::string>(j, "languageName");
    v.deviceUID = json::require<std::string>(j, "deviceUID");
    v.deviceName = json::require<std::string>(j, "deviceName");
    v.channels = json::require<std::string>(j, "channels");
    v.channelsTitle = json::require<std::string>(j, "channelsTitle");
    v.gainDb = json::require<double>(j, "gainDb");
    v.state = json::require<InterfaceOutputStatus::State>(j, "state");
    v.stateText = json::require<std::string>(j, "stateText");
    v.deviceChannels = json::require<std::int64_t>(j, "deviceChannels");
    // The three latencies, the error and the extras are read as optional; the remaining fields are
    // required.
    v.latency = json::optional<double>(j, "latency");
    v.latencyFromStream = json::optional<double>(j, "latencyFromStream");
    v.deviceLatency = json::optional<double>(j, "deviceLatency");
    v.underruns = json::require<std::int64_t>(j, "underruns");
    v.error = json::optional<std::string>(j, "error");
    v.extras = json::optional<std::vector<InterfaceLine>>(j, "extras");
}

} // namespace kelvane
