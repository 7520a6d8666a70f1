#pragma once

#include <chrono>
#include <cstdint>

namespace kelvane {

// Whether the poll loop reaches the host, and how long it waits before its next try. Lives
// inside the link and is touched only on its strand.
class ProPresenterConnectionTracker {
public:
    using Duration = std::chrono::duration<double>;

    ProPresenterConnectionTracker(Duration pollInterval, Duration retryDelay)
        : retryDelay(retryDelay), pollInterval(pollInterval)
    {
    }

    // True when this success ends a disconnected phase.
    bool recordSuccess()
    {
        failures_ = 0;
        if (connected_) return false;
        connected_ = true;
        return true;
    }
    // True when this failure ends a connected phase.
    bool recordFailure()
    {
        ++failures_;
        if (!connected_) return false;
        connected_ = false;
        return true;
    }
    // Fixed: it does not grow with the failures, which count for reporting only.
    Duration nextDelay() const { return connected_ ? pollInterval : retryDelay; }

    bool connected() const { return connected_; }
    std::int64_t failures() const { return failures_; }

    Duration retryDelay;
    Duration pollInterval;

private:
    bool connected_ = false;
    std::int64_t failures_ = 0;
};

} // namespace kelvane
