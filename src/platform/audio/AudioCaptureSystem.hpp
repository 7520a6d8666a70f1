#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioDeviceInfo.hpp"

namespace kelvane {

// The capture side of the machine's audio system, as the device input needs it. The
// PulseAudio implementation is PulseCaptureSystem; tests use FakeAudioCaptureSystem.
class AudioCaptureSystem {
public:
    struct Format {
        double sampleRate = 0;
        int channels = 0;
    };

    struct Callbacks {
        // Interleaved float frames in the capture's format. Runs on the audio system's
        // real-time thread: it must not block, allocate or log.
        std::function<void(const float* frames, std::size_t frameCount)> audio;
        // The device went away or the stream broke; may run on any thread, at most once.
        std::function<void()> lost;
    };

    // An open capture; destroying it stops it, and no callback runs after the destructor.
    class Capture {
    public:
        virtual ~Capture() = default;
        virtual Format format() const = 0;
    };

    virtual ~AudioCaptureSystem() = default;

    // Input devices in the system's order; empty when the system cannot be asked.
    virtual std::vector<AudioDeviceInfo> inputDevices() = 0;
    virtual std::optional<std::string> defaultInputUID() = 0;
    // Calls `changed` (on any thread) when input devices come or go, until the returned
    // token is released. A system without such events returns nothing.
    virtual std::shared_ptr<void> watchDevices(std::function<void()> changed)
    {
        (void)changed;
        return nullptr;
    }
    // Opens the device `uid`, or the default input without one. Throws DeviceInputError.
    virtual std::unique_ptr<Capture> open(const std::optional<std::string>& uid, Callbacks callbacks) = 0;
};

using AudioCaptureSystemPtr = std::shared_ptr<AudioCaptureSystem>;

} // namespace kelvane
