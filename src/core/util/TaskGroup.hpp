#pragma once

// Tasks owned by one object: started here, cancelled together when the owner stops
// or goes away, so nothing outlives its owner and io_context::run() can return.
//
// Thread safety: spawn() and cancelAll() may be called from any thread; cancellation is
// always emitted on the group's executor, where the tasks run.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>

namespace kelvane {

class TaskGroup {
public:
    explicit TaskGroup(boost::asio::any_io_executor executor);
    ~TaskGroup();
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    // Starts `task` on the group's executor. An exception that ends it (other than its
    // cancellation) is logged with `name`.
    void spawn(boost::asio::awaitable<void> task, std::string name);

    // Asks every running task to stop (terminal cancellation at its next suspension).
    void cancelAll();

    // Tasks started and not yet ended.
    std::size_t running() const;

    const boost::asio::any_io_executor& executor() const { return executor_; }

private:
    struct Shared {
        mutable std::mutex mutex;
        std::map<std::uint64_t, std::shared_ptr<boost::asio::cancellation_signal>> tasks;
        std::uint64_t nextID = 1;
    };

    boost::asio::any_io_executor executor_;
    std::shared_ptr<Shared> shared_;
};

} // namespace kelvane
