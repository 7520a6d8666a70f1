/*
 * Maps the record to JSON through one table of keys and members that writer and reader share, so
 * their keys cannot drift apart. Reading builds a new record, then assigns it.
 */
#include "core/records/CountdownStand.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto countdownStandFields =
    std::make_tuple(json::field("name", &CountdownStand::name), json::field("rest", &CountdownStand::rest),
                    json::field("laeuft", &CountdownStand::laeuft), json::field("quelle", &CountdownStand::quelle),
                    json::field("t", &CountdownStand::t));

} // namespace

void to_json(JSON& j, const CountdownStand& v) { json::putFields(j, v, countdownStandFields); }
void from_json(const JSON& j, CountdownStand& v) { v = json::readFields(j, countdownStandFields); }

} // namespace kelvane
