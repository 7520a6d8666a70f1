#include "core/pipeline/Clock.hpp"

#include <chrono>

namespace kelvane {

double WallClock::now() const
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

namespace {

double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

SteadyWallClock::SteadyWallClock() : wallAtStart_(WallClock().now()), steadyAtStart_(steadySeconds()) {}

double SteadyWallClock::now() const { return wallAtStart_ + (steadySeconds() - steadyAtStart_); }

} // namespace kelvane
