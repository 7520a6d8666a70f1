#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>

#include "core/pipeline/AudioSource.hpp"
#include "core/records/Clock.hpp"
#include "platform/audio/AudioCaptureSystem.hpp"
#include "platform/audio/ChunkCutter.hpp"
#include "platform/audio/MonoResampler.hpp"
#include "platform/audio/SampleRing.hpp"
#include "platform/audio/SerialQueue.hpp"
#include "platform/audio/SourceTicker.hpp"

namespace kelvane {

struct DeviceInputOptions {
    // Null: the machine's PulseAudio server.
    AudioCaptureSystemPtr system;
    // Measures the watchdog's interval; null: a monotonic clock.
    ClockPtr clock;
    // Tests drive the 0.1 s ticks themselves through DeviceInput::tick().
    bool manualTicks = false;
};

// One channel of an input device as a live stream of 16 kHz mono chunks of 1600 samples.
// While the device is missing, unplugged or silent for a second (a live device never
// stops delivering), the stream carries silence every 0.1 s on the same time axis and the
// device is tried again every 2 s; each state change is reported once through `onLog`.
//
// Threads: every field below `queue_` is touched only on `queue_`. The capture layer's
// real-time thread only copies one channel into `ring_` and writes `wakeup_`.
class DeviceInput final : public AudioSource, public std::enable_shared_from_this<DeviceInput> {
public:
    using OnLog = std::function<void(const std::string&)>;

    static constexpr double sampleRate = ChunkCutter::sampleRate;
    static constexpr std::size_t chunkFrames = ChunkCutter::chunkFrames;
    static constexpr double retryInterval = 2.0;
    static constexpr int ticksPerRetry = 20;
    static constexpr double tickInterval = 0.1;
    // A capturing device that delivers nothing for this long counts as lost.
    static constexpr double watchdogTimeout = 1.0;
    // Until its first buffer, an opened device gets longer: some servers fill their
    // first, large latency block before anything arrives.
    static constexpr double firstBufferTimeout = 3.0;

    using Options = DeviceInputOptions;

    static std::shared_ptr<DeviceInput> create(std::optional<std::string> deviceUID, int channel, OnLog onLog,
                                               Options options = {});
    ~DeviceInput() override;

    std::string name() const override { return name_; }
    AsyncStream<AudioChunk> start() override;
    void stop() override;

    // One step of the 0.1 s timer, queued behind the work already on the queue.
    void tick();
    // Blocks until the work queued so far has run (for tests).
    void drainQueue() { queue_.drain(); }

    // Samples the real-time thread could not hand over because the queue fell behind.
    std::size_t droppedSamples() const { return ring_->dropped(); }

    static std::vector<AudioDeviceInfo> availableDevices();
    static std::optional<std::string> defaultInputUID();
    // Linux asks no one for microphone access.
    static constexpr bool microphoneUndetermined() { return false; }

    // The display name for a device: its name (or "Unbekanntes Gerät" / "Standard-Eingang")
    // with " · Kanal " and the channel counted from 1.
    static std::string displayName(AudioCaptureSystem& system, const std::optional<std::string>& deviceUID,
                                   int channel);

    // Private by intent; public for make_shared.
    struct Private {};
    DeviceInput(Private, std::optional<std::string> deviceUID, int channel, OnLog onLog, Options options);

private:
    using Continuation = AsyncStream<AudioChunk>::Continuation;

    void startOnQueue(Continuation continuation);
    void stopSequence();
    void openDevice(bool retry);
    void configure();
    void stopEngine();
    void startWaiting();
    void onTick();
    void armTicker();
    void armWakeup();
    void drainRing();
    void deliver(AudioChunk chunk);
    void deviceLost(std::uint64_t captureID);

    const std::optional<std::string> deviceUID_;
    const int channel_;
    const OnLog onLog_;
    const AudioCaptureSystemPtr system_;
    const ClockPtr clock_;
    const bool manualTicks_;
    std::string name_;

    // Shared with the capture callback, which outlives no capture.
    std::shared_ptr<SampleRing<float>> ring_;

    SerialQueue queue_;
    int wakeupFd_ = -1;
    boost::asio::posix::stream_descriptor wakeup_;
    SourceTicker ticker_;

    std::unique_ptr<AudioCaptureSystem::Capture> capture_;
    std::unique_ptr<MonoResampler> converter_;
    std::optional<Continuation> continuation_;
    ChunkCutter cutter_;
    std::vector<float> scratch_;
    bool running_ = false;
    bool engineRunning_ = false;
    bool waiting_ = false;
    int waitTicks_ = 0;
    bool warnedChannel_ = false;
    std::uint64_t generation_ = 0;
    std::uint64_t captureID_ = 0;
    double lastBuffer_ = 0;
    bool gotBuffer_ = false;
    bool wakeupArmed_ = false;
    // A device came or went while waiting: the next tick tries at once.
    bool retrySoon_ = false;
    std::shared_ptr<void> deviceWatch_;
};

using DeviceInputPtr = std::shared_ptr<DeviceInput>;

} // namespace kelvane
