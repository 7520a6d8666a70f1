#pragma once

// The gender of whoever speaks now ("male" or "female") from the voice pitch (or from the
// margin of a gender model), switching after `confirm` agreeing votes. A plain value.

#include <deque>
#include <optional>
#include <string>

namespace kelvane {

class GenderDecider {
public:
    // A median pitch at or above this is a woman's voice.
    static constexpr double thresholdHz = 165.0;
    static constexpr std::size_t recentPitches = 5;
    static constexpr std::size_t recentMargins = 3;

    explicit GenderDecider(int confirm) : confirm(confirm) {}

    // True when `current` was set or changed.
    bool feed(double pitchHz);
    bool feedMargin(double margin);
    // Undecided; `confirm` stays.
    void reset();

    const std::optional<std::string>& current() const { return current_; }
    const std::optional<std::string>& pending() const { return pending_; }

    int confirm;

private:
    bool vote(const std::string& gender);

    std::optional<std::string> current_;
    std::optional<std::string> pending_;
    int count_ = 0;
    std::deque<double> recent_;
    std::deque<double> recentMargin_;
};

} // namespace kelvane
