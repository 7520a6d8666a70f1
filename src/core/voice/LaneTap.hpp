#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "core/records/AudioChunk.hpp"

namespace kelvane {

// The real-time view of one lane's stream. The lane writes ahead of the wall clock; the tap
// keeps what was written, indexed by frame position on its own timeline (frame 0 at the
// start wall time), and hands out what has become due. It keeps at most 4 s and gives at
// most 0.5 s per drain, so a stalled consumer gets the newest audio, not a growing delay.
//
// Thread safety: every member takes the tap's lock for its field work only; resampling in
// record() happens outside it.
class LaneTap {
public:
    static constexpr double defaultSampleRate = 16000;

    struct Drained {
        // Largest absolute sample / 32767, at most 1.
        double peak = 0;
        AudioChunk chunk;
    };

    explicit LaneTap(double sampleRate = defaultSampleRate);

    double sampleRate() const { return sampleRate_; }
    // Frame 0 is `wall`; the buffer empties. Enabled or not stays as it is.
    void start(double wall);
    // A change empties the buffer and aligns it with `now`, so nothing recorded before
    // enabling is ever drained.
    void setEnabled(bool on, double now);
    bool isEnabled() const;
    // `chunk.time` is its position in the lane's stream, seconds.
    void record(const AudioChunk& chunk);
    std::optional<Drained> drain(double now);

    // Linear; rates that are not positive or differ by less than 1 return the input.
    static std::vector<std::int16_t> resample(std::span<const std::int16_t> samples, double from, double to);

private:
    std::int64_t framePosition(double wall) const;

    const double sampleRate_;
    const std::int64_t maxBufferedFrames_;
    const std::int64_t maxDrainFrames_;
    mutable std::mutex mutex_;
    bool enabled_ = false;
    std::optional<double> startWall_;
    std::int64_t bufferStart_ = 0;
    std::vector<std::int16_t> buffer_;
    std::optional<std::int64_t> lastEnd_;
};

} // namespace kelvane
