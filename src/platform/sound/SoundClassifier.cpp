#include "platform/sound/SoundClassifier.hpp"

#include <algorithm>

namespace kelvane {

SoundClassifier::SoundClassifier(WindowHandler onWindow) : onWindow_(std::move(onWindow)) {}

void SoundClassifier::reset(double base)
{
    std::lock_guard lock(mutex_);
    running_ = false;
    frame_ = 0;
    base_ = base;
    failed_ = unavailableText;
}

void SoundClassifier::feed(std::span<const float> samples)
{
    std::lock_guard lock(mutex_);
    if (samples.empty() || !running_) return;
    frame_ += static_cast<std::int64_t>(samples.size());
}

void SoundClassifier::stop()
{
    std::lock_guard lock(mutex_);
    running_ = false;
}

std::optional<std::string> SoundClassifier::failed() const
{
    std::lock_guard lock(mutex_);
    return failed_;
}

std::optional<std::vector<SoundGateWindow>> SoundClassifier::classify(std::span<const float>) { return std::nullopt; }

SoundGateWindow SoundClassifier::windowFrom(double start, const std::map<std::string, double>& confidences)
{
    const auto label = [&](const char* name) {
        const auto it = confidences.find(name);
        return it == confidences.end() ? 0.0 : it->second;
    };
    return SoundGateWindow{start, std::max({label("speech"), label("narration_monologue"), label("conversation")}),
                           std::max(label("singing"), label("choir_singing")), label("music")};
}

} // namespace kelvane
