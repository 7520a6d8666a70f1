/*
 * Converts the on-device translation status to and from JSON using one field table for both
 * directions.
 */
#include "core/records/OnDeviceTranslationStatus.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// The strings are the JSON keys and the pointers say which member each fills, so a renamed member
// keeps its key.
constexpr auto onDeviceTranslationStatusFields = std::tuple{
    json::field("name", &OnDeviceTranslationStatus::name),
    json::field("installed", &OnDeviceTranslationStatus::installed),
    json::field("chosen", &OnDeviceTranslationStatus::chosen),
    json::field("problem", &OnDeviceTranslationStatus::problem),
    json::field("download", &OnDeviceTranslationStatus::download),
};

} // namespace

void to_json(JSON& j, const OnDeviceTranslationStatus& v) { json::putFields(j, v, onDeviceTranslationStatusFields); }
void from_json(const JSON& j, OnDeviceTranslationStatus& v)
{
    v = json::readFields(j, onDeviceTranslationStatusFields);
}

} // namespace kelvane
