#include "core/pipeline/Clock.hpp"

#include <chrono>

namespace kelvane {

double WallClock::now() const
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

} // namespace kelvane
