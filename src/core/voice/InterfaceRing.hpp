#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/voice/LevelStats.hpp"

namespace kelvane {

// Jitter ring of one audio-interface line at 48 kHz, between the pushing pump and the
// device's render callback. It waits for a 40 ms cushion, fades in, fades out on an
// underrun instead of clicking, cuts a backlog above 0.25 s back to 40 ms and reports the
// sound onsets it plays with their stream positions, from which the line's latency is measured.
//
// No lock of its own: the sink holds one around every call. `render` allocates nothing in
// the steady state (the onset list keeps its storage).
class InterfaceRing {
public:
    static constexpr double sampleRate = 48000;
    static constexpr std::int64_t primeFrames = 1920;
    static constexpr std::int64_t maxFrames = 12000;
    static constexpr double primeSeconds = 0.04;
    static constexpr double maxSeconds = 0.25;

    struct Onset {
        // Stream position of the sample that starts the sound.
        double position = 0;
        // Frame offset within the render call that found it.
        std::int64_t frame = 0;
        bool operator==(const Onset&) const = default;
    };

    // Capacity = capacitySeconds × 48000 frames, at least one.
    explicit InterfaceRing(double capacitySeconds);

    // `position`: stream position in seconds of samples[0].
    void push(std::span<const float> samples, double position);
    // Writes exactly `frames` values into `out`.
    void render(float* out, std::int64_t frames, float gain);

    std::int64_t capacity() const { return static_cast<std::int64_t>(buffer_.size()); }
    std::int64_t count() const { return count_; }
    double bufferedSeconds() const { return static_cast<double>(count_) / sampleRate; }
    std::int64_t underruns() const { return underruns_; }
    std::int64_t trims() const { return trims_; }
    std::int64_t renderedFrames() const { return renderedFrames_; }
    std::optional<double> readPosition() const { return readPosition_; }
    bool primed() const { return primed_; }
    std::int64_t primeLeft() const { return primeLeft_; }
    // Onsets of the most recent render call only.
    const std::vector<Onset>& onsets() const { return onsets_; }

    LevelStats level;

private:
    void advanceRead(std::int64_t frames);

    std::vector<float> buffer_;
    std::int64_t read_ = 0;
    std::int64_t count_ = 0;
    bool primed_ = false;
    std::int64_t primeLeft_ = 0;
    std::int64_t fadeInLeft_ = 0;
    // Both start "long ago", so the first sound after creation follows a long silence.
    std::int64_t silentRun_ = (std::int64_t{1} << 62) - 1;
    std::int64_t quietRun_ = (std::int64_t{1} << 62) - 1;
    float lastOut_ = 0;
    std::optional<double> readPosition_;
    std::optional<double> writePosition_;
    std::int64_t underruns_ = 0;
    std::int64_t trims_ = 0;
    std::int64_t renderedFrames_ = 0;
    std::vector<Onset> onsets_;
};

} // namespace kelvane
