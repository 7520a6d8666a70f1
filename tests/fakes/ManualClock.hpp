#pragma once

#include <atomic>

#include "core/pipeline/Clock.hpp"

namespace kelvane::test {

// A clock that only moves when the test says so.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 1'700'000'000.0) : now_(start) {}
    double now() const override { return now_.load(); }
    void set(double t) { now_.store(t); }
    void advance(double seconds) { now_.store(now_.load() + seconds); }

private:
    std::atomic<double> now_;
};

} // namespace kelvane::test
