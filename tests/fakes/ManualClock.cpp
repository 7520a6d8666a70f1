/*
 * Runs timers and coroutine waits on a time held in a number, so nothing here depends on real time
 * passing. after() and wait() only register an entry with its due time; advance() then fires the
 * timers one by one and releases the waits last, with the clock at its final time.
 */
#include "fakes/ManualClock.hpp"

#include <algorithm>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

namespace kelvane::test {

struct ManualClock::Timer final : ClockTimer {
    double due = 0;
    std::uint64_t order = 0;
    bool cancelled = false;
    std::function<void()> callback;
    // Only sets a flag; advance() skips the entry and removes it later. A callback can thus cancel
    // another timer due in the same advance().
    void cancel() override { cancelled = true; }
};

struct ManualClock::Waiter {
    explicit Waiter(boost::asio::any_io_executor e) : timer(std::move(e)) {}
    boost::asio::steady_timer timer;
    double deadline = 0;
    double duration = 0;
    bool done = false;
};

ManualClock::~ManualClock() = default;

ClockTimerPtr ManualClock::after(double seconds, std::function<void()> callback)
{
    auto timer = std::make_shared<Timer>();
    timer->due = now() + seconds;
    // Breaks ties: timers with the same due time fire in the order they were created.
    timer->order = nextOrder_++;
    timer->callback = std::move(callback);
    timers_.push_back(timer);
    return timer;
}

boost::asio::awaitable<void> ManualClock::wait(double seconds)
{
    auto executor = co_await boost::asio::this_coro::executor;
    auto waiter = std::make_shared<Waiter>(executor);
    waiter->deadline = now() + seconds;
    waiter->duration = seconds;
    // The Asio timer never expires by itself and serves as a signal that advance() gives by
    // cancelling it. Even a wait of 0 seconds therefore lasts until the next advance().
    waiter->timer.expires_at(boost::asio::steady_timer::time_point::max());
    waiters_.push_back(waiter);
    requested_.push_back(seconds);
    auto [ec] = co_await waiter->timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
    (void)ec;
    // Both endings arrive as a cancellation, so done tells them apart. If it is unset, the waiting
    // coroutine was cancelled from elsewhere: the entry must go and the caller gets
    // operation_aborted.
    if (!waiter->done) {
        std::erase(waiters_, waiter);
        throw boost::system::system_error(boost::asio::error::operation_aborted);
    }
}

void ManualClock::advance(double seconds)
{
    const double end = now() + seconds;
    // Searches afresh after each callback, because a callback may add or cancel timers; one added
    // within the span still fires in this call. From 100 with timers at 101 and 103, advance(2)
    // fires the first at 101 and stops at 102.
    for (;;) {
        std::shared_ptr<Timer> first;
        for (auto& t : timers_)
            if (!t->cancelled && t->due <= end &&
                (!first || t->due < first->due || (t->due == first->due && t->order < first->order)))
                first = t;
        if (!first) break;
        // An overdue timer, possible after set() moved time forward, must not turn the clock back.
        now_.store(std::max(now(), first->due));
        // Marked before the call, so it cannot be picked again and pending() no longer counts it
        // inside its own callback.
        first->cancelled = true;
        first->callback();
    }
    std::erase_if(timers_, [](auto& t) { return t->cancelled; });
    now_.store(end);

    std::vector<std::shared_ptr<Waiter>> due;
    // The small margin absorbs rounding: from 0, ten steps of 0.1 reach 0.9999999999999999 and
    // still end a wait of 1.
    for (auto& w : waiters_)
        if (w->deadline <= end + 1e-9) due.push_back(w);
    for (auto& w : due) {
        std::erase(waiters_, w);
        // Must be set before the coroutine resumes, which happens when the io_context next runs,
        // not inside advance().
        w->done = true;
        w->timer.cancel();
    }
}

std::size_t ManualClock::pending() const
{
    return static_cast<std::size_t>(
        std::count_if(timers_.begin(), timers_.end(), [](auto& t) { return !t->cancelled; }));
}

std::vector<double> ManualClock::waiting() const
{
    std::vector<double> out;
    // Gives the length originally asked for: after wait(10) and advance(4) this still says 10,
    // while nextWait() says 6.
    for (const auto& w : waiters_) out.push_back(w->duration);
    return out;
}

double ManualClock::nextWait() const
{
    double best = -1;
    for (const auto& w : waiters_)
        if (best < 0 || w->deadline - now() < best) best = w->deadline - now();
    return best;
}

} // namespace kelvane::test
