/*
 * Builds a match with a normalized confidence and converts matches to and from JSON. Reading JSON
 * fills the members through the field table and does not pass through make().
 */
#include "core/records/ScreenMatch.hpp"

#include <cmath>

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// Some keys differ from their members: partID is "teil", confidence is "sicherheit" and reason is
// "grund".
constexpr auto screenMatchFields =
    std::make_tuple(json::field("id", &ScreenMatch::id), json::field("art", &ScreenMatch::art),
                    json::field("teil", &ScreenMatch::partID), json::field("label", &ScreenMatch::label),
                    json::field("sicherheit", &ScreenMatch::confidence), json::field("grund", &ScreenMatch::reason));

} // namespace

ScreenMatch ScreenMatch::make(std::string id, RunningOrderKind art, std::optional<std::string> partID,
                              std::string label, double confidence, std::string reason)
{
    // `!(x >= 0)` also catches not-a-number.
    double s = !(confidence >= 0) ? 0.0 : std::round(std::fmin(confidence, 1.0) * 100.0) / 100.0;
    // s is 0.88 for a confidence of 0.876 (87.6 rounds to 88), 1 for 1.7 and 0 for -0.2.
    return ScreenMatch{std::move(id), art, std::move(partID), std::move(label), s, std::move(reason)};
}

void to_json(JSON& j, const ScreenMatch& v) { json::putFields(j, v, screenMatchFields); }
void from_json(const JSON& j, ScreenMatch& v) { v = json::readFields(j, screenMatchFields); }

} // namespace kelvane
