#include "speakers/SpeakerResampler.hpp"

#include <algorithm>
#include <cmath>

namespace kelvane {

namespace {

template <class Sample, class Scale>
void resampleTo16k(std::span<const Sample> in, double sampleRate, std::vector<float>& out, Scale scale)
{
    out.clear();
    if (!(sampleRate > 0) || in.empty()) return;
    if (std::abs(sampleRate - SpeakerResampler::targetRate) <= 1) {
        out.resize(in.size());
        for (std::size_t i = 0; i < in.size(); ++i) out[i] = scale(in[i]);
        return;
    }
    const double ratio = sampleRate / SpeakerResampler::targetRate;
    const auto count = static_cast<std::size_t>(static_cast<double>(in.size()) / ratio);
    out.resize(count);
    const std::size_t last = in.size() - 1;
    if (ratio >= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            const auto from = static_cast<std::size_t>(ratio * static_cast<double>(i));
            auto to = std::min(in.size(), static_cast<std::size_t>(ratio * static_cast<double>(i + 1)));
            to = std::max(to, std::min(from + 1, in.size()));
            float sum = 0;
            for (std::size_t k = from; k < to; ++k) sum += scale(in[k]);
            out[i] = sum / static_cast<float>(to - from);
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const double p = ratio * static_cast<double>(i);
        const auto k = static_cast<std::size_t>(p);
        const float a = scale(in[std::min(k, last)]);
        const float b = scale(in[std::min(k + 1, last)]);
        out[i] = a + (b - a) * static_cast<float>(p - static_cast<double>(k));
    }
}

float resamplerFloat(float x) { return x; }
float resamplerPCM(std::int16_t x) { return static_cast<float>(x) * (1.0f / 32768.0f); }

} // namespace

std::vector<float> SpeakerResampler::to16k(std::span<const float> samples, double sampleRate)
{
    std::vector<float> out;
    resampleTo16k(samples, sampleRate, out, resamplerFloat);
    return out;
}

std::vector<float> SpeakerResampler::to16k(std::span<const std::int16_t> samples, double sampleRate)
{
    std::vector<float> out;
    resampleTo16k(samples, sampleRate, out, resamplerPCM);
    return out;
}

void SpeakerResampler::to16k(std::span<const std::int16_t> samples, double sampleRate, std::vector<float>& out)
{
    resampleTo16k(samples, sampleRate, out, resamplerPCM);
}

} // namespace kelvane
