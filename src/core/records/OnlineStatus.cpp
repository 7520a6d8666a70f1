/*
 * Converts the tunnel status to and from JSON, both ways through the same field table.
 */
#include "core/records/OnlineStatus.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto onlineStatusFields = std::tuple{
    json::field("enabled", &OnlineStatus::enabled),         json::field("state", &OnlineStatus::state),
    json::field("connections", &OnlineStatus::connections), json::field("error", &OnlineStatus::error),
    json::field("address", &OnlineStatus::address),
};

} // namespace

void to_json(JSON& j, const OnlineStatus& v) { json::putFields(j, v, onlineStatusFields); }
// Builds a complete new record before assigning it, so a read that throws leaves v as it was.
void from_json(const JSON& j, OnlineStatus& v) { v = json::readFields(j, onlineStatusFields); }

} // namespace kelvane
