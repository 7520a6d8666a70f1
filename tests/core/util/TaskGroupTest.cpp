/*
 * Runs coroutines that would wait an hour in a TaskGroup and ends them by cancelling, so the
 * context's run() returns soon only if the cancellation reaches them. Each waiting task reports
 * through a flag of its test that its wait was aborted. The cancellation comes from a handler on
 * the context, from the group's destruction or from another thread.
 */
#include "core/util/TaskGroup.hpp"

#include <chrono>
#include <stdexcept>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Catches the abort, so a cancelled task ends normally and not with an error. The flag is held by
// reference and must outlive the coroutine.
asio::awaitable<void> waitLong(bool& cancelled)
{
    asio::steady_timer timer(co_await asio::this_coro::executor, 1h);
    try {
        co_await timer.async_wait(asio::use_awaitable);
    } catch (const boost::system::system_error& e) {
        cancelled = e.code() == asio::error::operation_aborted;
    }
}

TEST(TaskGroup, CancelAllStopsEveryTaskSoRunReturns)
{
    asio::io_context ctx;
    TaskGroup group(ctx.get_executor());
    bool a = false, b = false;
    group.spawn(waitLong(a), "a");
    group.spawn(waitLong(b), "b");
    asio::post(ctx, [&] {
        EXPECT_EQ(group.running(), 2u);
        group.cancelAll();
    });
    ctx.run();
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
    EXPECT_EQ(group.running(), 0u);
}

TEST(TaskGroup, DestroyingTheOwnerCancelsItsTasks)
{
    asio::io_context ctx;
    bool cancelled = false;
    auto group = std::make_unique<TaskGroup>(ctx.get_executor());
    group->spawn(waitLong(cancelled), "watch");
    // Destroys the group from inside the running context. The flag turns true only in a wait that
    // had begun, so the task was pending at that moment.
    asio::post(ctx, [&] { group.reset(); });
    ctx.run();
    EXPECT_TRUE(cancelled);
}

TEST(TaskGroup, AFailingTaskIsLoggedAndLeavesTheOthers)
{
    asio::io_context ctx;
    TaskGroup group(ctx.get_executor());
    bool cancelled = false;
    group.spawn(
        []() -> asio::awaitable<void> {
            // The co_return after the throw makes this lambda a coroutine. Without it the
            // exception would leave the call itself, in the test's body, before anything was
            // spawned.
            throw std::runtime_error("Fehler");
            co_return;
        }(),
        "failing");
    group.spawn(waitLong(cancelled), "other");
    // Posted twice, so the cancel comes a round of handlers later than the tasks' start.
    asio::post(ctx, [&] { asio::post(ctx, [&] { group.cancelAll(); }); });
    ctx.run();
    EXPECT_TRUE(cancelled);
}

TEST(TaskGroup, CancelFromAnotherThreadIsEmittedOnTheExecutor)
{
    asio::io_context ctx;
    TaskGroup group(ctx.get_executor());
    bool cancelled = false;
    group.spawn(waitLong(cancelled), "watch");
    std::thread runner([&] { ctx.run(); });
    while (group.running() == 0) std::this_thread::yield();
    group.cancelAll();
    // Joining first also makes the plain bool, written on the other thread, readable here.
    runner.join();
    EXPECT_TRUE(cancelled);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
