#pragma once

// The simpler speaker decider: the best card above a threshold and clear of the second,
// confirmed a number of times in a row. The live recognition uses HysteresisSpeakerDecider;
// `defaultThreshold` is the threshold the card pages show.

#include <map>
#include <optional>
#include <string>

namespace kelvane {

class SpeakerDecider {
public:
    static constexpr float defaultThreshold = 0.4f;

    SpeakerDecider(float threshold, float margin, int confirm, int confirmUnknown)
        : threshold(threshold), margin(margin), confirm(confirm), confirmUnknown(confirmUnknown)
    {
    }

    // None: nobody known (no score, the best too low, or two cards too close).
    std::optional<std::string> candidate(const std::map<std::string, float>& scores) const;
    // True when `current` changed.
    bool feed(const std::map<std::string, float>& scores);
    void reset();

    const std::optional<std::string>& current() const { return current_; }

    float threshold;
    float margin;
    int confirm;
    int confirmUnknown;

private:
    std::optional<std::string> current_;
    // Whether a candidate collects confirmations, and which (none: nobody known).
    bool hasPending_ = false;
    std::optional<std::string> pending_;
    int pendingCount_ = 0;
};

} // namespace kelvane
