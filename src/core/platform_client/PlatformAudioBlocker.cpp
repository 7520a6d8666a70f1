#include "core/platform_client/PlatformAudioBlocker.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kelvane {

namespace {

std::int16_t audioBlockerRounded(double value)
{
    const double r = std::round(value);
    return static_cast<std::int16_t>(std::clamp(r, -32768.0, 32767.0));
}

// Linear interpolation over the one chunk, appended to `out` in one pass.
void audioBlockerResample(std::span<const std::int16_t> in, double sampleRate, std::vector<std::int16_t>& out)
{
    const std::size_t n = in.size();
    if (n == 0) return;
    const auto count =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::round(static_cast<double>(n) * 16000.0 / sampleRate)));
    const double step = sampleRate / 16000.0;
    out.reserve(out.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        const double position = step * static_cast<double>(i);
        const std::size_t i0 = std::min(static_cast<std::size_t>(position), n - 1);
        const std::size_t i1 = std::min(i0 + 1, n - 1);
        const double f = position - static_cast<double>(i0);
        out.push_back(audioBlockerRounded((1 - f) * in[i0] + f * in[i1]));
    }
}

} // namespace

PlatformAudioBlocker::PlatformAudioBlocker() { rest_.reserve(2 * blockSamples); }

std::vector<std::string> PlatformAudioBlocker::push(std::span<const std::int16_t> samples, double sampleRate)
{
    // A rate that is no number or below 1000 Hz (no input runs that slow) is taken as 16 kHz like
    // a missing one, so one chunk never grows into more than sixteen times its samples.
    if (sampleRate == rate || !(sampleRate >= 1000.0) || !std::isfinite(sampleRate))
        rest_.insert(rest_.end(), samples.begin(), samples.end());
    else
        audioBlockerResample(samples, sampleRate, rest_);

    const std::size_t total = rest_.size() / blockSamples;
    // Only the newest maxBacklog blocks are made at all; the older ones of this call are
    // skipped rather than built and dropped.
    const std::size_t skipped = total > maxBacklog ? total - maxBacklog : 0;
    std::vector<std::string> blocks;
    blocks.reserve(total - skipped);
    for (std::size_t b = skipped; b < total; ++b) {
        std::string block(blockBytes, '\0');
        const std::int16_t* from = rest_.data() + b * blockSamples;
        for (std::size_t i = 0; i < blockSamples; ++i) {
            const auto v = static_cast<std::uint16_t>(from[i]);
            block[2 * i] = static_cast<char>(v & 0xff);
            block[2 * i + 1] = static_cast<char>(v >> 8);
        }
        blocks.push_back(std::move(block));
    }
    rest_.erase(rest_.begin(), rest_.begin() + static_cast<std::ptrdiff_t>(total * blockSamples));
    return blocks;
}

void LevelMeter::push(std::span<const std::int16_t> samples)
{
    int m = 0;
    for (std::int16_t s : samples) m = std::max(m, std::abs(static_cast<int>(s)));
    peak_ = std::max(peak_, m / 32768.0);
}

double LevelMeter::collect()
{
    const double s = peak_;
    peak_ = 0;
    return s;
}

} // namespace kelvane
