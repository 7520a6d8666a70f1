#pragma once

#include <memory>

namespace kelvane {

// Wall time in seconds since 1970-01-01 00:00 UTC. Injected wherever time is measured,
// so tests can drive time by hand instead of sleeping.
class Clock {
public:
    // Seconds between 1970 and the level meters' reference date, 1 January 2001.
    static constexpr double referenceDate = 978307200.0;

    virtual ~Clock() = default;
    virtual double now() const = 0;
    // Seconds since 1 January 2001, the clock of the level meters.
    double sinceReferenceDate() const { return now() - referenceDate; }
};

using ClockPtr = std::shared_ptr<const Clock>;

class WallClock final : public Clock {
public:
    double now() const override;
};

// The wall time read once, at construction, then carried on by the monotonic clock: the time
// between two readings is the time that passed, however the wall clock is stepped meanwhile
// (by hand, by a time server). For what measures a span and shows its start as a date.
class SteadyWallClock final : public Clock {
public:
    SteadyWallClock();
    double now() const override;

private:
    double wallAtStart_;
    double steadyAtStart_;
};

} // namespace kelvane
