/*
 * Writes and reads the test player's state through a single field table, so both directions agree
 * on the keys.
 */
#include "core/records/TestPlayerStatus.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto testPlayerStatusFields = std::tuple{
    json::field("id", &TestPlayerStatus::id),
    json::field("name", &TestPlayerStatus::name),
    json::field("position", &TestPlayerStatus::position),
    json::field("duration", &TestPlayerStatus::duration),
    json::field("video", &TestPlayerStatus::video),
    json::field("ended", &TestPlayerStatus::ended),
};

} // namespace

void to_json(JSON& j, const TestPlayerStatus& v) { json::putFields(j, v, testPlayerStatusFields); }
// Assigns the complete record; a position or duration held earlier in `v` is not merged in.
void from_json(const JSON& j, TestPlayerStatus& v) { v = json::readFields(j, testPlayerStatusFields); }

} // namespace kelvane
