#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/records/AudioChunk.hpp"

namespace kelvane {

// Cuts converted 16 kHz samples into chunks of exactly 1600 and keeps the stream's time
// axis: a chunk's time is the number of samples handed out before it, real and silent
// alike, so the axis never jumps.
class ChunkCutter {
public:
    static constexpr double sampleRate = 16000.0;
    static constexpr std::size_t chunkFrames = 1600;

    ChunkCutter() { pending_.reserve(4 * chunkFrames); }

    // A new stream: the axis starts again at 0.
    void reset()
    {
        pending_.clear();
        produced_ = 0;
    }
    // Samples short of a chunk are given up (a device change, a lost source).
    void dropPending() { pending_.clear(); }

    std::vector<std::int16_t>& pending() { return pending_; }
    std::uint64_t produced() const { return produced_; }

    // Hands every whole chunk of `pending` to `deliver`.
    template <class Deliver> void cut(Deliver&& deliver)
    {
        std::size_t offset = 0;
        while (pending_.size() - offset >= chunkFrames) {
            auto first = pending_.begin() + static_cast<std::ptrdiff_t>(offset);
            deliver(AudioChunk{std::vector<std::int16_t>(first, first + chunkFrames), sampleRate, timeOfNext()});
            produced_ += chunkFrames;
            offset += chunkFrames;
        }
        if (offset > 0) pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(offset));
    }

    // One chunk of silence on the same axis.
    template <class Deliver> void silence(Deliver&& deliver)
    {
        deliver(AudioChunk{std::vector<std::int16_t>(chunkFrames, 0), sampleRate, timeOfNext()});
        produced_ += chunkFrames;
    }

private:
    double timeOfNext() const { return static_cast<double>(produced_) / sampleRate; }

    std::vector<std::int16_t> pending_;
    std::uint64_t produced_ = 0;
};

} // namespace kelvane
