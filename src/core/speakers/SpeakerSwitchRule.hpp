#pragma once

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The thresholds by which the live speaker recognition switches from one card to another.
// Counts are votes, one vote per recognition check (about one a second of speech).
struct SpeakerSwitchRule {
    // Lowest score for a card to count as recognised at all.
    float threshold = 0.4f;
    // Lead the best card needs over the second; less is an unclear vote.
    float margin = 0.08f;
    // Lowest score of a vote that may start or feed a switch away from the current speaker.
    float switchScore = 0.6f;
    // Votes for another card when a speech pause came shortly before the run, and without one.
    int minEvidence = 2;
    int forceEvidence = 3;
    // Seconds before the start of a run in which a pause still counts.
    double pauseLookback = 6.0;
    // Votes to switch to nobody known after a pause; twice as many without one.
    int unknownEvidence = 6;
    // Votes for the current speaker a run may absorb before it is dropped.
    int tolerance = 1;
    // Off: the lower counts always apply.
    bool requirePause = true;

    static const SpeakerSwitchRule standard;

    bool operator==(const SpeakerSwitchRule&) const = default;
};

inline const SpeakerSwitchRule SpeakerSwitchRule::standard{};

// Every key is written; reading needs every key with its type (no defaults).
void to_json(JSON& j, const SpeakerSwitchRule& v);
void from_json(const JSON& j, SpeakerSwitchRule& v);

} // namespace kelvane
