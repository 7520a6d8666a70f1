#include "platform/system/SynthesisGate.hpp"

#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

TEST(SynthesisGate, TwoAtATimeTheOthersInTheOrderTheyCame)
{
    asio::io_context io;
    SynthesisGate gate;
    std::vector<std::string> entered;
    for (const char* who : {"a", "b", "c", "d"})
        asio::co_spawn(
            io,
            [&, who]() -> asio::awaitable<void> {
                co_await gate.acquire();
                entered.push_back(who);
            },
            asio::detached);
    // A waiter keeps the context busy: only what is ready runs.
    io.poll();
    EXPECT_EQ(entered, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(gate.running(), 2u);
    EXPECT_EQ(gate.waiting(), 2u);
    // A permit given back passes on to the first waiter; the number running stays.
    gate.release();
    io.restart();
    io.poll();
    EXPECT_EQ(entered, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(gate.running(), 2u);
    gate.release();
    io.restart();
    io.poll();
    EXPECT_EQ(entered, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(gate.waiting(), 0u);
    for (int i = 0; i < 3; ++i) gate.release();
    EXPECT_EQ(gate.running(), 0u) << "never below nothing";
}

TEST(SynthesisGate, APermitGoesBackWithItsHolder)
{
    asio::io_context io;
    SynthesisGate gate;
    int done = 0;
    for (int i = 0; i < 3; ++i)
        asio::co_spawn(
            io,
            [&]() -> asio::awaitable<void> {
                co_await gate.acquire();
                SynthesisPermit permit(gate);
                ++done;
            },
            asio::detached);
    io.run();
    EXPECT_EQ(done, 3);
    EXPECT_EQ(gate.running(), 0u);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
