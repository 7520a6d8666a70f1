#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/speakers/VideoVerdict.hpp"

namespace kelvane {

// A confirmed change of the person at the microphone.
struct VideoWechsel {
    // The earliest time among the confirming votes.
    double uebergabe = 0;
    // The time of the verdict that completed the confirmation.
    double bestaetigt = 0;
    // Back to the previous speaker.
    bool zurueck = false;
    // Majority of the confirming votes: "m", "w" or "unklar".
    std::string geschlecht = "unklar";
    // The picture of the most confident confirming vote: the new speaker's reference.
    int referenzBild = 0;

    bool operator==(const VideoWechsel&) const = default;
};

// Turns picture verdicts into votes and confirms a change when k of the last n votes within
// a short window say "another person". Times are the caller's one clock (the runtime uses
// the audio time line); the decider never reads a clock.
struct VideoVoteDecider {
    struct Stimme {
        // false: the same speaker.
        bool andere = false;
        bool zurueck = false;
        std::string geschlecht = "unklar";

        static Stimme gleich() { return {}; }
        static Stimme anderePerson(bool zurueck, std::string geschlecht)
        {
            return {true, zurueck, std::move(geschlecht)};
        }
        bool operator==(const Stimme&) const = default;
    };

    struct Vote {
        int bild = 0;
        double zeit = 0;
        Stimme stimme;
        double sicherheit = 0;
        bool operator==(const Vote&) const = default;
    };

    int k = 3;
    int n = 4;
    double fenster = 1.0;
    double minSicherheit = 0.5;
    std::optional<std::string> aktuellesGeschlecht;
    std::optional<std::string> vorherGeschlecht;
    std::vector<Vote> votes;

    // The vote of a verdict, or absent when it does not vote; changes nothing.
    std::optional<Stimme> stimme(const VideoVerdict& v) const;
    std::optional<VideoWechsel> feed(int bild, double zeit, const VideoVerdict& v);
    // Forgets the votes and both genders.
    void reset();
    void neuePerson(std::string geschlecht, std::optional<std::string> vorher);
};

} // namespace kelvane
