/*
 * Maps the meter records to and from JSON, with one field table per record that serves both
 * directions. The outer table holds a list of the inner record, so a change to the line keys also
 * changes what an InterfaceLevel looks like in JSON.
 */
#include "core/records/InterfaceLevel.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto interfaceLineLevelFields = std::tuple{
    json::field("code", &InterfaceLineLevel::code),
    json::field("peak", &InterfaceLineLevel::peak),
    json::field("rms", &InterfaceLineLevel::rms),
};

// A member left out of this table would still count in operator== but would be lost on the way
// through JSON.
constexpr auto interfaceLevelFields = std::tuple{
    json::field("peak", &InterfaceLevel::peak),
    json::field("rms", &InterfaceLevel::rms),
    json::field("state", &InterfaceLevel::state),
    json::field("lines", &InterfaceLevel::lines),
};

} // namespace

void to_json(JSON& j, const InterfaceLineLevel& v) { json::putFields(j, v, interfaceLineLevelFields); }
void from_json(const JSON& j, InterfaceLineLevel& v) { v = json::readFields(j, interfaceLineLevelFields); }
void to_json(JSON& j, const InterfaceLevel& v) { json::putFields(j, v, interfaceLevelFields); }
void from_json(const JSON& j, InterfaceLevel& v) { v = json::readFields(j, interfaceLevelFields); }

} // namespace kelvane
