#pragma once

// Time for the account and online-sending parts: the wall clock they compare with the
// platform's times, and the waits of their loops (refresh, polling, ping, level, reconnect).
// Tests hand in a clock whose waits end only when the test moves time on.

#include <memory>

#include <boost/asio/awaitable.hpp>

namespace kelvane {

class PlattformUhr {
public:
    virtual ~PlattformUhr() = default;
    // Seconds since 1970.
    virtual double jetzt() const = 0;
    // Returns after `sekunden`, or early when the awaiting task is cancelled (then it throws
    // the cancellation, as every Asio wait does).
    virtual boost::asio::awaitable<void> warten(double sekunden) = 0;
};

using PlattformUhrPtr = std::shared_ptr<PlattformUhr>;

// The system clock and a steady timer on the awaiting coroutine's executor.
class EchtePlattformUhr final : public PlattformUhr {
public:
    double jetzt() const override;
    boost::asio::awaitable<void> warten(double sekunden) override;
};

} // namespace kelvane
