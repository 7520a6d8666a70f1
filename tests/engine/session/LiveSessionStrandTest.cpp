#include <boost/asio/co_spawn.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "engine/SessionRig.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

// A coroutine of another executor can run inside one of the strand's handlers: a completion
// dispatched to it from there runs inline. Its thread is then in the strand, the coroutine is
// not, and it would leave the strand at its first suspension; the session's operations must
// still enter the strand for it.
TEST(LiveSessionStrand, ACallerResumedInsideTheStrandIsStillEntered)
{
    test::IdleService s;
    s.setUp("");
    bool done = false;
    std::exception_ptr error;
    auto caller = [&]() -> asio::awaitable<void> {
        co_await asio::dispatch(s.session->strand(), asio::use_awaitable);
        EXPECT_TRUE(s.session->strand().running_in_this_thread());
        co_await s.session->start();
        co_await s.session->setLanguage("tr", true);
        co_await s.session->pause();
        co_await s.session->stop();
    };
    asio::co_spawn(s.io.get_executor(), caller(), [&](std::exception_ptr e) {
        error = e;
        done = true;
    });
    while (!done) s.step();
    EXPECT_EQ(error, nullptr);
    EXPECT_TRUE(s.logged("Sitzung beendet, 0 Sätze"));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
