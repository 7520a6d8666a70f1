#pragma once

// The audio as the desk's input and output pages drive it: the input (devices, NDI sources,
// its settings and the monitor that keeps it open outside a service), the meters, the
// operator's listening output and the interface output. The enrolment sample recorded from the
// input belongs to the speaker cards (SpeakerEngine), whose page records it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/records/InterfaceOutputStatus.hpp"
#include "core/records/ListenStatus.hpp"
#include "core/settings/InterfaceOutputSettings.hpp"
#include "core/voice/OutputDeviceInfo.hpp"
#include "platform/audio/AudioDeviceInfo.hpp"
#include "platform/ndi/NDISourceInfo.hpp"

namespace kelvane {

// The session's audio input, as the settings name its parts.
struct AppAudioSettings {
    std::string kind;
    std::optional<std::string> deviceUID;
    std::int64_t channel = 0;
    std::string ndiSource;
    std::optional<std::string> replayFile;
    bool operator==(const AppAudioSettings&) const = default;
};

class AudioEngine {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    virtual ~AudioEngine() = default;

    virtual Task<std::vector<AudioDeviceInfo>> audioDevices() = 0;
    virtual Task<std::vector<NDISourceInfo>> ndiSources() = 0;
    virtual Task<AppAudioSettings> audioSettings() = 0;
    virtual Task<void> saveAudioSettings(AppAudioSettings settings) = 0;
    virtual Task<void> startInputMonitor() = 0;
    virtual Task<void> stopInputMonitor() = 0;

    // Meters and listening (defaults: nothing happens).
    virtual Task<void> setInputMeterVisible(bool visible);
    // Absent: unchanged.
    virtual Task<ListenStatus> setListening(std::optional<bool> on, std::optional<double> volume);
    // The default ignores the source and answers as the two-argument form.
    virtual Task<ListenStatus> setListening(std::optional<bool> on, std::optional<double> volume,
                                            std::optional<std::string> source);
    virtual Task<void> setOutputMetering(bool on);

    // The interface output (defaults: the default settings, no devices, no status).
    virtual Task<InterfaceOutputSettings> interfaceOutputSettings();
    virtual Task<std::vector<OutputDeviceInfo>> outputDevices();
    virtual Task<std::optional<InterfaceOutputStatus>> saveInterfaceOutput(InterfaceOutputSettings settings);
};

using AudioEnginePtr = std::shared_ptr<AudioEngine>;

} // namespace kelvane
