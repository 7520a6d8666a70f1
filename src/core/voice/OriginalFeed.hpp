#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "core/records/AudioChunk.hpp"

namespace kelvane {

// Re-times audio that arrives in uneven blocks at any rate (the sermon input, audio from the
// online platform) for one interface line: converts it to 48 kHz and releases it in steady
// portions paced by the caller's clock, after a cushion of 0.12 s. The positions it hands out
// run on without gaps, so the line's ring never sees a discontinuity.
//
// No lock of its own: the interface-output controller guards it.
class OriginalFeed {
public:
    static constexpr double sampleRate = 48000;
    static constexpr double primeSeconds = 0.12;
    static constexpr double maxSeconds = 0.5;
    static constexpr std::size_t primeSamples = 5760;
    static constexpr std::size_t maxSamples = 24000;

    struct Released {
        std::vector<float> samples;
        // Stream position of samples[0].
        double position = 0;
    };

    // The chunk's time is not used; positions come from release() alone.
    void add(const AudioChunk& chunk);
    void add(std::span<const float> samples, double rate);
    // What has become due since the previous call; `now` in seconds.
    std::optional<Released> release(double now);
    // Empties the queue and waits for a new cushion; the position runs on.
    void reset();

    std::size_t queued() const { return queue_.size(); }
    double queuedSeconds() const { return static_cast<double>(queue_.size()) / sampleRate; }
    bool primed() const { return primed_; }
    double position() const { return position_; }

private:
    template <class Sample> void addConverted(std::span<const Sample> samples, double rate, float scale);

    std::deque<float> queue_;
    bool primed_ = false;
    double owed_ = 0;
    double last_ = 0;
    double position_ = 0;
};

} // namespace kelvane
