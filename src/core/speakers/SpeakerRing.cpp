#include "core/speakers/SpeakerRing.hpp"

#include <algorithm>
#include <cmath>

namespace kelvane {

void SpeakerRing::append(std::span<const float> samples)
{
    const std::size_t cap = buffer_.size();
    if (cap == 0) return;
    // Only the newest `cap` of the new samples can stay.
    if (samples.size() >= cap) {
        std::copy(samples.end() - static_cast<std::ptrdiff_t>(cap), samples.end(), buffer_.begin());
        start_ = 0;
        count_ = cap;
        return;
    }
    std::size_t end = (start_ + count_) % cap;
    std::size_t left = samples.size();
    const float* from = samples.data();
    while (left > 0) {
        const std::size_t run = std::min(left, cap - end);
        std::copy(from, from + run, buffer_.begin() + static_cast<std::ptrdiff_t>(end));
        from += run;
        left -= run;
        end = (end + run) % cap;
    }
    const std::size_t total = count_ + samples.size();
    if (total > cap) {
        start_ = (start_ + (total - cap)) % cap;
        count_ = cap;
    } else {
        count_ = total;
    }
}

std::vector<float> SpeakerRing::window() const
{
    std::vector<float> out;
    out.reserve(count_);
    const std::size_t cap = buffer_.size();
    const std::size_t first = std::min(count_, cap - start_);
    out.insert(out.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_),
               buffer_.begin() + static_cast<std::ptrdiff_t>(start_ + first));
    out.insert(out.end(), buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(count_ - first));
    return out;
}

float SpeakerRing::rms() const
{
    if (count_ == 0) return 0;
    const std::size_t cap = buffer_.size();
    double sum = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        const double x = buffer_[(start_ + i) % cap];
        sum += x * x;
    }
    return static_cast<float>(std::sqrt(sum / static_cast<double>(count_)));
}

} // namespace kelvane
