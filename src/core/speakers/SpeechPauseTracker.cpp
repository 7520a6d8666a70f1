/*
 * Finds pauses by cutting the audio into fixed frames and comparing the RMS of each with a level
 * that jumps up at once and fades slowly. Calls may bring any number of samples: an incomplete
 * frame waits in partial_ and opens the next call. Level, quiet time and held samples carry over
 * between calls, so an unrelated stream needs reset first.
 */
#include "core/speakers/SpeechPauseTracker.hpp"

#include <algorithm>
#include <cmath>

#include "core/speakers/GenderSwitch.hpp"

namespace kelvane {

bool SpeechPauseTracker::feed(std::span<const float> samples, double time, double sampleRate)
{
    const std::size_t before = partial_.size();
    const std::size_t total = before + samples.size();
    // A rate that isn't positive, NaN included, drops the samples and leaves the state as it was.
    if (!(sampleRate > 0)) return false;
    if (total < frameSamples) {
        partial_.insert(partial_.end(), samples.begin(), samples.end());
        return false;
    }
    const double frameSeconds = static_cast<double>(frameSamples) / sampleRate;
    const float decay = std::exp(-static_cast<float>(frameSeconds) / levelDecaySeconds);
    // The clock starts at the first held sample: with 100 held at 16 kHz, 6.25 ms before `time`.
    double t = time - static_cast<double>(before) / sampleRate;
    // The held samples come first, then the new ones, without copying them together.
    auto sample = [&](std::size_t i) { return i < before ? partial_[i] : samples[i - before]; };
    bool began = false;
    std::size_t at = 0;
    for (; at + frameSamples <= total; at += frameSamples) {
        float sum = 0;
        for (std::size_t i = at; i < at + frameSamples; ++i) {
            const float x = sample(i);
            sum += x * x;
        }
        const float rms = std::sqrt(sum / static_cast<float>(frameSamples));
        // Raising the level before the test measures a sudden loud frame against itself, not
        // against the older, lower level.
        level_ = std::max(level_ * decay, rms);
        t += frameSeconds;
        if (rms < std::max(level_ * relative, floorRMS)) {
            quietSeconds_ += frameSeconds;
            if (reported_) {
                lastPauseTime_ = t;
            } else if (quietSeconds_ >= GenderSwitch::minPauseSeconds) {
                reported_ = true;
                lastPauseTime_ = t;
                began = true;
            }
        } else {
            reported_ = false;
            quietSeconds_ = 0;
        }
    }
    // At least one frame went, so what is left lies among the new samples.
    partial_.assign(samples.begin() + static_cast<std::ptrdiff_t>(at - before), samples.end());
    return began;
}

void SpeechPauseTracker::reset()
{
    level_ = 0;
    partial_.clear();
    quietSeconds_ = 0;
    reported_ = false;
    lastPauseTime_.reset();
}

} // namespace kelvane
