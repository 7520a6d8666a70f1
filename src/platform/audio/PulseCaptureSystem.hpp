#pragma once

#include <memory>
#include <mutex>

#include "platform/audio/AudioCaptureSystem.hpp"
#include "platform/audio/PulseContext.hpp"

namespace kelvane {

// Capture from PulseAudio sources. Device UIDs are the sources' persistent names; a
// stream is tied to its source (it is not moved elsewhere when the source goes), so an
// unplugged device ends the capture and the input waits for it to return.
class PulseCaptureSystem final : public AudioCaptureSystem {
public:
    PulseCaptureSystem() = default;

    // The process's instance, connected on first use.
    static std::shared_ptr<PulseCaptureSystem> shared();

    std::vector<AudioDeviceInfo> inputDevices() override;
    std::optional<std::string> defaultInputUID() override;
    std::unique_ptr<Capture> open(const std::optional<std::string>& uid, Callbacks callbacks) override;
    std::shared_ptr<void> watchDevices(std::function<void()> changed) override;

    // The current connection, made again when the server went away; throws PulseError.
    PulseContextPtr context();

private:
    std::mutex mutex_;
    PulseContextPtr context_;
};

} // namespace kelvane
