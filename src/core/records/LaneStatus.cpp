/*
 * Converts a lane's status row to and from JSON with one field table for both directions.
 */
#include "core/records/LaneStatus.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// The keys code, backlog, pending and the three listener counts are spelled as in the LaneLevel
// table, so a reader can treat them alike in both records; rename them together.
constexpr auto laneStatusFields = std::tuple{
    json::field("code", &LaneStatus::code),
    json::field("name", &LaneStatus::name),
    json::field("voice", &LaneStatus::voice),
    json::field("paid", &LaneStatus::paid),
    json::field("listeners", &LaneStatus::listeners),
    json::field("adminListeners", &LaneStatus::adminListeners),
    json::field("backlog", &LaneStatus::backlog),
    json::field("pending", &LaneStatus::pending),
    json::field("ready", &LaneStatus::ready),
    json::field("interfaceListeners", &LaneStatus::interfaceListeners),
};

} // namespace

void to_json(JSON& j, const LaneStatus& v) { json::putFields(j, v, laneStatusFields); }
void from_json(const JSON& j, LaneStatus& v) { v = json::readFields(j, laneStatusFields); }

} // namespace kelvane
