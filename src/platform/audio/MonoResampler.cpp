#include "platform/audio/MonoResampler.hpp"

#include <climits>
#include <cmath>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace kelvane {

std::unique_ptr<MonoResampler> MonoResampler::create(double inputRate, double outputRate)
{
    if (!(inputRate > 0) || !(outputRate > 0) || inputRate > INT_MAX || outputRate > INT_MAX) return nullptr;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    SwrContext* swr = nullptr;
    int in = static_cast<int>(std::lround(inputRate));
    int out = static_cast<int>(std::lround(outputRate));
    if (in <= 0 || out <= 0) return nullptr;
    if (swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_S16, out, &mono, AV_SAMPLE_FMT_FLT, in, 0, nullptr) < 0 || !swr)
        return nullptr;
    if (swr_init(swr) < 0) {
        swr_free(&swr);
        return nullptr;
    }
    return std::unique_ptr<MonoResampler>(new MonoResampler(swr, inputRate, outputRate));
}

MonoResampler::MonoResampler(SwrContext* swr, double inputRate, double outputRate)
    : swr_(swr), inputRate_(inputRate), outputRate_(outputRate)
{
}

MonoResampler::~MonoResampler() { swr_free(&swr_); }

bool MonoResampler::convert(const float* samples, std::size_t count, std::vector<std::int16_t>& out)
{
    if (count == 0) return true;
    if (count > static_cast<std::size_t>(INT_MAX / 2)) return false;
    // Room for the block at the new rate plus what the filter still holds.
    int capacity = swr_get_out_samples(swr_, static_cast<int>(count));
    if (capacity < 0) return false;
    capacity += 64;
    if (scratch_.size() < static_cast<std::size_t>(capacity)) scratch_.resize(static_cast<std::size_t>(capacity));
    auto* outPlane = reinterpret_cast<std::uint8_t*>(scratch_.data());
    const auto* inPlane = reinterpret_cast<const std::uint8_t*>(samples);
    int produced = swr_convert(swr_, &outPlane, capacity, &inPlane, static_cast<int>(count));
    if (produced < 0) return false;
    out.insert(out.end(), scratch_.begin(), scratch_.begin() + produced);
    return true;
}

} // namespace kelvane
