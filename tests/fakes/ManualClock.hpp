#pragma once

// A clock that only moves when the test says so. Its timers fire, and its waits end, when
// advance() passes their time. Reading the time is safe from any thread; timers and waits
// belong to one thread (waits: the one that runs the io_context).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/pipeline/TimerClock.hpp"
#include "core/pipeline/WaitingClock.hpp"

namespace kelvane::test {

class ManualClock final : public TimerClock, public WaitingClock {
public:
    explicit ManualClock(double start = 1'700'000'000.0) : now_(start) {}
    ~ManualClock() override;

    double now() const override { return now_.load(); }
    void set(double t) { now_.store(t); }
    // Moves time on: fires every timer that falls due, in time order (the clock reads each
    // one's time while it runs), then ends every wait whose deadline has come.
    void advance(double seconds);

    ClockTimerPtr after(double seconds, std::function<void()> callback) override;
    boost::asio::awaitable<void> wait(double seconds) override;

    // The timers not yet fired or cancelled.
    std::size_t pending() const;
    // The durations of every wait asked for, in order.
    const std::vector<double>& requested() const { return requested_; }
    // The durations of the open waits.
    std::vector<double> waiting() const;
    // The shortest open wait's remaining time, or a negative number when none waits.
    double nextWait() const;

private:
    struct Timer;
    struct Waiter;
    std::atomic<double> now_;
    std::uint64_t nextOrder_ = 0;
    std::vector<std::shared_ptr<Timer>> timers_;
    std::vector<std::shared_ptr<Waiter>> waiters_;
    std::vector<double> requested_;
};

} // namespace kelvane::test
