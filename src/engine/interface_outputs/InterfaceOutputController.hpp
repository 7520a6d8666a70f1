#pragma once

// Plays the live session's audio on the channels of one audio-interface device: one sink per
// output line, fed from a voice lane's interface tap, from the sermon input (the line
// "original") or from audio of the online platform. The session calls apply() about once a
// second and after every settings change; it decides which sinks to open, reopen and close,
// and keeps a compact status from which the session builds the visible one. A pump moves the
// audio into the sinks every 10 ms on a thread of its own.
//
// Thread safety: one lock guards every field. It is taken from the session's strand, from
// the session's input path (feedOriginal) and from the pump; it is never held across a
// sink's start, stop, push or meter read, and never across a log call. Log lines go to the
// session asynchronously.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "core/records/AudioChunk.hpp"
#include "core/records/Clock.hpp"
#include "core/records/InterfaceOutputStatus.hpp"
#include "core/records/LogLine.hpp"
#include "core/settings/InterfaceOutputSettings.hpp"
#include "core/voice/InterfaceSink.hpp"
#include "core/voice/LaneTap.hpp"
#include "core/voice/LevelStats.hpp"
#include "core/voice/OriginalFeed.hpp"
#include "core/voice/OutputDeviceProvider.hpp"

namespace kelvane {

class SerialQueue;

class InterfaceOutputController : public std::enable_shared_from_this<InterfaceOutputController> {
public:
    using State = InterfaceOutputStatus::State;
    using MakeSink = std::function<InterfaceSinkPtr()>;
    using Log = std::function<void(LogLevel, std::string)>;

    // The controller's own view of the output; the session derives "paused" from it.
    struct Base {
        State state = State::off;
        std::string text = "aus";
        std::string deviceName;
        std::int64_t deviceChannels = 0;
        std::optional<std::string> error;
        bool operator==(const Base&) const = default;
    };

    static constexpr double retrySeconds = 3;
    static constexpr double stallSeconds = 2;
    static constexpr double pumpSeconds = 0.01;

    // `clock` gives the pump's now (the lane taps' clock). Without `runPump` no thread is
    // started and the owner calls tick() itself (tests).
    static std::shared_ptr<InterfaceOutputController> create(OutputDeviceProviderPtr provider, MakeSink makeSink,
                                                             Log log, ClockPtr clock, bool runPump = true);
    ~InterfaceOutputController();
    InterfaceOutputController(const InterfaceOutputController&) = delete;
    InterfaceOutputController& operator=(const InterfaceOutputController&) = delete;

    // Brings the sinks and the base in line with the settings and the session's state;
    // whether the base changed. `monitor`: sermon sound is available without a service.
    bool apply(const InterfaceOutputSettings& settings, bool live, bool monitor, bool online, double now);
    // Stops the pump and every running sink.
    void closeAll();
    void closeLine(const std::string& code);
    // Starts the line's sink on the device; the failure text, or none.
    std::optional<std::string> open(const InterfaceLine& line, const std::string& deviceUID,
                                    const std::string& deviceName, double now);
    void startPump();
    // One pump cycle: sermon sound, online audio, lane taps.
    void tick(double now);

    // Any thread. Kept only while the line "original" plays.
    void feedOriginal(const AudioChunk& chunk);
    // Audio from the online platform for a line; kept only while that line plays.
    void feedRemote(const std::string& code, std::span<const float> samples, double rate);

    bool anyRunning() const;
    // Running or waiting.
    bool isActive() const;
    // The sink of the main line, or none.
    InterfaceSinkPtr primarySink() const;
    // Per line code (peak, rms) since the previous call; a line that does not play gives 0.
    std::map<std::string, LevelStats::Level> levels() const;
    Base base() const;
    bool pumpRunning() const;

    void setFeeds(std::map<std::string, std::shared_ptr<LaneTap>> feeds);
    void clearRemoteFeeds();
    OutputDeviceProvider& provider() const { return *provider_; }

private:
    struct Opened {
        std::string uid;
        InterfaceChannels channels;
    };
    struct Private {};

public:
    InterfaceOutputController(Private, OutputDeviceProviderPtr provider, MakeSink makeSink, Log log, ClockPtr clock,
                              bool runPump);

private:
    void setBase(Base base);
    friend struct InterfacePump;

    const OutputDeviceProviderPtr provider_;
    const MakeSink makeSink_;
    const Log log_;
    const ClockPtr clock_;
    const bool runPump_;

    mutable std::mutex mutex_;
    std::map<std::string, InterfaceSinkPtr> sinks_;
    std::map<std::string, Opened> openedWith_;
    std::map<std::string, double> openedAt_;
    std::map<std::string, std::shared_ptr<LaneTap>> feeds_;
    OriginalFeed originalFeed_;
    std::map<std::string, OriginalFeed> remoteFeeds_;
    std::string primary_;
    // The running pump's generation; none while it is stopped.
    std::optional<std::uint64_t> pump_;
    std::uint64_t pumpGeneration_ = 0;
    std::optional<std::string> lastError_;
    double retryAt_ = 0;
    Base base_;
    // Made at the first pump start; its thread idles while no pump runs.
    std::unique_ptr<SerialQueue> pumpQueue_;
};

using InterfaceOutputControllerPtr = std::shared_ptr<InterfaceOutputController>;

} // namespace kelvane
