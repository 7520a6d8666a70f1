#pragma once

#include <optional>

namespace kelvane {

// How a language lane turns its audio backlog into a speaking rate, and when it shortens
// pauses inside synthesized speech.
struct LaneTempo {
    // Backlog in seconds at which speeding up begins.
    double rateStartBacklog = 0.5;
    // Backlog at which `maxRate` is reached.
    double rateFullBacklog = 4.0;
    double maxRate = 1.15;
    // Absent: pauses are never shortened.
    std::optional<double> pauseTrimBacklog = 1.5;
    // Longest pause left inside a sentence while pauses are shortened, seconds.
    double maxPause = 0.18;
    // Largest rate change from one sentence to the next; absent: no limit.
    std::optional<double> maxStep = 0.04;
    // Weight of the newest backlog in the smoothed backlog, 0.05 … 1 (1: no smoothing).
    double smoothing = 0.5;
    // Quiet seconds after which the lane forgets its smoothed backlog.
    double idleReset = 3.0;

    // Corrects a full backlog below start + 0.1, a rate below 1 and a smoothing outside 0.05 … 1.
    static LaneTempo make(double rateStartBacklog, double rateFullBacklog, double maxRate,
                          std::optional<double> pauseTrimBacklog, double maxPause, std::optional<double> maxStep,
                          double smoothing, double idleReset);

    static const LaneTempo standard;
    // Speeds up further, without smoothing or step limit.
    static const LaneTempo direct;
    // Starts only at 4 s of backlog and never shortens pauses.
    static const LaneTempo previous;

    double rate(double backlog) const;
    bool trimsPauses(double backlog) const;

    bool operator==(const LaneTempo&) const = default;
};

inline constexpr LaneTempo LaneTempo::standard{0.5, 4.0, 1.15, 1.5, 0.18, 0.04, 0.5, 3.0};
inline constexpr LaneTempo LaneTempo::direct{0.5, 4.0, 1.25, 1.5, 0.18, std::nullopt, 1.0, 3.0};
inline constexpr LaneTempo LaneTempo::previous{4.0, 10.0, 1.15, std::nullopt, 0.18, std::nullopt, 1.0, 3.0};

} // namespace kelvane
