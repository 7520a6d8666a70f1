#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/voice/OutputDeviceProvider.hpp"
#include "platform/audio/PulseContext.hpp"

namespace kelvane {

// The PulseAudio sinks as output devices: the sink's persistent name is the UID, its
// description the name; the transport class comes from the sink's properties.
class PulseOutputDevices final : public OutputDeviceProvider {
public:
    using Connect = std::function<PulseContextPtr()>;

    // What the outputs need to know of one sink beyond the device record.
    struct SinkDetails {
        OutputDeviceInfo info;
        std::vector<std::string> channelNames;
        // The active port is headphones (or a headset).
        bool headphones = false;
    };

    // `connect` defaults to the process's shared PulseAudio connection.
    explicit PulseOutputDevices(Connect connect = {});

    // Never fails: without a server the list is empty.
    std::vector<OutputDeviceInfo> outputDevices() override;

    // Throws PulseError.
    static std::vector<SinkDetails> sinkDetails(PulseContext& context);

    // Transport class from a sink's properties ("device.bus", "device.api",
    // "device.form_factor", "device.class", "alsa.driver_name", "device.profile.name") and
    // whether it is a hardware sink.
    static std::string transportClass(const std::map<std::string, std::string>& properties, bool hardware);

    // The shared connection of the process (one PulseAudio layer for input and output).
    static PulseContextPtr sharedContext();

private:
    Connect connect_;
};

} // namespace kelvane
