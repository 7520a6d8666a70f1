#pragma once

// The model's clock: the wall time and the timers of its short-lived marks, debounces,
// statistics and quit time limit. The application runs them on Qt timers; tests use a manual
// clock that fires them when the test moves time on.
//
// Thread safety: the GUI thread only; callbacks run there.

#include <functional>
#include <memory>

namespace kelvane {

class AppTimer {
public:
    virtual ~AppTimer() = default;
    // The callback does not run after this; nothing happens when it already ran.
    virtual void cancel() = 0;
};

using AppTimerPtr = std::shared_ptr<AppTimer>;

class AppClock {
public:
    // Seconds between 1970 and the meters' reference date, 1 January 2001.
    static constexpr double referenceDate = 978307200.0;

    virtual ~AppClock() = default;
    // Seconds since 1970.
    virtual double now() const = 0;
    // Seconds since 1 January 2001, the clock of the level meters.
    double sinceReferenceDate() const { return now() - referenceDate; }
    // Runs `callback` once, `seconds` from now (monotonic), unless the timer is cancelled.
    virtual AppTimerPtr after(double seconds, std::function<void()> callback) = 0;
};

using AppClockPtr = std::shared_ptr<AppClock>;

// Qt timers on the GUI thread and the system's wall clock.
AppClockPtr makeQtAppClock();

} // namespace kelvane
