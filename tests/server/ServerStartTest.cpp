#include "server/ServerStart.hpp"

#include <fstream>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "ServerHarness.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using namespace std::chrono_literals;
using test::RunningServer;

// Starts through the program's path on the harness's context and folders.
struct Starter {
    RunningServer& s;

    StartedServer start(int port, std::chrono::milliseconds wait = 3s)
    {
        LiveServerConfig config(port, "127.0.0.1", s.webRoot, s.hlsRoot, s.roles(), ServerLogLevel::critical);
        config.timings = test::fastTimings();
        auto future = boost::asio::co_spawn(s.io, startLiveServer(s.io.get_executor(), std::move(config), wait),
                                            boost::asio::use_future);
        return future.get();
    }
};

TEST(ServerStart, ServesTheVisitorPageUntilStopped)
{
    RunningServer s;
    std::ofstream(s.webRoot / "index.html") << "<p>Besucher</p>";
    Starter starter{s};
    auto started = starter.start(0);
    ASSERT_GT(started.port, 0);
    EXPECT_EQ(started.logLine, "Server gestartet auf Port " + std::to_string(started.port) + ", Web-Ordner web");
    EXPECT_EQ(test::get(started.port, "/").body, "<p>Besucher</p>");

    started.server->stop();
    EXPECT_TRUE(test::eventually([&] {
        try {
            test::get(started.port, "/");
            return false;
        } catch (const std::exception&) {
            return true;
        }
    }));
    // The next start is a new server object on the same port.
    auto again = starter.start(started.port);
    EXPECT_EQ(again.port, started.port);
    EXPECT_NE(again.server->bootID(), started.server->bootID());
    again.server->stop();
}

TEST(ServerStart, FailuresNameThePortAndTheReason)
{
    RunningServer s;
    Starter starter{s};
    try {
        starter.start(s.port);
        FAIL() << "a second instance on the same port started";
    } catch (const ServerStartError& e) {
        EXPECT_EQ(e.port(), s.port);
        EXPECT_EQ(e.reason(), "Port belegt (läuft schon eine andere Instanz?)");
        EXPECT_EQ(std::string(e.what()),
                  "Port " + std::to_string(s.port) + ": Port belegt (läuft schon eine andere Instanz?)");
    }
    // The reserved port fails without a text of the server's own.
    try {
        starter.start(LiveServer::forbiddenPort);
        FAIL() << "the reserved port was taken";
    } catch (const ServerStartError& e) {
        EXPECT_EQ(e.reason(), "lauscht nach 3 s nicht");
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
