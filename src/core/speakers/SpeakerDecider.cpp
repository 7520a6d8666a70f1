/*
 * Turns a stream of score maps into a steady current speaker. Each map yields one candidate or
 * nobody, and a result that differs from the current one must repeat in consecutive calls before
 * it takes over.
 */
#include "core/speakers/SpeakerDecider.hpp"

namespace kelvane {

std::optional<std::string> SpeakerDecider::candidate(const std::map<std::string, float>& scores) const
{
    const std::pair<const std::string, float>* best = nullptr;
    const std::pair<const std::string, float>* second = nullptr;
    for (const auto& entry : scores) {
        if (!best || entry.second > best->second) {
            // The former best becomes the second, so one pass finds both.
            second = best;
            best = &entry;
        } else if (!second || entry.second > second->second) {
            second = &entry;
        }
    }
    if (!best || best->second < threshold) return std::nullopt;
    // With a margin of 0.1, scores of 0.62 and 0.58 name nobody.
    if (second && best->second - second->second < margin) return std::nullopt;
    return best->first;
}

bool SpeakerDecider::feed(const std::map<std::string, float>& scores)
{
    const auto c = candidate(scores);
    if (c == current_) {
        hasPending_ = false;
        pending_.reset();
        pendingCount_ = 0;
        return false;
    }
    // `hasPending_` is needed because an empty `pending_` can also mean that nobody is the pending
    // answer.
    if (hasPending_ && pending_ == c) {
        ++pendingCount_;
    } else {
        hasPending_ = true;
        pending_ = c;
        pendingCount_ = 1;
    }
    if (pendingCount_ < (c ? confirm : confirmUnknown)) return false;
    current_ = c;
    hasPending_ = false;
    pending_.reset();
    pendingCount_ = 0;
    return true;
}

void SpeakerDecider::reset()
{
    current_.reset();
    hasPending_ = false;
    pending_.reset();
    pendingCount_ = 0;
}

} // namespace kelvane
