#include "core/util/StrandEntry.hpp"

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

// An operation of two steps on the strand: it waits at a gate the test opens, then takes
// one more asynchronous step. Cut off by a cancellation, it would end at the gate.
struct TwoSteps {
    asio::io_context io;
    asio::strand<asio::io_context::executor_type> strand = asio::make_strand(io);
    asio::steady_timer gate{strand, asio::steady_timer::time_point::max()};
    bool opened = false;
    bool completed = false;
    std::optional<int> received;
    std::exception_ptr callerFailure;
    bool callerEnded = false;
    asio::cancellation_signal caller;

    asio::awaitable<int> operation()
    {
        while (!opened) co_await gate.async_wait(asio::as_tuple(asio::use_awaitable));
        co_await asio::post(strand, asio::use_awaitable);
        completed = true;
        co_return 42;
    }

    asio::awaitable<void> call() { received = co_await enterStrand(strand, operation()); }

    void start()
    {
        asio::co_spawn(io, call(), asio::bind_cancellation_slot(caller.slot(), [this](std::exception_ptr failure) {
                           callerEnded = true;
                           callerFailure = failure;
                       }));
        io.poll();
    }
    void open()
    {
        opened = true;
        gate.cancel();
        io.run();
    }
};

TEST(StrandEntry, ACallerCancelledWhileTheOperationWaitsLeavesItToComplete)
{
    TwoSteps t;
    t.start();
    ASSERT_FALSE(t.completed);
    t.caller.emit(asio::cancellation_type::terminal);
    t.io.poll();
    // Still at the gate: the cancellation reached neither the operation nor the caller's wait.
    EXPECT_FALSE(t.completed);
    EXPECT_FALSE(t.callerEnded);
    t.open();
    EXPECT_TRUE(t.completed);
    EXPECT_TRUE(t.callerEnded);
    EXPECT_FALSE(t.callerFailure);
    EXPECT_EQ(t.received, 42);
}

TEST(StrandEntry, TheOperationRunsOnTheStrandAndItsFailureReachesTheCaller)
{
    asio::io_context io;
    auto strand = asio::make_strand(io);
    bool onStrand = false;
    std::string failure;
    auto failing = [&]() -> asio::awaitable<void> {
        onStrand = strand.running_in_this_thread();
        throw std::runtime_error("kaputt");
        co_return;
    };
    auto caller = [&]() -> asio::awaitable<void> {
        try {
            co_await enterStrand(strand, failing());
        } catch (const std::runtime_error& e) {
            failure = e.what();
        }
    };
    asio::co_spawn(io, caller(), asio::detached);
    io.run();
    EXPECT_TRUE(onStrand);
    EXPECT_EQ(failure, "kaputt");
}

// An owner whose one operation enters its executor first, as the session's areas do: made with
// a strand in the program, with a plain executor in a test of the owner alone.
struct EnteringOwner {
    asio::any_io_executor executor;
    int calls = 0;
    int bodies = 0;
    bool bodyOnOwn = false;

    asio::awaitable<int> operation(int value)
    {
        ++calls;
        KELVANE_ENTER_STRAND(executor, operation(value));
        ++bodies;
        bodyOnOwn = runsOnStrand(co_await callerExecutor, executor);
        co_return value + 1;
    }
};

TEST(StrandEntry, AnOperationEntersItsExecutorOnlyFromElsewhere)
{
    struct Case {
        const char* name;
        bool ownStrand;
        bool callerOnOwn;
        int calls;
    };
    for (const auto& c :
         {Case{"strand, caller elsewhere", true, false, 2}, Case{"strand, caller on it", true, true, 1},
          Case{"plain, caller on it", false, true, 1}, Case{"plain, caller elsewhere", false, false, 2}}) {
        asio::io_context io;
        const asio::any_io_executor plain = io.get_executor();
        // As the session's: a strand over the type-erased executor.
        const asio::any_io_executor strand = asio::make_strand(plain);
        EnteringOwner owner{c.ownStrand ? strand : plain};
        const asio::any_io_executor elsewhere = c.ownStrand ? plain : strand;
        const asio::any_io_executor caller = c.callerOnOwn ? owner.executor : elsewhere;
        std::optional<int> result;
        asio::co_spawn(caller, owner.operation(7), [&](std::exception_ptr, int value) { result = value; });
        io.run();
        EXPECT_EQ(result, 8) << c.name;
        EXPECT_EQ(owner.calls, c.calls) << c.name;
        EXPECT_EQ(owner.bodies, 1) << c.name;
        EXPECT_TRUE(owner.bodyOnOwn) << c.name;
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
