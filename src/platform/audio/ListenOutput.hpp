#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/voice/ListenSink.hpp"
#include "platform/audio/PulseContext.hpp"
#include "platform/audio/SpinLock.hpp"

namespace kelvane {

class PulsePlayback;

// The operator's listen-in output: 16 kHz mono on the default PulseAudio sink, following it
// when the default changes, from a 2-second ring held near 60 ms of delay.
//
// Thread safety: `controlMutex_` serialises start and stop; the ring has its spin lock (the
// render callback and `push` meet only there); volume is an atomic; the output description
// has its own mutex and is refreshed when the server reports a change.
class ListenOutput final : public ListenSink {
public:
    static constexpr double sampleRate = 16000;
    static constexpr std::size_t capacity = 32000;

    class ListenError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    using Connect = std::function<PulseContextPtr()>;

    // `connect` defaults to the process's shared PulseAudio connection.
    explicit ListenOutput(Connect connect = {});
    ~ListenOutput() override;

    void start() override;
    void stop() override;
    void push(const AudioChunk& chunk) override;
    double volume() const override;
    void setVolume(double volume) override;
    std::string outputName() const override;
    bool outputIsSpeaker() const override;
    double bufferedSeconds() const override;

    std::int64_t underruns() const;
    double renderedSeconds() const;

    // The render function of the stream, open for tests and benchmarks: `frames` mono frames.
    void render(float* out, std::size_t frames);

private:
    struct Ring {
        std::vector<float> buffer = std::vector<float>(capacity, 0.0f);
        std::size_t read = 0;
        std::size_t count = 0;
        std::size_t primeLeft = 0;
        bool primed = false;
        std::int64_t underruns = 0;
        std::int64_t renderedFrames = 0;
    };
    struct OutputState {
        std::string name;
        bool speaker = false;
    };

    static void renderCallback(void* self, float* out, std::size_t frames, double latency);
    void refreshOutput() const;
    void resetRing();

    Connect connect_;
    mutable std::mutex controlMutex_;
    PulseContextPtr context_;
    std::unique_ptr<PulsePlayback> playback_;
    std::uint64_t listener_ = 0;

    mutable SpinLock ringLock_;
    Ring ring_;

    std::atomic<double> volume_{0.8};

    mutable std::mutex outputMutex_;
    mutable OutputState output_;
    // Set from the server's change events (main-loop thread); the next reader refreshes.
    mutable std::atomic<bool> outputDirty_{false};
};

} // namespace kelvane
