/*
 * Converts the record to and from JSON through one field table and builds it from raw values, with
 * the confidence normalised on the way.
 */
#include "core/records/LeinwandZuordnung.hpp"

#include <cmath>

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto leinwandZuordnungFields = std::make_tuple(
    json::field("id", &LeinwandZuordnung::id), json::field("art", &LeinwandZuordnung::art),
    json::field("teil", &LeinwandZuordnung::teil), json::field("label", &LeinwandZuordnung::label),
    json::field("sicherheit", &LeinwandZuordnung::sicherheit), json::field("grund", &LeinwandZuordnung::grund));

} // namespace

// Brings sicherheit into 0 to 1 with two decimals: 0.876 becomes 87.6, rounds to 88 and gives
// 0.88; 1.7 gives 1.0; negative values and NaN give 0. from_json does not go through here.
LeinwandZuordnung LeinwandZuordnung::make(std::string id, AblaufArt art, std::optional<std::string> teil,
                                          std::string label, double sicherheit, std::string grund)
{
    // `!(x >= 0)` also catches not-a-number.
    double s = !(sicherheit >= 0) ? 0.0 : std::round(std::fmin(sicherheit, 1.0) * 100.0) / 100.0;
    return LeinwandZuordnung{std::move(id), art, std::move(teil), std::move(label), s, std::move(grund)};
}

void to_json(JSON& j, const LeinwandZuordnung& v) { json::putFields(j, v, leinwandZuordnungFields); }
void from_json(const JSON& j, LeinwandZuordnung& v) { v = json::readFields(j, leinwandZuordnungFields); }

} // namespace kelvane
