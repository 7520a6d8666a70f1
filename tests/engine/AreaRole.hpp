#pragma once

// What every area that answers its role itself must hold, whatever the role: the session hands
// out the area, which keeps the session alive, and a caller off the session's strand (a server
// connection on the context itself) gets its answer.

#include <exception>
#include <functional>
#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/co_spawn.hpp>
#include <gtest/gtest.h>

namespace kelvane::test {

// Whether `role` is `Area` and shares `owner`'s ownership.
template <class Area, class Role, class Owner>
::testing::AssertionResult isTheArea(const std::shared_ptr<Role>& role, const std::shared_ptr<Owner>& owner)
{
    if (dynamic_cast<Area*>(role.get()) == nullptr) return ::testing::AssertionFailure() << "the role is not the area";
    if (role.owner_before(owner) || owner.owner_before(role))
        return ::testing::AssertionFailure() << "the role does not share the session's ownership";
    return ::testing::AssertionSuccess();
}

// Spawns the coroutine `task` makes on `executor` and lets `drive` run the context until it says
// it is done; rethrows what it failed with.
template <class Task> void runOffStrand(boost::asio::any_io_executor executor, Task task,
                                        const std::function<void(const std::function<bool()>& done)>& drive)
{
    bool done = false;
    std::exception_ptr error;
    boost::asio::co_spawn(executor, std::move(task), [&](std::exception_ptr e) {
        error = e;
        done = true;
    });
    drive([&] { return done; });
    ASSERT_TRUE(done) << "the role's operation did not end";
    if (error) std::rethrow_exception(error);
}

} // namespace kelvane::test
