#pragma once

// Turns a stream of per-card similarity scores into a stable current speaker: it switches only
// on repeated, clear evidence, sooner right after a speech pause (where hand-overs happen) than
// in the middle of speech. A plain value; its owner serialises the calls.

#include <map>
#include <optional>
#include <string>

#include "core/speakers/SpeakerSwitchRule.hpp"

namespace kelvane {

class HysteresisSpeakerDecider {
public:
    // Card id -> cosine similarity of the heard voice with the card's.
    using Scores = std::map<std::string, float>;

    struct Vote {
        enum class Kind { card, unknown, unclear };
        Kind kind = Kind::unknown;
        // Only for `card`.
        std::string card;
        bool operator==(const Vote&) const = default;
    };

    // The candidate of the run in progress.
    struct Rival {
        enum class Kind { none, unknown, card };
        Kind kind = Kind::none;
        std::string card;
        bool operator==(const Rival&) const = default;
    };

    explicit HysteresisSpeakerDecider(SpeakerSwitchRule rule = SpeakerSwitchRule::standard) : rule(rule) {}

    Vote vote(const Scores& scores) const;
    // True when `current` changed. `time` and `lastPause` are seconds on the caller's clock.
    bool feed(const Scores& scores, double time, std::optional<double> lastPause);
    // Nobody current and no run; the rule stays.
    void reset();
    // A card that no longer exists: the decider neither names it nor collects votes for it.
    void forget(const std::string& card);

    const std::optional<std::string>& current() const { return current_; }
    const Rival& rival() const { return rival_; }
    int evidence() const { return evidence_; }

    SpeakerSwitchRule rule;

private:
    void dropRun();

    std::optional<std::string> current_;
    Rival rival_;
    int evidence_ = 0;
    std::optional<double> runStart_;
    // Votes for the current speaker since the last vote for the rival.
    int contrary_ = 0;
};

} // namespace kelvane
