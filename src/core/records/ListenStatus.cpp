/*
 * Maps the listening status to and from JSON, with one table of keys serving both directions.
 */
#include "core/records/ListenStatus.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// A member added to the struct needs an entry here too, or neither conversion will carry it.
constexpr auto listenStatusFields = std::tuple{
    json::field("on", &ListenStatus::on),         json::field("volume", &ListenStatus::volume),
    json::field("output", &ListenStatus::output), json::field("feedbackRisk", &ListenStatus::feedbackRisk),
    json::field("error", &ListenStatus::error),   json::field("source", &ListenStatus::source),
};

} // namespace

void to_json(JSON& j, const ListenStatus& v) { json::putFields(j, v, listenStatusFields); }
void from_json(const JSON& j, ListenStatus& v) { v = json::readFields(j, listenStatusFields); }

} // namespace kelvane
