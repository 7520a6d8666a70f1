#pragma once

#include <string>

namespace kelvane {

// Text of the stop times on the status page.
struct RuntimeFormat {
    RuntimeFormat() = delete;

    // Short text of a remaining time: "45 s", "2:00 min", "1:30 h". Seconds are rounded up and
    // negative times show as "0 s"; not-a-number also shows as "0 s", an infinite time as "∞".
    static std::string countdown(double seconds);
};

} // namespace kelvane
