/*
 * Decides a first gender from two margins, then collects seconds of contrary evidence before
 * changing it. A run survives a tolerated number of agreeing votes, and its start time is compared
 * with the last pause to choose between the early and the forced switch.
 */
#include "core/speakers/HysteresisGenderDecider.hpp"

#include <cmath>

#include "core/speakers/GenderSwitch.hpp"

namespace kelvane {

bool HysteresisGenderDecider::feed(double margin, double time, double hop, std::optional<double> lastPause)
{
    const std::string vote = margin > 0 ? "female" : "male";
    if (!current_) {
        firstVotes_.push_back(margin);
        if (firstVotes_.size() < 2) return false;
        double sum = 0;
        for (double v : firstVotes_) sum += v;
        // The mean decides, so the stronger margin wins: 0.5 and -0.2 give 0.15, "female".
        current_ = sum / static_cast<double>(firstVotes_.size()) > 0 ? "female" : "male";
        firstVotes_.clear();
        return true;
    }
    if (std::abs(margin) < GenderSwitch::deadband) return false;
    if (vote == *current_) {
        if (!(evidenceSeconds_ > 0)) return false;
        if (++contrary_ <= GenderSwitch::tolerance) return false;
        evidenceSeconds_ = 0;
        runStart_.reset();
        contrary_ = 0;
        return false;
    }
    // Each contrary vote restores the full tolerance.
    contrary_ = 0;
    if (!runStart_) runStart_ = time;
    evidenceSeconds_ += hop;
    if (evidenceSeconds_ < GenderSwitch::minEvidenceSeconds) return false;
    // For a run that began at 10 s, a pause at 4 s or later counts.
    const bool paused = lastPause && *lastPause >= *runStart_ - GenderSwitch::pauseLookbackSeconds;
    if (!paused && evidenceSeconds_ < GenderSwitch::forceSeconds) return false;
    current_ = vote;
    evidenceSeconds_ = 0;
    runStart_.reset();
    contrary_ = 0;
    return true;
}

void HysteresisGenderDecider::reset()
{
    current_.reset();
    evidenceSeconds_ = 0;
    runStart_.reset();
    contrary_ = 0;
    firstVotes_.clear();
}

} // namespace kelvane
