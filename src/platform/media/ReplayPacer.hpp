#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace kelvane {

// Cancellation of one replay, shared by the replay's thread and its owner.
class ReplayCancel {
public:
    void cancel()
    {
        {
            std::lock_guard lock(mutex_);
            cancelled_ = true;
        }
        changed_.notify_all();
    }
    bool cancelled() const
    {
        std::lock_guard lock(mutex_);
        return cancelled_;
    }
    // Waits until `deadline` on the steady clock; false when cancelled first.
    bool waitUntil(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock lock(mutex_);
        return !changed_.wait_until(lock, deadline, [this] { return cancelled_; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool cancelled_ = false;
};

// The clock that paces a replay: monotonic seconds and sleeping until an instant. Tests
// put in one that jumps instead of sleeping.
class ReplayPacer {
public:
    virtual ~ReplayPacer() = default;
    virtual double now() = 0;
    // Sleeps until `deadline` (seconds of now()); false when cancelled first.
    virtual bool sleepUntil(double deadline, ReplayCancel& cancel) = 0;
};

class SteadyReplayPacer final : public ReplayPacer {
public:
    double now() override
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    bool sleepUntil(double deadline, ReplayCancel& cancel) override
    {
        auto at = std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(deadline)));
        return cancel.waitUntil(at);
    }
};

} // namespace kelvane
