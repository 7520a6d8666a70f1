/*
 * Converts a button to and from a JSON object through one shared field table.
 */
#include "server/control/VuvezivirButton.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// Writing and reading both use this table, so a key changed here changes in both directions.
constexpr auto vuvezivirButtonFields =
    std::make_tuple(json::field("role", &VuvezivirButton::role), json::field("row", &VuvezivirButton::row),
                    json::field("column", &VuvezivirButton::column));

} // namespace

void to_json(JSON& j, const VuvezivirButton& v) { json::putFields(j, v, vuvezivirButtonFields); }
void from_json(const JSON& j, VuvezivirButton& v) { v = json::readFields(j, vuvezivirButtonFields); }

} // namespace kelvane
