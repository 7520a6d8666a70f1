/*
 * Reduces recent pitches to a median, or recent margins to a mean, and casts one vote per new
 * value. Both inputs feed the same vote state, so a run started by one can be completed by the
 * other.
 */
#include "core/speakers/GenderDecider.hpp"

#include <algorithm>
#include <numeric>
#include <vector>

namespace kelvane {

bool GenderDecider::feed(double pitchHz)
{
    recent_.push_back(pitchHz);
    while (recent_.size() > recentPitches) recent_.pop_front();
    std::vector<double> sorted(recent_.begin(), recent_.end());
    std::sort(sorted.begin(), sorted.end());
    // With an even count this takes the upper middle value: 150 and 180 give 180, hence "female".
    return vote(sorted[sorted.size() / 2] >= thresholdHz ? "female" : "male");
}

bool GenderDecider::feedMargin(double margin)
{
    recentMargin_.push_back(margin);
    while (recentMargin_.size() > recentMargins) recentMargin_.pop_front();
    const double mean =
        std::accumulate(recentMargin_.begin(), recentMargin_.end(), 0.0) / static_cast<double>(recentMargin_.size());
    return vote(mean > 0 ? "female" : "male");
}

bool GenderDecider::vote(const std::string& gender)
{
    if (!current_) {
        current_ = gender;
        return true;
    }
    // One vote for the current gender discards the run, so the `confirm` contrary votes must be
    // consecutive.
    if (gender == *current_) {
        pending_.reset();
        count_ = 0;
        return false;
    }
    if (pending_ == gender) {
        ++count_;
    } else {
        pending_ = gender;
        count_ = 1;
    }
    if (count_ < confirm) return false;
    current_ = gender;
    pending_.reset();
    count_ = 0;
    return true;
}

void GenderDecider::reset()
{
    current_.reset();
    pending_.reset();
    count_ = 0;
    recent_.clear();
    recentMargin_.clear();
}

} // namespace kelvane
