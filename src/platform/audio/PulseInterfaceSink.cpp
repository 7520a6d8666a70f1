/*
 * Carries mono samples from a pushing thread to chosen channels of a PulseAudio sink. push()
 * writes into the ring of a shared render state; the stream's write callback, render(), pulls from
 * it, spreads the signal over the target channels and notes when each onset will be heard. start()
 * builds a new state and stream, and stop() drops both, so buffered audio, onsets and counters end
 * with the stream while the gain carries over. Methods that read the state work on their own
 * shared pointer to it and return zero or empty values when stopped.
 */
#include "platform/audio/PulseInterfaceSink.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

#include "core/voice/InterfaceRing.hpp"
#include "platform/audio/PulseOutputDevices.hpp"
#include "platform/audio/PulsePlayback.hpp"
#include "platform/audio/SpinLock.hpp"

namespace kelvane {

namespace {

// Longest stretch rendered in one pass, about 171 ms at 48 kHz. render() splits larger requests
// instead of growing the buffer.
constexpr std::size_t scratchFrames = 8192;
constexpr std::size_t keptOnsets = 50;
constexpr double ringSeconds = 2.0;

} // namespace

struct PulseInterfaceSink::RenderState {
    RenderState(int deviceChannels, const std::vector<std::int64_t>& targets, ClockPtr clock)
        : ring(ringSeconds), channels(deviceChannels), isTarget(static_cast<std::size_t>(deviceChannels), 0),
          clock(std::move(clock)), scratch(scratchFrames, 0.0f)
    {
        // Targets count from 0, and those outside the device are dropped: with 4 channels, {1, 4}
        // marks channel 1 only.
        for (std::int64_t t : targets)
            if (t >= 0 && t < deviceChannels) isTarget[static_cast<std::size_t>(t)] = 1;
    }

    SpinLock ringLock;
    InterfaceRing ring;
    const int channels;
    std::vector<char> isTarget;
    std::atomic<double> deviceLatency{0};
    std::atomic<float> gain{1.0f};
    std::atomic<double> lastRender{0};
    ClockPtr clock;

    // Newest onsets, a circular list of at most 50, so the callback never allocates.
    SpinLock onsetLock;
    std::array<Onset, keptOnsets> onsets{};
    std::size_t onsetStart = 0;
    std::size_t onsetCount = 0;

    std::vector<float> scratch;
};

PulseInterfaceSink::SinkError PulseInterfaceSink::SinkError::channels(std::int64_t deviceChannels)
{
    return SinkError(Kind::channels, "Kanal gibt es am Gerät nicht (" + std::to_string(deviceChannels) + " Ausgänge)");
}

PulseInterfaceSink::SinkError PulseInterfaceSink::SinkError::audioUnit(const std::string& step, int status)
{
    return SinkError(Kind::audioUnit, "Audio-Ausgabe: " + step + " fehlgeschlagen (" + std::to_string(status) + ")");
}

PulseInterfaceSink::SinkError PulseInterfaceSink::SinkError::deviceMissing()
{
    return SinkError(Kind::deviceMissing, "Gerät nicht angeschlossen");
}

PulseInterfaceSink::PulseInterfaceSink(ClockPtr clock, Connect connect)
    : clock_(clock ? std::move(clock) : std::make_shared<WallClock>()), connect_(std::move(connect))
{
    if (!connect_) connect_ = &PulseOutputDevices::sharedContext;
}

// Members are destroyed in reverse order, which would free `state_` before `playback_` while the
// callback may still use it; stop() enforces the right order.
PulseInterfaceSink::~PulseInterfaceSink() { stop(); }

std::shared_ptr<PulseInterfaceSink::RenderState> PulseInterfaceSink::makeRenderState(
    int deviceChannels, const std::vector<std::int64_t>& targets, ClockPtr clock)
{
    return std::make_shared<RenderState>(deviceChannels, targets,
                                         clock ? std::move(clock) : std::make_shared<WallClock>());
}

void PulseInterfaceSink::render(void* opaque, float* out, std::size_t frames, double latency)
{
    auto& s = *static_cast<RenderState*>(opaque);
    const double now = s.clock->now();
    // Relaxed order is enough: the value stands alone and no other data is published through it.
    s.lastRender.store(now, std::memory_order_relaxed);
    const float gain = s.gain.load(std::memory_order_relaxed);
    // The server's latency says when the first frame of this buffer will be heard.
    const double base = now + (latency >= 0 ? latency : s.deviceLatency.load(std::memory_order_relaxed));
    const auto channels = static_cast<std::size_t>(s.channels);
    std::array<InterfaceRing::Onset, 16> found{};
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t n = std::min(scratchFrames, frames - done);
        std::size_t foundCount = 0;
        {
            std::lock_guard lock(s.ringLock);
            s.ring.render(s.scratch.data(), static_cast<std::int64_t>(n), gain);
            // Keeps the last 16 onsets of a pass. With 20 found, numbers 16 to 19 overwrite slots
            // 0 to 3, and the loop below starts at 20 - 16 = 4, so they are still read oldest
            // first.
            for (const auto& onset : s.ring.onsets()) found[foundCount++ % found.size()] = onset;
        }
        if (foundCount > 0) {
            // Taken only after `ringLock` is released, so the two spin locks are never nested and
            // a reader of onsets does not hold up push().
            std::lock_guard lock(s.onsetLock);
            const std::size_t first = foundCount > found.size() ? foundCount - found.size() : 0;
            for (std::size_t k = first; k < foundCount; ++k) {
                const auto& onset = found[k % found.size()];
                // An onset's frame counts from the start of this pass, so `done` is added. With
                // base 100.02, done 8192 and frame 1408, the onset is heard 9600 frames later, at
                // 100.22 for a rate of 48000.
                const Onset item{onset.position,
                                 base + static_cast<double>(done + static_cast<std::size_t>(onset.frame)) /
                                            InterfaceRing::sampleRate};
                // While the list is not full this is the next free slot. At 50 entries the index
                // wraps to `onsetStart`, the oldest entry is overwritten and the start moves on by
                // one.
                s.onsets[(s.onsetStart + s.onsetCount) % keptOnsets] = item;
                if (s.onsetCount < keptOnsets)
                    ++s.onsetCount;
                else
                    s.onsetStart = (s.onsetStart + 1) % keptOnsets;
            }
        }
        float* dst = out + done * channels;
        // Channels that are not targets get explicit zeros, so nothing left in the buffer is
        // heard. In a 4-channel stream, frame 2 of channel 1 is at index 2 * 4 + 1 = 9.
        for (std::size_t f = 0; f < n; ++f)
            for (std::size_t c = 0; c < channels; ++c) dst[f * channels + c] = s.isTarget[c] ? s.scratch[f] : 0.0f;
        done += n;
    }
}

void PulseInterfaceSink::pushInto(RenderState& state, std::span<const float> samples, double position)
{
    std::lock_guard lock(state.ringLock);
    state.ring.push(samples, position);
}

// Stops first, so a start that throws leaves the sink stopped rather than on the old device.
// Connecting, looking up the sink and opening the stream happen without `mutex_`, since they can
// block; the members are set only once everything has succeeded.
void PulseInterfaceSink::start(const std::string& deviceUID, const InterfaceChannels& channels)
{
    stop();
    PulseContextPtr context;
    try {
        context = connect_();
    } catch (const PulseError&) {
        // PulseError carries only text, so -1 fills the status.
        throw SinkError::audioUnit("AUHAL suchen", -1);
    }
    std::optional<PulseContext::Device> sink;
    try {
        sink = context->sinkByName(deviceUID);
    } catch (const PulseError&) {
        throw SinkError::audioUnit("AUHAL suchen", -1);
    }
    if (!sink) throw SinkError::deviceMissing();
    const std::int64_t n = sink->channels;
    const auto targets = channels.targets(n);
    if (!targets) throw SinkError::channels(n);

    auto state = makeRenderState(static_cast<int>(n), *targets, clock_);
    {
        // A gain set while stopped takes effect here, before the first callback.
        std::lock_guard lock(mutex_);
        state->gain.store(static_cast<float>(gainValue_));
    }
    PulsePlayback::Options options;
    options.streamName = "Dolmetsch-Ausgabe";
    options.sinkName = deviceUID;
    options.sampleRate = 48000;
    options.channels = static_cast<int>(n);
    options.channelNames = sink->channelNames;
    options.targetLatency = 0.02;
    std::unique_ptr<PulsePlayback> playback;
    try {
        // The stream gets a raw pointer and does not own the state; this object has to keep the
        // state alive until the stream is destroyed.
        playback = std::make_unique<PulsePlayback>(context, options, &PulseInterfaceSink::render, state.get());
    } catch (const PulsePlayback::Error& e) {
        throw SinkError::audioUnit(e.step(), e.status());
    }
    // Fallback for callbacks that report a negative latency; it reads 0 until this store.
    state->deviceLatency.store(playback->latency());
    std::lock_guard lock(mutex_);
    playback_ = std::move(playback);
    state_ = std::move(state);
}

// Both pointers are moved out under the lock and destroyed after it, so closing the stream does
// not block other callers on `mutex_`. A second call finds null pointers and does nothing.
void PulseInterfaceSink::stop()
{
    std::unique_ptr<PulsePlayback> playback;
    std::shared_ptr<RenderState> state;
    {
        std::lock_guard lock(mutex_);
        playback = std::move(playback_);
        state = std::move(state_);
    }
    // The stream goes first: its callback uses the render state until it is disconnected.
    playback.reset();
    state.reset();
}

// The returned copy keeps the state alive while the caller uses it, even if stop() runs meanwhile.
std::shared_ptr<PulseInterfaceSink::RenderState> PulseInterfaceSink::currentState() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

void PulseInterfaceSink::push(std::span<const float> samples, double position)
{
    if (auto state = currentState()) pushInto(*state, samples, position);
}

double PulseInterfaceSink::gain() const
{
    std::lock_guard lock(mutex_);
    return gainValue_;
}

void PulseInterfaceSink::setGain(double gain)
{
    // std::clamp would pass NaN through and it would reach the samples. Other values are limited:
    // -1 becomes 0, 12 becomes 8.
    if (std::isnan(gain)) return;
    gain = std::clamp(gain, 0.0, 8.0);
    std::shared_ptr<RenderState> state;
    {
        std::lock_guard lock(mutex_);
        gainValue_ = gain;
        state = state_;
    }
    if (state) state->gain.store(static_cast<float>(gain));
}

// Tells whether a stream is held, not whether its callback still fires; lastRenderAt() shows that.
bool PulseInterfaceSink::isRunning() const
{
    std::lock_guard lock(mutex_);
    return playback_ != nullptr;
}

LevelStats::Level PulseInterfaceSink::takeLevel()
{
    auto state = currentState();
    if (!state) return {};
    std::lock_guard lock(state->ringLock);
    return state->ring.level.take();
}

std::vector<InterfaceSink::Onset> PulseInterfaceSink::takeOnsets()
{
    auto state = currentState();
    if (!state) return {};
    std::vector<Onset> out;
    // Reserved before the spin lock is taken, so push_back does not allocate while render() may be
    // spinning on it.
    out.reserve(keptOnsets);
    std::lock_guard lock(state->onsetLock);
    for (std::size_t k = 0; k < state->onsetCount; ++k)
        out.push_back(state->onsets[(state->onsetStart + k) % keptOnsets]);
    // Emptying the list under the same lock hands out each stored onset once.
    state->onsetStart = 0;
    state->onsetCount = 0;
    return out;
}

double PulseInterfaceSink::deviceLatency() const
{
    auto state = currentState();
    return state ? state->deviceLatency.load() : 0.0;
}

double PulseInterfaceSink::bufferedSeconds() const
{
    auto state = currentState();
    if (!state) return 0;
    std::lock_guard lock(state->ringLock);
    return state->ring.bufferedSeconds();
}

std::int64_t PulseInterfaceSink::underruns() const
{
    auto state = currentState();
    if (!state) return 0;
    std::lock_guard lock(state->ringLock);
    return state->ring.underruns();
}

// Clock time of the latest callback, or 0 when stopped or before the first one.
double PulseInterfaceSink::lastRenderAt() const
{
    auto state = currentState();
    return state ? state->lastRender.load() : 0.0;
}

} // namespace kelvane
