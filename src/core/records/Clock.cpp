/*
 * Reads the standard clocks as fractional seconds; the steady clock adds elapsed monotonic time to
 * a single wall reading.
 */
#include "core/records/Clock.hpp"

#include <chrono>

namespace kelvane {

double WallClock::now() const
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

namespace {

double monotonicSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

SteadyWallClock::SteadyWallClock() : wallAtStart_(WallClock().now()), steadyAtStart_(monotonicSeconds()) {}

// Constructed at wall 1000 and steady 50, a steady 53.5 gives 1003.5.
double SteadyWallClock::now() const { return wallAtStart_ + (monotonicSeconds() - steadyAtStart_); }

} // namespace kelvane
