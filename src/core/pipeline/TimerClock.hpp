#pragma once

// A clock that also runs callbacks later: the short-lived marks, debounces, statistics and
// quit time limit of the window's model. The application runs them on Qt timers; tests use
// test::ManualClock, which fires them when the test moves time on.
//
// Thread safety: one thread only (the GUI thread in the application); callbacks run there.

#include <functional>
#include <memory>

#include "core/records/Clock.hpp"

namespace kelvane {

class ClockTimer {
public:
    virtual ~ClockTimer() = default;
    // The callback does not run after this; nothing happens when it already ran.
    virtual void cancel() = 0;
};

using ClockTimerPtr = std::shared_ptr<ClockTimer>;

class TimerClock : public virtual Clock {
public:
    // Runs `callback` once, `seconds` from now (monotonic), unless the timer is cancelled.
    virtual ClockTimerPtr after(double seconds, std::function<void()> callback) = 0;
};

using TimerClockPtr = std::shared_ptr<TimerClock>;

} // namespace kelvane
