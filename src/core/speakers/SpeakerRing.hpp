#pragma once

// The most recent audio of the speaker recognition: a fixed number of samples in a ring, so
// appending never moves what is kept and never allocates after construction.

#include <cstddef>
#include <span>
#include <vector>

namespace kelvane {

class SpeakerRing {
public:
    explicit SpeakerRing(std::size_t capacity) : buffer_(capacity) {}

    // Keeps the newest `capacity` samples of what it held and `samples`.
    void append(std::span<const float> samples);
    void clear()
    {
        start_ = 0;
        count_ = 0;
    }

    std::size_t size() const { return count_; }
    std::size_t capacity() const { return buffer_.size(); }
    bool full() const { return count_ == buffer_.size(); }
    // Oldest first.
    std::vector<float> window() const;
    // Of what it holds, without copying it out; 0 when empty.
    float rms() const;

private:
    std::vector<float> buffer_;
    // Index of the oldest sample.
    std::size_t start_ = 0;
    std::size_t count_ = 0;
};

} // namespace kelvane
