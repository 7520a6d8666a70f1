#pragma once

#include <cstdint>
#include <string>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// One audio output device as the device provider lists it.
struct OutputDeviceInfo {
    // The system's persistent identifier of the device.
    std::string uid;
    std::string name;
    std::int64_t channels = 0;
    bool isDefault = false;
    // "builtin", "usb", "bluetooth", "airplay", "virtual", "display", "other", or empty when unknown.
    std::string transport;

    const std::string& id() const { return uid; }
    // Could be a loudspeaker in the room, where a voice would feed back into the open pulpit
    // microphone: everything but an audio interface and a virtual sink, so a Bluetooth speaker
    // and an output of unknown kind ask first too.
    bool isRoomSpeaker() const { return transport != "usb" && transport != "virtual"; }

    bool operator==(const OutputDeviceInfo&) const = default;
};

void to_json(JSON& j, const OutputDeviceInfo& d);
// All five keys are required.
void from_json(const JSON& j, OutputDeviceInfo& d);

} // namespace kelvane
