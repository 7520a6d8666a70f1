#include "platform/audio/ListenOutput.hpp"

#include <algorithm>
#include <cmath>

#include "platform/audio/PulseOutputDevices.hpp"
#include "platform/audio/PulsePlayback.hpp"

namespace kelvane {

namespace {

constexpr std::size_t trimAbove = 4800;
constexpr std::size_t trimTo = 960;
constexpr std::size_t leadIn = 480;
const char* const fallbackName = "Standard-Ausgabe";

} // namespace

ListenOutput::ListenOutput(Connect connect) : connect_(std::move(connect))
{
    if (!connect_) connect_ = &PulseOutputDevices::sharedContext;
}

ListenOutput::~ListenOutput() { stop(); }

void ListenOutput::start()
{
    {
        std::lock_guard control(controlMutex_);
        playback_.reset();
        if (context_ && listener_) context_->removeListener(listener_);
        listener_ = 0;
        try {
            context_ = connect_();
            PulsePlayback::Options options;
            options.streamName = "Reinhören";
            options.sampleRate = static_cast<std::uint32_t>(sampleRate);
            options.channels = 1;
            options.targetLatency = 0.03;
            playback_ = std::make_unique<PulsePlayback>(context_, options, &ListenOutput::renderCallback, this);
        } catch (const PulseError& e) {
            throw ListenError(e.what());
        } catch (const PulsePlayback::Error& e) {
            throw ListenError(e.what());
        }
        // The stream follows the default sink by itself; only the description needs refreshing.
        listener_ = context_->addListener([this](PulseContext::Facility facility, PulseContext::Change, std::uint32_t) {
            if (facility != PulseContext::Facility::source) outputDirty_ = true;
        });
    }
    outputDirty_ = true;
    refreshOutput();
}

void ListenOutput::stop()
{
    {
        std::lock_guard control(controlMutex_);
        playback_.reset();
        if (context_ && listener_) context_->removeListener(listener_);
        listener_ = 0;
    }
    resetRing();
}

void ListenOutput::resetRing()
{
    Ring fresh;
    std::lock_guard lock(ringLock_);
    std::swap(ring_, fresh);
}

void ListenOutput::push(const AudioChunk& chunk)
{
    if (chunk.samples.empty() || std::fabs(chunk.sampleRate - sampleRate) > 1.0) return;
    std::lock_guard lock(ringLock_);
    Ring& r = ring_;
    for (std::int16_t s : chunk.samples) {
        if (r.count == capacity) {
            r.read = (r.read + 1) % capacity;
            --r.count;
        }
        r.buffer[(r.read + r.count) % capacity] = static_cast<float>(s) / 32768.0f;
        ++r.count;
    }
    // Bounds the listening delay.
    if (r.count > trimAbove) {
        r.read = (r.read + r.count - trimTo) % capacity;
        r.count = trimTo;
    }
}

void ListenOutput::render(float* out, std::size_t frames)
{
    const float volume = static_cast<float>(volume_.load(std::memory_order_relaxed));
    std::lock_guard lock(ringLock_);
    Ring& r = ring_;
    r.renderedFrames += static_cast<std::int64_t>(frames);
    std::size_t i = 0;
    if (!r.primed) {
        if (r.count == 0) {
            std::fill(out, out + frames, 0.0f);
            return;
        }
        const std::size_t lead = r.primeLeft > 0 ? r.primeLeft : leadIn;
        const std::size_t silent = std::min(lead, frames);
        std::fill(out, out + silent, 0.0f);
        r.primeLeft = lead - silent;
        if (frames < lead) return;
        r.primed = true;
        i = silent;
    }
    const std::size_t copy = std::min(r.count, frames - i);
    for (std::size_t k = 0; k < copy; ++k) {
        out[i + k] = r.buffer[r.read] * volume;
        r.read = (r.read + 1) % capacity;
    }
    r.count -= copy;
    i += copy;
    if (i < frames) {
        std::fill(out + i, out + frames, 0.0f);
        r.primed = false;
        ++r.underruns;
    }
}

void ListenOutput::renderCallback(void* self, float* out, std::size_t frames, double)
{
    static_cast<ListenOutput*>(self)->render(out, frames);
}

double ListenOutput::volume() const { return volume_.load(); }

void ListenOutput::setVolume(double volume)
{
    if (std::isnan(volume)) return;
    volume_.store(std::clamp(volume, 0.0, 1.0));
}

void ListenOutput::refreshOutput() const
{
    if (!outputDirty_.exchange(false)) return;
    OutputState state{fallbackName, false};
    PulseContextPtr context;
    std::string playing;
    {
        std::lock_guard control(controlMutex_);
        context = context_;
        if (playback_) playing = playback_->sinkName();
    }
    if (context && !playing.empty()) {
        try {
            for (const auto& sink : PulseOutputDevices::sinkDetails(*context))
                if (sink.info.uid == playing) {
                    state.name = sink.info.name.empty() ? fallbackName : sink.info.name;
                    state.speaker = sink.info.transport == "builtin" && !sink.headphones;
                }
        } catch (const PulseError&) {
            // Keeps the fallback description; the next change event tries again.
        }
    }
    std::lock_guard lock(outputMutex_);
    output_ = std::move(state);
}

std::string ListenOutput::outputName() const
{
    refreshOutput();
    std::lock_guard lock(outputMutex_);
    return output_.name;
}

bool ListenOutput::outputIsSpeaker() const
{
    refreshOutput();
    std::lock_guard lock(outputMutex_);
    return output_.speaker;
}

double ListenOutput::bufferedSeconds() const
{
    std::lock_guard lock(ringLock_);
    return static_cast<double>(ring_.count) / sampleRate;
}

std::int64_t ListenOutput::underruns() const
{
    std::lock_guard lock(ringLock_);
    return ring_.underruns;
}

double ListenOutput::renderedSeconds() const
{
    std::lock_guard lock(ringLock_);
    return static_cast<double>(ring_.renderedFrames) / sampleRate;
}

} // namespace kelvane
