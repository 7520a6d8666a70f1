#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/records/InterfaceChannels.hpp"
#include "core/voice/LevelStats.hpp"

namespace kelvane {

// Plays one mono 48 kHz signal on chosen channels of one output device and reports buffer,
// underruns, level and when sound onsets leave the device (for the latency measurement).
// Every member may be called from any thread.
class InterfaceSink {
public:
    struct Onset {
        // Stream position of the onset, as pushed.
        double position = 0;
        // Wall time (seconds since 1970) at which it leaves the device.
        double wall = 0;
        bool operator==(const Onset&) const = default;
    };

    virtual ~InterfaceSink() = default;

    // Stops a running output first. Throws with a German user text (the error's what()).
    virtual void start(const std::string& deviceUID, const InterfaceChannels& channels) = 0;
    // Idempotent.
    virtual void stop() = 0;
    // Mono 48 kHz samples and the stream position of the first; ignored while stopped.
    virtual void push(std::span<const float> samples, double position) = 0;

    virtual double gain() const = 0;
    // Linear, clamped to 0 … 8; kept across stops and starts. A NaN keeps the previous gain.
    virtual void setGain(double gain) = 0;

    virtual bool isRunning() const = 0;
    // Peak and RMS since the previous call, each at most 1; (0, 0) while stopped.
    virtual LevelStats::Level takeLevel() = 0;
    // The onsets collected since the previous call, at most the newest 50.
    virtual std::vector<Onset> takeOnsets() = 0;
    // These read 0 while stopped.
    virtual double deviceLatency() const = 0;
    virtual double bufferedSeconds() const = 0;
    virtual std::int64_t underruns() const = 0;
    virtual double lastRenderAt() const = 0;
};

using InterfaceSinkPtr = std::shared_ptr<InterfaceSink>;

} // namespace kelvane
