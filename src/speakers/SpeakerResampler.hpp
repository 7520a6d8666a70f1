#pragma once

// Audio of any rate to the 16 kHz float samples of the speaker model: a plain average of the
// input samples each output sample covers when going down, linear interpolation going up.
// Cheap enough for every input chunk on the engine strand; it filters nothing beyond the
// average, which the speaker and pitch analysis do not need.

#include <cstdint>
#include <span>
#include <vector>

namespace kelvane {

struct SpeakerResampler {
    SpeakerResampler() = delete;
    static constexpr double targetRate = 16000;

    static std::vector<float> to16k(std::span<const float> samples, double sampleRate);
    // 16-bit samples scaled by 1/32768 first.
    static std::vector<float> to16k(std::span<const std::int16_t> samples, double sampleRate);
    // The same into `out`, whose storage is reused from call to call.
    static void to16k(std::span<const std::int16_t> samples, double sampleRate, std::vector<float>& out);
    // FFmpeg's resampler, for whole recordings (SpeakerEmbedder.cpp).
    static std::vector<float> convert(std::span<const float> samples, double from, double to);
};

} // namespace kelvane
