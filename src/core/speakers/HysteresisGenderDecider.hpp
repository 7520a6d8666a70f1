#pragma once

// The gender of whoever speaks now from signed margins (positive: a woman's voice), each
// standing for `hop` seconds of audio. It switches only after enough contrary evidence, at a
// speech pause or, forced, after longer evidence; margins near 0 are ignored once decided.
// A plain value.

#include <optional>
#include <string>
#include <vector>

namespace kelvane {

class HysteresisGenderDecider {
public:
    // True when `current` was set or changed. `lastPause`: the pause tracker's lastPauseTime.
    bool feed(double margin, double time, double hop, std::optional<double> lastPause);
    void reset();

    const std::optional<std::string>& current() const { return current_; }
    double evidenceSeconds() const { return evidenceSeconds_; }

private:
    std::optional<std::string> current_;
    double evidenceSeconds_ = 0;
    std::optional<double> runStart_;
    int contrary_ = 0;
    // Before the first decision; two decide, so it never holds more.
    std::vector<double> firstVotes_;
};

} // namespace kelvane
