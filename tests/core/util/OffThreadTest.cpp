#include "core/util/OffThread.hpp"

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// The strand goes on with other work while the step blocks, the answer comes back on the
// strand, and the step's exception reaches the awaiting coroutine.
TEST(OffThread, TheStrandRunsOnWhileTheStepBlocksAndGetsTheAnswerOrTheError)
{
    asio::io_context io;
    auto strand = asio::make_strand(io);
    std::atomic<bool> release{false};
    std::atomic<int> ticks{0};
    std::thread::id stepThread;
    bool answeredOnStrand = false;
    std::string answer, error;

    asio::co_spawn(
        strand,
        [&]() -> asio::awaitable<void> {
            answer = co_await offThread([&] {
                stepThread = std::this_thread::get_id();
                while (!release) std::this_thread::sleep_for(1ms);
                return std::string("fertig");
            });
            answeredOnStrand = strand.running_in_this_thread();
            try {
                co_await offThread([]() -> int { throw std::runtime_error("Modell fehlt"); });
            } catch (const std::exception& e) {
                error = e.what();
            }
        },
        asio::detached);
    asio::co_spawn(
        strand,
        [&]() -> asio::awaitable<void> {
            asio::steady_timer timer(strand);
            for (int i = 0; i < 5; ++i) {
                timer.expires_after(1ms);
                co_await timer.async_wait(asio::use_awaitable);
                ++ticks;
            }
            release = true;
        },
        asio::detached);
    io.run();

    EXPECT_EQ(ticks, 5);
    EXPECT_EQ(answer, "fertig");
    EXPECT_TRUE(answeredOnStrand);
    EXPECT_NE(stepThread, std::this_thread::get_id());
    EXPECT_EQ(error, "Modell fehlt");
}

// An answer that is slow to let go of, so the step's thread is still at work after it posted.
struct SlowToLetGo {
    std::string text;
    SlowToLetGo() = default;
    SlowToLetGo(SlowToLetGo&&) = default;
    SlowToLetGo& operator=(SlowToLetGo&&) = default;
    ~SlowToLetGo() { std::this_thread::sleep_for(2ms); }
};

// A caller may end its context as soon as the answer is in (a test's, a session's at its end):
// nothing of the step's thread reaches into the context after that.
TEST(OffThread, TheContextMayEndAsSoonAsTheAnswerIsIn)
{
    for (int round = 0; round < 10; ++round) {
        auto io = std::make_unique<asio::io_context>();
        std::string answer;
        asio::co_spawn(
            *io,
            [&]() -> asio::awaitable<void> {
                auto slow = co_await offThread([] {
                    SlowToLetGo s;
                    s.text = "fertig";
                    return s;
                });
                answer = slow.text;
            },
            asio::detached);
        while (answer.empty()) io->run_one();
        io.reset();
        EXPECT_EQ(answer, "fertig");
    }
    // The last step's thread lets go of its answer before the process ends.
    std::this_thread::sleep_for(20ms);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
