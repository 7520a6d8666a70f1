#pragma once

// The bound port and the callers waiting for it. A port once set stays set; after a failed
// start every waiter, present and future, gets none.
//
// Thread safety: every operation may be called from any thread; the fields are guarded by
// `mutex_`. Waiters are resumed on their own executors.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include <boost/asio/awaitable.hpp>

namespace kelvane {

class PortState : public std::enable_shared_from_this<PortState> {
public:
    // The port, or none after a failure; waits while neither is known. A cancelled wait
    // answers none; the other waiters are not affected.
    boost::asio::awaitable<std::optional<int>> wait();

    void listening(int port);
    // When no port was set: failed, and every waiter gets none.
    void ended();

    std::optional<int> port() const;
    std::size_t waiterCount() const;

private:
    using Resume = std::function<void(std::optional<int>)>;
    void resumeWaiters(std::optional<int> value, std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::optional<int> port_;
    bool failed_ = false;
    std::map<std::int64_t, Resume> waiters_;
    std::int64_t nextID_ = 0;
};

} // namespace kelvane
