#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "core/records/Clock.hpp"
#include "core/voice/InterfaceSink.hpp"
#include "platform/audio/PulseContext.hpp"

namespace kelvane {

class PulsePlayback;

// Plays one mono 48 kHz signal on chosen channels of a PulseAudio sink (the sink's channel
// map, no remixing), pulling from an InterfaceRing in the stream's write callback.
//
// Thread safety: `mutex_` guards `playback_`, `state_` and `gainValue_`; the render state's
// own spin locks guard the ring and the onset list, its gain and render time are atomics.
// The render callback takes only the spin locks. Lock order: `mutex_` is never taken while
// a render-state lock is held.
class PulseInterfaceSink final : public InterfaceSink {
public:
    class SinkError : public std::runtime_error {
    public:
        enum class Kind { channels, audioUnit, deviceMissing };
        static SinkError channels(std::int64_t deviceChannels);
        static SinkError audioUnit(const std::string& step, int status);
        static SinkError deviceMissing();
        Kind kind() const { return kind_; }

    private:
        SinkError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
        Kind kind_;
    };

    using Connect = std::function<PulseContextPtr()>;

    // `connect` defaults to the process's shared PulseAudio connection.
    explicit PulseInterfaceSink(ClockPtr clock = nullptr, Connect connect = {});
    ~PulseInterfaceSink() override;

    void start(const std::string& deviceUID, const InterfaceChannels& channels) override;
    void stop() override;
    void push(std::span<const float> samples, double position) override;
    double gain() const override;
    void setGain(double gain) override;
    bool isRunning() const override;
    LevelStats::Level takeLevel() override;
    std::vector<Onset> takeOnsets() override;
    double deviceLatency() const override;
    double bufferedSeconds() const override;
    std::int64_t underruns() const override;
    double lastRenderAt() const override;

    struct RenderState;

    // The render callback, open for benchmarks: fills `frames` interleaved frames.
    static void render(void* state, float* interleaved, std::size_t frames, double latency);
    static std::shared_ptr<RenderState> makeRenderState(int deviceChannels, const std::vector<std::int64_t>& targets,
                                                        ClockPtr clock);
    static void pushInto(RenderState& state, std::span<const float> samples, double position);

private:
    std::shared_ptr<RenderState> currentState() const;

    ClockPtr clock_;
    Connect connect_;
    mutable std::mutex mutex_;
    std::unique_ptr<PulsePlayback> playback_;
    std::shared_ptr<RenderState> state_;
    double gainValue_ = 1.0;
};

} // namespace kelvane
