#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/speakers/VideoVerdict.hpp"

namespace kelvane {

// A confirmed change of the person at the microphone.
struct VideoSwitch {
    // The earliest time among the confirming votes.
    double handover = 0;
    // The time of the verdict that completed the confirmation.
    double confirmed = 0;
    // Back to the previous speaker.
    bool back = false;
    // Majority of the confirming votes: "m", "w" or "unklar".
    std::string gender = "unklar";
    // The picture of the most confident confirming vote: the new speaker's reference.
    int referencePicture = 0;

    bool operator==(const VideoSwitch&) const = default;
};

// Turns picture verdicts into votes and confirms a change when k of the last n votes within
// a short window say "another person". Times are the caller's one clock (the runtime uses
// the audio time line); the decider never reads a clock.
struct VideoVoteDecider {
    struct Ballot {
        // false: the same speaker.
        bool other = false;
        bool back = false;
        std::string gender = "unklar";

        static Ballot same() { return {}; }
        static Ballot otherPerson(bool back, std::string gender) { return {true, back, std::move(gender)}; }
        bool operator==(const Ballot&) const = default;
    };

    struct Vote {
        int picture = 0;
        double time = 0;
        Ballot ballot;
        double confidence = 0;
        bool operator==(const Vote&) const = default;
    };

    int k = 3;
    int n = 4;
    double windowSeconds = 1.0;
    double minConfidence = 0.5;
    std::optional<std::string> currentGender;
    std::optional<std::string> beforeGender;
    std::vector<Vote> votes;

    // The vote of a verdict, or absent when it does not vote; changes nothing.
    std::optional<Ballot> ballot(const VideoVerdict& v) const;
    std::optional<VideoSwitch> feed(int picture, double time, const VideoVerdict& v);
    // Forgets the votes and both genders.
    void reset();
    void newPerson(std::string gender, std::optional<std::string> previous);
};

} // namespace kelvane
