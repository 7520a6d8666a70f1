#pragma once

// A clock whose waits a coroutine awaits: the account and online-sending parts compare its
// time with the platform's and wait with it in their loops (refresh, polling, ping, level,
// reconnect). Tests use test::ManualClock, whose waits end only when the test moves time on.

#include <memory>

#include <boost/asio/awaitable.hpp>

#include "core/records/Clock.hpp"

namespace kelvane {

class WaitingClock : public virtual Clock {
public:
    // Returns after `seconds`, or early when the awaiting task is cancelled (then it throws
    // the cancellation, as every Asio wait does).
    virtual boost::asio::awaitable<void> wait(double seconds) = 0;
};

using WaitingClockPtr = std::shared_ptr<WaitingClock>;

// The system clock and a steady timer on the awaiting coroutine's executor.
class SystemWaitingClock final : public WaitingClock {
public:
    double now() const override;
    boost::asio::awaitable<void> wait(double seconds) override;
};

} // namespace kelvane
