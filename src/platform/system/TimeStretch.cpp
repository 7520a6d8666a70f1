#include "platform/system/TimeStretch.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include <rubberband/RubberBandStretcher.h>

#include "core/speakers/SilenceTrim.hpp"

namespace kelvane::TimeStretch {

namespace {

constexpr std::size_t blockFrames = 4096;

} // namespace

AudioChunk apply(const AudioChunk& chunk, double rate, double maxDecay)
{
    if (!std::isfinite(rate) || std::fabs(rate - 1.0) < minimumChange || chunk.samples.empty() ||
        !(chunk.sampleRate > 0) || !std::isfinite(chunk.sampleRate))
        return chunk;
    rate = std::clamp(rate, 0.5, 2.0);
    const std::size_t n = chunk.samples.size();
    std::vector<float> input(n);
    for (std::size_t i = 0; i < n; ++i) input[i] = static_cast<float>(chunk.samples[i]) / 32768.0f;

    const auto target = static_cast<std::size_t>(std::floor(static_cast<double>(n) / rate)) +
                        static_cast<std::size_t>(std::floor(0.25 * chunk.sampleRate));
    std::vector<std::int16_t> output;
    output.reserve(target);
    try {
        using RubberBand::RubberBandStretcher;
        RubberBandStretcher stretcher(
            static_cast<std::size_t>(std::llround(chunk.sampleRate)), 1,
            RubberBandStretcher::OptionProcessOffline | RubberBandStretcher::OptionPitchHighQuality, 1.0 / rate, 1.0);
        stretcher.setExpectedInputDuration(n);
        stretcher.setMaxProcessSize(blockFrames);
        for (std::size_t at = 0; at < n; at += blockFrames) {
            const float* block = input.data() + at;
            stretcher.study(&block, std::min(blockFrames, n - at), at + blockFrames >= n);
        }
        std::vector<float> rendered(blockFrames);
        auto collect = [&] {
            for (int available = stretcher.available(); available > 0 && output.size() < target;
                 available = stretcher.available()) {
                const std::size_t want =
                    std::min({static_cast<std::size_t>(available), blockFrames, target - output.size()});
                float* out = rendered.data();
                const std::size_t got = stretcher.retrieve(&out, want);
                if (got == 0) return;
                for (std::size_t i = 0; i < got; ++i)
                    output.push_back(static_cast<std::int16_t>(std::clamp(rendered[i], -1.0f, 1.0f) * 32767.0f));
            }
        };
        for (std::size_t at = 0; at < n; at += blockFrames) {
            const float* block = input.data() + at;
            stretcher.process(&block, std::min(blockFrames, n - at), at + blockFrames >= n);
            collect();
        }
        collect();
    } catch (const std::exception&) {
        return chunk;
    }
    const std::vector<std::int16_t> trimmed =
        SilenceTrim::trim(output, chunk.sampleRate, 0.1, 0.08, maxDecay, SilenceTrim::Edges::block);
    if (trimmed.empty()) return chunk;
    return AudioChunk{trimmed, chunk.sampleRate, chunk.time};
}

} // namespace kelvane::TimeStretch
