#pragma once

// The worship part of the service followed from the countdown, the song slides and the sound
// classifier's singing and speech: a phase and one song cue, expected (presentiment), on air
// (sure) and over. A plain value inside the cue planner; every operation returns the cues to
// emit (at most one).

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/records/CountdownState.hpp"
#include "core/records/Cue.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

class SongHint {
public:
    enum class Phase {
        quiet,     // no song expected
        countdown, // a countdown runs towards the start
        expired,   // the countdown ran out; singing is awaited
        lobpreis,  // worship is on, the lyrics are on air
    };

    struct Probe {
        double t = 0;
        bool singing = false;
        bool speaking = false;
        bool operator==(const Probe&) const = default;
    };

    // Hands out a fresh cue id on each call.
    using NextID = std::function<std::int64_t()>;
    using Cues = std::vector<Cue>;

    static constexpr std::int64_t hunchFrom = 30;
    static constexpr double waitMax = 600;
    static constexpr int singingWindow = 4;
    static constexpr double singingLook = 20;
    static constexpr double speechEnd = 45;
    static constexpr double lobpreisMax = 5400;
    static constexpr double lock = 120;
    static constexpr std::string_view display = "Liedtexte";

    // A new slide: `lied` it is a song slide, `runningOrder` it matches a running-order entry.
    Cues screen(bool song, bool runningOrder, double now, std::int64_t seq, const NextID& id);
    Cues countdown(const std::optional<CountdownState>& state, double now, std::int64_t seq, const NextID& id);
    // One sample of the sound classifier.
    Cues sound(bool singing, bool speaking, double now, std::int64_t seq, const NextID& id);
    Cues tick(double now, std::int64_t seq);
    Cues finish(const std::string& reason, double now, std::int64_t seq);

    Phase phase() const { return phase_; }
    const std::optional<Cue>& cue() const { return cue_; }
    double phaseSince() const { return phaseSince_; }
    const std::optional<CountdownState>& lastCountdown() const { return lastCountdown_; }
    const std::vector<Probe>& windowSeconds() const { return window_; }
    bool songSlide() const { return songSlide_; }
    double lockedUntil() const { return lockedUntil_; }

private:
    Cues sure(const std::string& reason, Cue::Source source, double now, std::int64_t seq, const NextID& id);
    Cues presentiment(std::string reason, std::optional<std::int64_t> rest, double now, std::int64_t seq,
                      const NextID& id);
    Cues endSongCue(const std::string& reason, double now, std::int64_t seq);
    Cues countdownRanOut(double now, std::int64_t seq, const NextID& id);
    int singingCount(double since, double now) const;
    void enter(Phase phase, double now);

    Phase phase_ = Phase::quiet;
    std::optional<Cue> cue_;
    double phaseSince_ = 0;
    std::optional<CountdownState> lastCountdown_;
    std::vector<Probe> window_;
    bool songSlide_ = false;
    double lockedUntil_ = -std::numeric_limits<double>::infinity();
};

template <> struct json::EnumNames<SongHint::Phase> {
    static constexpr std::array<std::pair<SongHint::Phase, std::string_view>, 4> table{{
        {SongHint::Phase::quiet, "ruhe"},
        {SongHint::Phase::countdown, "countdown"},
        {SongHint::Phase::expired, "abgelaufen"},
        {SongHint::Phase::lobpreis, "lobpreis"},
    }};
};

} // namespace kelvane
