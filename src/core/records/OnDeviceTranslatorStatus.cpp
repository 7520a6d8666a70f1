/*
 * Converts the on-device translator status to and from JSON using one field table for both
 * directions.
 */
#include "core/records/OnDeviceTranslatorStatus.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// The unnamed namespace keeps this table local to its source file, so the same name can be used in
// another one without a clash.
constexpr auto onDeviceTranslationStatusFields = std::tuple{
    json::field("name", &OnDeviceTranslatorStatus::name),
    json::field("installed", &OnDeviceTranslatorStatus::installed),
    json::field("chosen", &OnDeviceTranslatorStatus::chosen),
    json::field("problem", &OnDeviceTranslatorStatus::problem),
    json::field("download", &OnDeviceTranslatorStatus::download),
};

} // namespace

void to_json(JSON& j, const OnDeviceTranslatorStatus& v) { json::putFields(j, v, onDeviceTranslationStatusFields); }
void from_json(const JSON& j, OnDeviceTranslatorStatus& v) { v = json::readFields(j, onDeviceTranslationStatusFields); }

} // namespace kelvane
