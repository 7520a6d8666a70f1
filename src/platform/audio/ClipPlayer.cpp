#include "platform/audio/ClipPlayer.hpp"

#include <algorithm>
#include <chrono>

#include "platform/audio/PulseOutputDevices.hpp"
#include "platform/audio/PulsePlayback.hpp"

namespace kelvane {

namespace {

using ClipClock = std::chrono::steady_clock;

// Past the last rendered frame: what the server and the device still hold, plus a margin.
constexpr auto clipDrainMargin = std::chrono::milliseconds(80);
// How often a clip that should be through by now is looked at again (an output that fell behind).
constexpr auto clipRecheck = std::chrono::milliseconds(100);

ClipClock::duration clipSeconds(double seconds)
{
    return std::chrono::duration_cast<ClipClock::duration>(std::chrono::duration<double>(std::max(0.0, seconds)));
}

} // namespace

struct ClipPlayer::Playing {
    AudioClip clip;
    std::atomic<std::size_t> position{0};
    ClipClock::time_point due;
    // Every frame went to the server; closed at `due`.
    bool draining = false;
    // Last, so the stream is closed before the clip it reads goes.
    std::unique_ptr<PulsePlayback> playback;

    bool through() const { return position.load(std::memory_order_acquire) >= clip.frames(); }
};

ClipPlayer::ClipPlayer(Connect connect) : connect_(std::move(connect))
{
    if (!connect_) connect_ = &PulseOutputDevices::sharedContext;
    worker_ = std::thread([this] { run(); });
}

ClipPlayer::~ClipPlayer()
{
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void ClipPlayer::play(std::string bytes)
{
    {
        std::lock_guard lock(mutex_);
        pending_ = std::move(bytes);
        ++request_;
    }
    wake_.notify_all();
}

void ClipPlayer::stop()
{
    {
        std::lock_guard lock(mutex_);
        pending_.reset();
        ++request_;
        if (current_) current_->due = ClipClock::now();
        if (current_) current_->draining = true;
    }
    wake_.notify_all();
}

ClipPlayer::Counts ClipPlayer::counts() const
{
    std::lock_guard lock(mutex_);
    Counts out = counts_;
    out.busy = decoding_ || pending_.has_value() || current_ != nullptr;
    out.playingSeconds = current_ ? current_->clip.seconds() : 0.0;
    return out;
}

void ClipPlayer::render(void* user, float* out, std::size_t frames, double)
{
    auto& playing = *static_cast<Playing*>(user);
    const auto width = static_cast<std::size_t>(playing.clip.channels);
    const std::size_t total = playing.clip.frames();
    const std::size_t at = playing.position.load(std::memory_order_relaxed);
    const std::size_t count = at < total ? std::min(frames, total - at) : 0;
    std::copy_n(playing.clip.samples.data() + at * width, count * width, out);
    std::fill(out + count * width, out + frames * width, 0.0f);
    playing.position.store(at + count, std::memory_order_release);
}

void ClipPlayer::run()
{
    std::unique_lock lock(mutex_);
    // Streams open and close outside the lock: both wait for PulseAudio's main loop.
    auto close = [&](std::unique_ptr<Playing> playing) {
        if (!playing) return;
        lock.unlock();
        playing.reset();
        lock.lock();
    };
    while (!closing_) {
        if (pending_) {
            std::string bytes = std::move(*pending_);
            pending_.reset();
            const std::uint64_t request = request_;
            decoding_ = true;
            // A new clip ends the one playing before it is decoded.
            close(std::move(current_));
            lock.unlock();
            std::unique_ptr<Playing> next;
            std::optional<std::string> outputError;
            if (auto clip = AudioClipDecoder::decode(bytes)) {
                next = std::make_unique<Playing>();
                next->clip = std::move(*clip);
                PulsePlayback::Options options;
                options.streamName = "Hörprobe";
                options.sampleRate = static_cast<std::uint32_t>(next->clip.sampleRate);
                options.channels = next->clip.channels;
                // Nothing waits on this sound; a longer buffer means fewer wake-ups.
                options.targetLatency = 0.1;
                try {
                    next->playback =
                        std::make_unique<PulsePlayback>(connect_(), options, &ClipPlayer::render, next.get());
                } catch (const PulseError& e) {
                    outputError = e.what();
                } catch (const PulsePlayback::Error& e) {
                    outputError = e.what();
                }
                if (!next->playback) next.reset();
            }
            lock.lock();
            decoding_ = false;
            if (request != request_ || closing_) {
                // Overtaken by a newer clip or a stop while it was decoded.
                close(std::move(next));
                continue;
            }
            if (!next) {
                ++counts_.dropped;
                if (outputError) counts_.outputError = outputError;
                continue;
            }
            ++counts_.started;
            counts_.outputError.reset();
            next->due = ClipClock::now() + clipSeconds(next->clip.seconds()) + clipDrainMargin;
            current_ = std::move(next);
            continue;
        }
        if (!current_) {
            wake_.wait(lock);
            continue;
        }
        if (ClipClock::now() < current_->due) {
            wake_.wait_until(lock, current_->due);
            continue;
        }
        if (current_->draining) {
            close(std::move(current_));
            continue;
        }
        if (!current_->through()) {
            current_->due = ClipClock::now() + clipRecheck;
            continue;
        }
        // The last frames are still on their way to the speaker.
        Playing* playing = current_.get();
        lock.unlock();
        const double latency = playing->playback->latency();
        lock.lock();
        if (current_.get() != playing) continue;
        current_->draining = true;
        current_->due = ClipClock::now() + clipSeconds(latency) + clipDrainMargin;
    }
    close(std::move(current_));
}

} // namespace kelvane
