/*
 * Converts a lane's meter values to and from JSON, using the same field table for writing and
 * reading so that the keys cannot drift apart.
 */
#include "core/records/LaneLevel.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// A member added to LaneLevel needs an entry here as well, or it never reaches the JSON.
constexpr auto laneLevelFields = std::tuple{
    json::field("code", &LaneLevel::code),
    json::field("peak", &LaneLevel::peak),
    json::field("backlog", &LaneLevel::backlog),
    json::field("pending", &LaneLevel::pending),
    json::field("listeners", &LaneLevel::listeners),
    json::field("adminListeners", &LaneLevel::adminListeners),
    json::field("interfaceListeners", &LaneLevel::interfaceListeners),
};

} // namespace

void to_json(JSON& j, const LaneLevel& v) { json::putFields(j, v, laneLevelFields); }
void from_json(const JSON& j, LaneLevel& v) { v = json::readFields(j, laneLevelFields); }

} // namespace kelvane
