#pragma once

// Speech pauses in a stream of audio: 20 ms frames (at 16 kHz) quieter than a fifth of the
// decaying peak level, or than an absolute floor, for at least 0.8 s. A pause is reported once
// per quiet run; while the run lasts, `lastPauseTime` follows its end. A plain value.

#include <optional>
#include <span>
#include <vector>

namespace kelvane {

class SpeechPauseTracker {
public:
    static constexpr std::size_t frameSamples = 320;
    static constexpr float floorRMS = 0.002f;
    static constexpr float relative = 0.2f;
    static constexpr float levelDecaySeconds = 3.0f;

    // Samples at full scale ±1; `time` is that of the first given sample. True when a pause
    // began during this call.
    bool feed(std::span<const float> samples, double time, double sampleRate);
    void reset();

    // End of the latest quiet frame of the latest reported pause.
    const std::optional<double>& lastPauseTime() const { return lastPauseTime_; }
    float level() const { return level_; }
    double quietSeconds() const { return quietSeconds_; }
    // Samples held over for the next frame; fewer than a frame.
    std::size_t held() const { return partial_.size(); }

private:
    float level_ = 0;
    std::vector<float> partial_;
    double quietSeconds_ = 0;
    bool reported_ = false;
    std::optional<double> lastPauseTime_;
};

} // namespace kelvane
