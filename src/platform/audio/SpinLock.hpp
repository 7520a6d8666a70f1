#pragma once

#include <atomic>

namespace kelvane {

// The short lock that real-time render callbacks may take: it never sleeps and is held only
// for a few microseconds of copying. Satisfies BasicLockable.
class SpinLock {
public:
    void lock() noexcept
    {
        while (flag_.test_and_set(std::memory_order_acquire))
            while (flag_.test(std::memory_order_relaxed)) {}
    }
    void unlock() noexcept { flag_.clear(std::memory_order_release); }

private:
    std::atomic_flag flag_;
};

} // namespace kelvane
