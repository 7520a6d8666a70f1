#include "core/voice/OutputDeviceInfo.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto outputDeviceInfoFields = std::tuple{
    json::field("uid", &OutputDeviceInfo::uid),
    json::field("name", &OutputDeviceInfo::name),
    json::field("channels", &OutputDeviceInfo::channels),
    json::field("isDefault", &OutputDeviceInfo::isDefault),
    json::field("transport", &OutputDeviceInfo::transport),
};

} // namespace

void to_json(JSON& j, const OutputDeviceInfo& v) { json::putFields(j, v, outputDeviceInfoFields); }
void from_json(const JSON& j, OutputDeviceInfo& v) { v = json::readFields(j, outputDeviceInfoFields); }

} // namespace kelvane
