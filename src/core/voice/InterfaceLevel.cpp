/*
 * Converts the level readings of an interface output and of its single lines to and from JSON. The
 * list in the outer record is converted through the element functions defined first.
 */
#include "core/voice/InterfaceLevel.hpp"

namespace kelvane {

void to_json(Json& j, const InterfaceLineLevel& v)
{
    j = Json::object();
    json::put(j, "code", v.code);
    json::put(j, "peak", v.peak);
    json::put(j, "rms", v.rms);
}

void from_json(const Json& j, InterfaceLineLevel& v)
{
    v.code = json::require<std::string>(j, "code");
    v.peak = json::require<double>(j, "peak");
    v.rms = json::require<double>(j, "rms");
}

void to_json(Json& j, const InterfaceLevel& v)
{
    j = Json::object();
    json::put(j, "peak", v.peak);
    json::put(j, "rms", v.rms);
    json::put(j, "state", v.state);
    json::put(j, "lines", v.lines);
}

// Keys must match those written above. Only the lines are read as optional; peak, rms and state
// are required.
void from_json(const Json& j, InterfaceLevel& v)
{
    v.peak = json::require<double>(j, "peak");
    v.rms = json::require<double>(j, "rms");
    v.state = json::require<InterfaceOutputStatus::State>(j, "state");
    v.lines = json::optional<std::vector<InterfaceLineLevel>>(j, "lines");
}

} // namespace kelvane
