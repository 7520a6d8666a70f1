/*
 * Maps the countdown to JSON through one field table used in both directions.
 */
#include "core/records/CountdownState.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// `laeuft` and `quelle` stand for `running` and `source`; the strings fix the JSON form, whatever
// the members are called.
constexpr auto countdownStateFields =
    std::make_tuple(json::field("name", &CountdownState::name), json::field("rest", &CountdownState::rest),
                    json::field("laeuft", &CountdownState::running), json::field("quelle", &CountdownState::source),
                    json::field("t", &CountdownState::t));

} // namespace

void to_json(JSON& j, const CountdownState& v) { json::putFields(j, v, countdownStateFields); }
void from_json(const JSON& j, CountdownState& v) { v = json::readFields(j, countdownStateFields); }

} // namespace kelvane
