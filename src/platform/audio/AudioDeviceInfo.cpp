/*
 * Converts AudioDeviceInfo to and from JSON through one field table.
 */
#include "platform/audio/AudioDeviceInfo.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

// Both directions use this table, so keys match; a new member is carried only once it is listed
// here.
constexpr auto audioDeviceInfoFields =
    std::make_tuple(json::field("uid", &AudioDeviceInfo::uid), json::field("name", &AudioDeviceInfo::name),
                    json::field("channels", &AudioDeviceInfo::channels));

} // namespace

void to_json(JSON& j, const AudioDeviceInfo& v) { json::putFields(j, v, audioDeviceInfoFields); }
void from_json(const JSON& j, AudioDeviceInfo& v) { v = json::readFields(j, audioDeviceInfoFields); }

} // namespace kelvane
