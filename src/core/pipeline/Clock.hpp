#pragma once

#include <memory>

namespace kelvane {

// Wall time in seconds since 1970-01-01 00:00 UTC. Injected wherever time is measured,
// so tests can drive time by hand instead of sleeping.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
};

using ClockPtr = std::shared_ptr<const Clock>;

class WallClock final : public Clock {
public:
    double now() const override;
};

} // namespace kelvane
