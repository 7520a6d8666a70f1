// The second program on a data folder finds the running window through the folder's local
// socket: it comes forward on the ask, and a folder nobody listens for answers nothing.

#include "app/shell/RunningWindow.hpp"

#include <atomic>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

TEST(RunningWindow, TheNameIsTheFoldersWhateverItsSpelling)
{
    test::TempDir home;
    EXPECT_EQ(RunningWindow::socketName(home.path()), RunningWindow::socketName(home.path() / "."));
    EXPECT_EQ(RunningWindow::socketName(home.path() / "daten"),
              RunningWindow::socketName(home.path() / "x" / ".." / "daten"));
    EXPECT_NE(RunningWindow::socketName(home.path() / "a"), RunningWindow::socketName(home.path() / "b"));
}

TEST(RunningWindow, ASecondProgramBringsTheWindowForwardAndAnotherFolderFindsNone)
{
    test::TempDir home;
    asio::io_context io;
    auto work = asio::make_work_guard(io);
    std::thread thread([&] { io.run(); });
    std::atomic<int> raised{0};
    {
        RunningWindow running(io.get_executor(), home.path(), [&] { ++raised; });
        EXPECT_TRUE(RunningWindow::askToRaise(home.path()));
        EXPECT_TRUE(RunningWindow::askToRaise(home.path() / "."));
        EXPECT_EQ(raised.load(), 2);
        EXPECT_FALSE(RunningWindow::askToRaise(home.path() / "anderer", std::chrono::milliseconds(300)));
        // A second listener on the same folder takes nothing from the first.
        RunningWindow second(io.get_executor(), home.path(), [] { ADD_FAILURE() << "the second listener was asked"; });
        EXPECT_TRUE(RunningWindow::askToRaise(home.path()));
        EXPECT_EQ(raised.load(), 3);
    }
    // Once the window is gone nobody answers.
    for (int i = 0; i < 50 && RunningWindow::askToRaise(home.path(), std::chrono::milliseconds(100)); ++i) {}
    EXPECT_FALSE(RunningWindow::askToRaise(home.path(), std::chrono::milliseconds(300)));
    work.reset();
    thread.join();
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
