#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include "core/pipeline/AudioSource.hpp"
#include "core/records/Clock.hpp"
#include "platform/audio/ChunkCutter.hpp"
#include "platform/audio/MonoResampler.hpp"
#include "platform/audio/SerialQueue.hpp"
#include "platform/audio/SourceTicker.hpp"
#include "platform/ndi/NDIRuntime.hpp"
#include "platform/ndi/NDISourceInfo.hpp"

namespace kelvane {

struct NDIInputOptions {
    // Null: the process's runtime (NDIRuntime::shared()).
    const NDIRuntime* runtime = nullptr;
    // Measures the time since the last audio frame; null: a monotonic clock.
    ClockPtr clock;
    // Tests drive the 0.1 s ticks themselves through NDIInput::tick().
    bool manualTicks = false;
};

// The audio of one NDI source as a live stream of 16 kHz mono chunks of 1600 samples.
// Whenever no audio arrives (no source chosen, no library, source not found, source silent
// for more than 3 s) the stream carries silence every 0.1 s and the receiving thread is
// asked every 2 s to look for the source again. The first 3 s of a dropout are not filled.
//
// Threads: the fields below `queue_` change only on `queue_`. One receiving thread per
// stream owns the finder and the receiver; it shares only a `CaptureRun` with the queue
// and holds the input weakly, so an owner that drops the input without stop() still ends
// the thread.
class NDIInput final : public AudioSource, public std::enable_shared_from_this<NDIInput> {
public:
    using OnLog = std::function<void(const std::string&)>;
    using Options = NDIInputOptions;

    static constexpr double sampleRate = ChunkCutter::sampleRate;
    static constexpr std::size_t chunkFrames = ChunkCutter::chunkFrames;
    static constexpr double retryInterval = 2.0;
    static constexpr int ticksPerRetry = 20;
    static constexpr double silenceAfter = 3.0;

    static std::shared_ptr<NDIInput> create(std::string sourceName, int channel, OnLog onLog, Options options = {});
    ~NDIInput() override;

    std::string name() const override { return name_; }
    AsyncStream<AudioChunk> start() override;
    void stop() override;

    // One step of the 0.1 s timer, queued behind the work already on the queue.
    void tick();
    // Blocks until the work queued so far has run (for tests).
    void drainQueue() { queue_.drain(); }

    // Whether the process's NDI runtime is usable (loads it on first use).
    static bool isAvailable();
    static std::optional<std::string> libraryPath();
    // The name under which our receivers appear to senders.
    static std::string receiverName();
    static boost::asio::awaitable<std::vector<NDISourceInfo>> discoverSources(double timeout);

    struct Private {};
    NDIInput(Private, std::string sourceName, int channel, OnLog onLog, Options options);

private:
    using Continuation = AsyncStream<AudioChunk>::Continuation;

    // Shared by the input and its receiving thread.
    struct CaptureRun {
        std::mutex lock;
        bool cancelled = false; // guarded by lock
        bool reconnect = false; // guarded by lock
        std::atomic<bool> ended{false};
        std::thread thread;
    };

    struct Block {
        std::vector<float> samples;
        int channels = 0;
        double rate = 0;
        bool channelMissing = false;
    };

    void startOnQueue(Continuation continuation);
    void teardown();
    void stopSequence();
    void onTick();
    void armTicker();
    void onBlock(Block block);
    void deliver(AudioChunk chunk);
    void log(std::string line);
    void startReceiving();
    void reapRuns(bool all);
    static void receive(const NDIAPI api, std::shared_ptr<CaptureRun> run, std::weak_ptr<NDIInput> weak,
                        std::shared_ptr<boost::asio::io_context> queue, std::string sourceName, int channel,
                        std::string receiverName);

    const std::string sourceName_;
    const int channel_;
    const OnLog onLog_;
    const NDIRuntime& runtime_;
    const ClockPtr clock_;
    const bool manualTicks_;
    const std::string name_;

    SerialQueue queue_;
    SourceTicker ticker_;

    std::optional<Continuation> continuation_;
    std::unique_ptr<MonoResampler> resampler_;
    ChunkCutter cutter_;
    bool running_ = false;
    bool connected_ = false;
    double lastFrame_ = -1e300;
    int silentTicks_ = 0;
    bool missingLogged_ = false;
    bool warnedChannel_ = false;
    std::shared_ptr<CaptureRun> capture_;
    // Runs that were cancelled and whose threads are still to be joined.
    std::vector<std::shared_ptr<CaptureRun>> retired_;
    std::uint64_t generation_ = 0;
};

using NDIInputPtr = std::shared_ptr<NDIInput>;

} // namespace kelvane
