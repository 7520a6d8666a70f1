/*
 * Turns a lane's backlog into a speaking rate and decides whether pauses are shortened. rate
 * relies on limits that make enforces; the constants standard, direct and previous are built
 * without make and have to meet those limits by themselves.
 */
#include "core/records/LaneTempo.hpp"

#include <algorithm>

namespace kelvane {

LaneTempo LaneTempo::make(double rateStartBacklog, double rateFullBacklog, double maxRate,
                          std::optional<double> pauseTrimBacklog, double maxPause, std::optional<double> maxStep,
                          double smoothing, double idleReset)
{
    LaneTempo t;
    t.rateStartBacklog = rateStartBacklog;
    // Keeps the span that rate divides by above zero: start 2 with full 1 becomes full 2.1.
    t.rateFullBacklog = rateFullBacklog < rateStartBacklog + 0.1 ? rateStartBacklog + 0.1 : rateFullBacklog;
    t.maxRate = maxRate < 1 ? 1 : maxRate;
    t.pauseTrimBacklog = pauseTrimBacklog;
    t.maxPause = maxPause;
    t.maxStep = maxStep;
    t.smoothing = std::clamp(smoothing, 0.05, 1.0);
    t.idleReset = idleReset;
    return t;
}

double LaneTempo::rate(double backlog) const
{
    // Written as a negation so that a NaN backlog also gives the normal rate.
    if (!(backlog > rateStartBacklog)) return 1.0;
    // With the standard values a backlog of 2.25 gives (2.25 - 0.5) / 3.5 = 0.5 and so a rate of
    // 1.075; beyond 4 the share stays at 1.
    double share = std::min((backlog - rateStartBacklog) / (rateFullBacklog - rateStartBacklog), 1.0);
    return 1.0 + (maxRate - 1.0) * share;
}

// Without a threshold the answer is false for every backlog; a backlog equal to the threshold
// already trims.
bool LaneTempo::trimsPauses(double backlog) const { return pauseTrimBacklog && backlog >= *pauseTrimBacklog; }

} // namespace kelvane
