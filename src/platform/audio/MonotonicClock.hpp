#pragma once

#include <chrono>

#include "core/records/Clock.hpp"

namespace kelvane {

// Seconds on the steady clock: for measuring intervals that a change of the wall clock
// must not shorten or stretch (a watchdog, a lost source).
class MonotonicClock final : public Clock {
public:
    double now() const override
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

} // namespace kelvane
