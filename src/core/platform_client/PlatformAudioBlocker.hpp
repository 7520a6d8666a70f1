#pragma once

// Cuts the heard audio, in chunks at the input's own rate, into the sender link's blocks:
// 16 kHz, 1600 samples (100 ms), 3200 bytes of 16-bit little-endian samples each.
//
// Not shared by itself: the online-sending part guards it, together with its LevelMeter, with
// one lock, and sends the blocks after releasing it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelvane {

class PlatformAudioBlocker {
public:
    static constexpr double rate = 16000.0;
    static constexpr std::size_t blockSamples = 1600;
    static constexpr std::size_t blockBytes = blockSamples * 2;

    PlatformAudioBlocker();

    // The finished blocks, oldest first; at most `maxBacklog` of them, the newest, so a link
    // that fell behind never makes one call return more than five seconds. A rate of 16000, 0 or
    // below (or below 1000 Hz, or no number) takes the samples as they are; any other is resampled
    // linearly within the chunk.
    std::vector<std::string> push(std::span<const std::int16_t> samples, double sampleRate);
    // Drops the remainder, so no audio of an earlier link goes out on a new one.
    void discard() { rest_.clear(); }

    const std::vector<std::int16_t>& rest() const { return rest_; }
    std::size_t maxBacklog = 50;

private:
    // 16 kHz samples not yet sent; fewer than blockSamples after every call.
    std::vector<std::int16_t> rest_;
};

// The peak of the samples since the last read, as a fraction of 32768.
class LevelMeter {
public:
    void push(std::span<const std::int16_t> samples);
    // The peak, and starts again at 0.
    double collect();
    double peak() const { return peak_; }

private:
    double peak_ = 0;
};

// How long the sender link has been lost, and whether to give up on the platform and send
// locally. Times are seconds on one clock.
class PlatformFallback {
public:
    explicit PlatformFallback(double limit) : limit_(limit) {}

    void connected() { disconnectedSince_.reset(); }
    // The first moment of a loss is kept through repeated failures of one outage.
    void disconnected(double now)
    {
        if (!disconnectedSince_) disconnectedSince_ = now;
    }
    bool shouldLocal(double now) const { return disconnectedSince_ && now - *disconnectedSince_ >= limit_; }

    double limit() const { return limit_; }
    std::optional<double> disconnectedSince() const { return disconnectedSince_; }

    bool operator==(const PlatformFallback&) const = default;

private:
    double limit_;
    std::optional<double> disconnectedSince_;
};

} // namespace kelvane
