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

#include "core/records/CountdownStand.hpp"
#include "core/records/Cue.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

class LiedHinweis {
public:
    enum class Phase {
        ruhe,       // no song expected
        countdown,  // a countdown runs towards the start
        abgelaufen, // the countdown ran out; singing is awaited
        lobpreis,   // worship is on, the lyrics are on air
    };

    struct Probe {
        double t = 0;
        bool gesang = false;
        bool rede = false;
        bool operator==(const Probe&) const = default;
    };

    // Hands out a fresh cue id on each call.
    using NextID = std::function<std::int64_t()>;
    using Cues = std::vector<Cue>;

    static constexpr std::int64_t vorahnungAb = 30;
    static constexpr double wartenMax = 600;
    static constexpr int gesangFenster = 4;
    static constexpr double gesangBlick = 20;
    static constexpr double redeEnde = 45;
    static constexpr double lobpreisMax = 5400;
    static constexpr double sperre = 120;
    static constexpr std::string_view anzeige = "Liedtexte";

    // A new slide: `lied` it is a song slide, `ablauf` it matches a running-order entry.
    Cues leinwand(bool lied, bool ablauf, double now, std::int64_t seq, const NextID& id);
    Cues countdown(const std::optional<CountdownStand>& stand, double now, std::int64_t seq, const NextID& id);
    // One sample of the sound classifier.
    Cues ton(bool gesang, bool rede, double now, std::int64_t seq, const NextID& id);
    Cues tick(double now, std::int64_t seq);
    Cues beenden(const std::string& grund, double now, std::int64_t seq);

    Phase phase() const { return phase_; }
    const std::optional<Cue>& cue() const { return cue_; }
    double phaseSeit() const { return phaseSeit_; }
    const std::optional<CountdownStand>& letzterCountdown() const { return letzterCountdown_; }
    const std::vector<Probe>& fenster() const { return fenster_; }
    bool liedFolie() const { return liedFolie_; }
    double gesperrtBis() const { return gesperrtBis_; }

private:
    Cues sure(const std::string& grund, Cue::Quelle quelle, double now, std::int64_t seq, const NextID& id);
    Cues presentiment(std::string grund, std::optional<std::int64_t> rest, double now, std::int64_t seq,
                      const NextID& id);
    Cues endSongCue(const std::string& grund, double now, std::int64_t seq);
    Cues countdownRanOut(double now, std::int64_t seq, const NextID& id);
    int singingCount(double since, double now) const;
    void enter(Phase phase, double now);

    Phase phase_ = Phase::ruhe;
    std::optional<Cue> cue_;
    double phaseSeit_ = 0;
    std::optional<CountdownStand> letzterCountdown_;
    std::vector<Probe> fenster_;
    bool liedFolie_ = false;
    double gesperrtBis_ = -std::numeric_limits<double>::infinity();
};

template <> struct json::EnumNames<LiedHinweis::Phase> {
    static constexpr std::array<std::pair<LiedHinweis::Phase, std::string_view>, 4> table{{
        {LiedHinweis::Phase::ruhe, "ruhe"},
        {LiedHinweis::Phase::countdown, "countdown"},
        {LiedHinweis::Phase::abgelaufen, "abgelaufen"},
        {LiedHinweis::Phase::lobpreis, "lobpreis"},
    }};
};

} // namespace kelvane
