/*
 * Turns audio written ahead of time into pieces that fall due with the wall clock. Recording
 * places resampled chunks by frame position into buffer_, whose first element is frame
 * bufferStart_; draining removes the frames up to now and moves bufferStart_ along. Nothing can be
 * drained before both start and enabling have happened. Calls may come from several threads, and
 * mutex_ guards the shared state.
 */
#include "core/voice/LaneTap.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kelvane {

LaneTap::LaneTap(double sampleRate)
    : sampleRate_(sampleRate), maxBufferedFrames_(static_cast<std::int64_t>(sampleRate * 4)),
      maxDrainFrames_(static_cast<std::int64_t>(sampleRate * 0.5))
{
}

// Expects the caller to hold the lock. Times before the start count as frame 0.
std::int64_t LaneTap::framePosition(double wall) const
{
    if (!startWall_) return 0;
    return static_cast<std::int64_t>(std::round(sampleRate_ * std::max(wall - *startWall_, 0.0)));
}

void LaneTap::start(double wall)
{
    std::lock_guard lock(mutex_);
    startWall_ = wall;
    buffer_.clear();
    bufferStart_ = 0;
    lastEnd_.reset();
}

// Repeating the current state returns early, so it does not throw away buffered audio.
void LaneTap::setEnabled(bool on, double now)
{
    std::lock_guard lock(mutex_);
    if (enabled_ == on) return;
    enabled_ = on;
    buffer_.clear();
    bufferStart_ = framePosition(now);
}

bool LaneTap::isEnabled() const
{
    std::lock_guard lock(mutex_);
    return enabled_;
}

void LaneTap::record(const AudioChunk& chunk)
{
    {
        // This first check only saves resampling while disabled. The lock is released for that
        // work, so the state has to be checked again afterwards.
        std::lock_guard lock(mutex_);
        if (!enabled_ || chunk.samples.empty()) return;
    }
    auto samples = resample(chunk.samples, chunk.sampleRate, sampleRate_);
    auto p = static_cast<std::int64_t>(std::round(std::max(chunk.time, 0.0) * sampleRate_));

    std::lock_guard lock(mutex_);
    if (!enabled_) return;
    // Pieces of one sentence land a rounding step apart; join them instead of leaving a click.
    if (lastEnd_ && *lastEnd_ != p && std::llabs(*lastEnd_ - p) <= 2) p = *lastEnd_;
    // Remembered even when the chunk turns out too late to keep, so the next piece can still join
    // on.
    lastEnd_ = p + static_cast<std::int64_t>(samples.size());
    std::int64_t c = p - bufferStart_;
    std::size_t skip = 0;
    // The head of the chunk has already been passed. With bufferStart_ 1000, p 900 and 300
    // samples, 100 are skipped and 200 land at index 0.
    if (c < 0) {
        skip = static_cast<std::size_t>(-c);
        if (skip >= samples.size()) return;
        c = 0;
    }
    const std::size_t count = samples.size() - skip;
    const auto at = static_cast<std::size_t>(c);
    // A gap before the chunk becomes zeros, and an overlap is overwritten by the newer samples.
    if (buffer_.size() < at + count) buffer_.resize(at + count, 0);
    std::copy(samples.begin() + static_cast<std::ptrdiff_t>(skip), samples.end(),
              buffer_.begin() + static_cast<std::ptrdiff_t>(at));
    const auto size = static_cast<std::int64_t>(buffer_.size());
    // Cuts from the front, so the newest 4 s stay; bufferStart_ has to move by the same amount to
    // keep the indexes true.
    if (size > maxBufferedFrames_) {
        const std::int64_t surplus = size - maxBufferedFrames_;
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(surplus));
        bufferStart_ += surplus;
    }
}

std::optional<LaneTap::Drained> LaneTap::drain(double now)
{
    std::lock_guard lock(mutex_);
    if (!enabled_ || !startWall_) return std::nullopt;
    const std::int64_t d = framePosition(now);
    std::int64_t e = d - bufferStart_;
    // At 16000 Hz with 20000 frames due, the oldest 12000 are skipped and 8000 delivered. The
    // buffer may hold fewer than that, yet bufferStart_ still moves by the full 12000.
    if (e > maxDrainFrames_) {
        const std::int64_t late = e - maxDrainFrames_;
        const auto gone =
            static_cast<std::size_t>(std::min<std::int64_t>(late, static_cast<std::int64_t>(buffer_.size())));
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(gone));
        bufferStart_ += late;
        e = maxDrainFrames_;
    }
    if (e <= 0) return std::nullopt;
    Drained out;
    out.chunk.sampleRate = sampleRate_;
    out.chunk.time = static_cast<double>(bufferStart_) / sampleRate_;
    const auto n = static_cast<std::size_t>(e);
    const std::size_t have = std::min(n, buffer_.size());
    out.chunk.samples.assign(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(have));
    // Frames that are due but were never recorded are delivered as silence, so the piece always
    // covers the whole due span.
    out.chunk.samples.resize(n, 0);
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(have));
    // Equals the old start plus e, also after the cut above, so consecutive pieces do not overlap.
    bufferStart_ = d;
    int largest = 0;
    for (auto s : out.chunk.samples) largest = std::max(largest, std::abs(static_cast<int>(s)));
    // The magnitude of -32768 would give slightly more than 1, hence the limit.
    out.peak = std::min(1.0, largest / 32767.0);
    return out;
}

std::vector<std::int16_t> LaneTap::resample(std::span<const std::int16_t> samples, double from, double to)
{
    if (!(from > 0) || !(to > 0) || std::fabs(from - to) < 1) return {samples.begin(), samples.end()};
    const double ratio = from / to;
    const double wanted = static_cast<double>(samples.size()) / ratio;
    // Also catches empty input, for which the size() - 1 below would wrap around.
    if (wanted < 1) return {};
    const auto count = static_cast<std::size_t>(wanted);
    const std::size_t last = samples.size() - 1;
    std::vector<std::int16_t> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        // From 48000 to 16000 the ratio is 3, so output 2 reads input 6. From 8000 to 16000 it is
        // 0.5, so output 1 is the mean of inputs 0 and 1.
        const double x = ratio * static_cast<double>(i);
        const auto k = static_cast<std::size_t>(std::floor(x));
        const double a = samples[std::min(k, last)];
        const double b = samples[std::min(k + 1, last)];
        const double v = std::round(a + (x - static_cast<double>(k)) * (b - a));
        out[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
    }
    return out;
}

} // namespace kelvane
