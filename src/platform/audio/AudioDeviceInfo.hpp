#pragma once

#include <string>

#include "core/util/JSON.hpp"

namespace kelvane {

// An input device as the input page and the web admin list it.
struct AudioDeviceInfo {
    // Persistent name of the PulseAudio source, stable across restarts and re-plugging.
    std::string uid;
    std::string name;
    // Input channels of the device.
    int channels = 0;

    const std::string& id() const { return uid; }
    bool operator==(const AudioDeviceInfo&) const = default;
};

void to_json(JSON& j, const AudioDeviceInfo& v);
void from_json(const JSON& j, AudioDeviceInfo& v);

} // namespace kelvane
