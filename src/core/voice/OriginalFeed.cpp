#include "core/voice/OriginalFeed.hpp"

#include <algorithm>
#include <cmath>

namespace kelvane {

namespace {

// A late tick never releases more than this at once.
constexpr double maxReleaseSeconds = 0.1;

} // namespace

template <class Sample> void OriginalFeed::addConverted(std::span<const Sample> x, double rate, float scale)
{
    const std::size_t c = x.size();
    if (c == 0 || !(rate > 0)) return;
    const double wanted = std::round(static_cast<double>(c) * sampleRate / rate);
    if (!std::isfinite(wanted)) return;
    const auto m = static_cast<std::size_t>(std::max(1.0, wanted));
    const double step = rate / sampleRate;
    for (std::size_t k = 0; k < m; ++k) {
        const double f = step * static_cast<double>(k);
        const std::size_t lo = std::min(c - 1, static_cast<std::size_t>(f));
        const std::size_t hi = std::min(lo + 1, c - 1);
        const auto w = static_cast<float>(f - static_cast<double>(lo));
        const float value = (1.0f - w) * static_cast<float>(x[lo]) + w * static_cast<float>(x[hi]);
        queue_.push_back(value * scale);
    }
    if (queue_.size() > maxSamples)
        queue_.erase(queue_.begin(), queue_.end() - static_cast<std::ptrdiff_t>(primeSamples));
}

void OriginalFeed::add(const AudioChunk& chunk)
{
    addConverted<std::int16_t>(chunk.samples, chunk.sampleRate, 1.0f / 32768.0f);
}

void OriginalFeed::add(std::span<const float> samples, double rate) { addConverted<float>(samples, rate, 1.0f); }

std::optional<OriginalFeed::Released> OriginalFeed::release(double now)
{
    if (!primed_) {
        if (queue_.size() >= primeSamples) {
            primed_ = true;
            owed_ = 0;
            last_ = now;
        }
        return std::nullopt;
    }
    const double d = now - last_;
    last_ = now;
    // A clock step backwards releases nothing.
    if (d >= 0) owed_ += std::min(d, maxReleaseSeconds) * sampleRate;
    const bool wasEmpty = queue_.empty();
    const auto n = std::min(queue_.size(), static_cast<std::size_t>(owed_));
    owed_ -= static_cast<double>(n);
    if (wasEmpty) {
        primed_ = false;
        owed_ = 0;
    }
    if (n == 0) return std::nullopt;
    Released out;
    out.samples.assign(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
    out.position = position_;
    position_ += static_cast<double>(n) / sampleRate;
    return out;
}

void OriginalFeed::reset()
{
    queue_.clear();
    primed_ = false;
    owed_ = 0;
}

} // namespace kelvane
