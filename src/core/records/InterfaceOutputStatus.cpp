/*
 * Converts the output status to and from JSON through one field table. The state is written by the
 * names in the EnumNames table next to the type, and the extra lines are InterfaceLine records
 * with a JSON form of their own.
 */
#include "core/records/InterfaceOutputStatus.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// The strings are the outside format: a member can be renamed by changing its pointer alone, but a
// changed string breaks whoever reads the old key.
constexpr auto interfaceOutputStatusFields = std::tuple{
    json::field("enabled", &InterfaceOutputStatus::enabled),
    json::field("language", &InterfaceOutputStatus::language),
    json::field("languageName", &InterfaceOutputStatus::languageName),
    json::field("deviceUID", &InterfaceOutputStatus::deviceUID),
    json::field("deviceName", &InterfaceOutputStatus::deviceName),
    json::field("channels", &InterfaceOutputStatus::channels),
    json::field("channelsTitle", &InterfaceOutputStatus::channelsTitle),
    json::field("gainDb", &InterfaceOutputStatus::gainDb),
    json::field("state", &InterfaceOutputStatus::state),
    json::field("stateText", &InterfaceOutputStatus::stateText),
    json::field("deviceChannels", &InterfaceOutputStatus::deviceChannels),
    json::field("latency", &InterfaceOutputStatus::latency),
    json::field("latencyFromStream", &InterfaceOutputStatus::latencyFromStream),
    json::field("deviceLatency", &InterfaceOutputStatus::deviceLatency),
    json::field("underruns", &InterfaceOutputStatus::underruns),
    json::field("error", &InterfaceOutputStatus::error),
    json::field("extras", &InterfaceOutputStatus::extras),
};

} // namespace

void to_json(JSON& j, const InterfaceOutputStatus& v) { json::putFields(j, v, interfaceOutputStatusFields); }
// The record is read in full before it is assigned, so if reading throws, v keeps its former
// value.
void from_json(const JSON& j, InterfaceOutputStatus& v) { v = json::readFields(j, interfaceOutputStatusFields); }

} // namespace kelvane
