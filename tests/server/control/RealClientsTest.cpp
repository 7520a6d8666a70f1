/*
 * Starts the show control adapters on a thread of their own and lets command-line programs talk to
 * them over loopback. The test thread blocks in shell commands and hands coroutines to the other
 * thread through the rig's wait(). What a command caused is looked up in the calls the fake
 * session recorded, or in the text the program printed. The rig's destructor stops the adapters
 * before it ends the thread.
 */
#include <signal.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "fakes/FakeLiveSessionController.hpp"
#include "fakes/RunCommand.hpp"
#include "server/control/SessionControlTarget.hpp"
#include "server/control/ShowControlAdapters.hpp"

// The show control against clients nobody here wrote: oscsend and oscdump of liblo-tools, and
// nc. Each test skips when its tool is missing; CI installs them through scripts/install-deps.

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

bool realClientThere(const std::string& tool)
{
    // The shell's own lookup returns 0 when the tool is found. The name goes into the command
    // unquoted, so it must be a plain word.
    return test::runCommand("command -v " + tool + " >/dev/null 2>&1").status == 0;
}

// The adapters on an io_context of their own thread, so the test can block on a client.
struct RealClientRig {
    asio::io_context io;
    // Keeps io.run() from returning while nothing is pending, as between the constructor and the
    // first wait().
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
    std::shared_ptr<FakeLiveSessionController> session = std::make_shared<FakeLiveSessionController>();
    ShowControlAdaptersPtr adapters;
    std::thread runner;

    RealClientRig()
    {
        ShowControlAdapters::Options options;
        adapters = ShowControlAdapters::create(
            io.get_executor(), std::make_shared<SessionControlTarget>(ControllerRoles::of(session)), nullptr,
            [](LogLevel, std::string) {}, options);
        // Comes last, when the adapters already exist.
        runner = std::thread([this] { io.run(); });
    }
    ~RealClientRig()
    {
        // The order matters: stop() needs the running thread, run() can return only after the
        // guard is released, and join() waits for that return. Joining first would block for ever.
        wait(adapters->stop());
        work.reset();
        runner.join();
    }
    template <class T> T wait(asio::awaitable<T> task)
    {
        // Blocks until the coroutine has ended and throws here what it threw there. Called on the
        // runner thread it would wait for itself.
        return asio::co_spawn(io, std::move(task), asio::use_future).get();
    }
    void wait(asio::awaitable<void> task) { asio::co_spawn(io, std::move(task), asio::use_future).get(); }

    bool calledWithin(const std::string& call)
    {
        // A client may exit before the server has handled its packet, so this looks up to 500
        // times, 10 ms apart, about five seconds. It searches the whole record, so an earlier
        // equal call counts too.
        for (int i = 0; i < 500; ++i) {
            for (const auto& c : session->controlCalls())
                if (c == call) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

ControlSettings realClientSettings()
{
    ControlSettings s;
    s.oscEnabled = true;
    // With port 0 the system chooses, so the tests ask status() for the real port after apply().
    s.oscPort = 0;
    s.rossTalkEnabled = true;
    s.rossTalkPort = 0;
    return s;
}

TEST(RealClients, OscsendSwitchesTheSceneAndALanguage)
{
    if (!realClientThere("oscsend")) GTEST_SKIP() << "oscsend fehlt (liblo-tools)";
    RealClientRig rig;
    rig.wait(rig.adapters->apply(realClientSettings()));
    const auto port = std::to_string(*rig.wait(rig.adapters->status()).osc.port);
    EXPECT_EQ(test::runCommand("oscsend 127.0.0.1 " + port + " /kelvanelive/scene/3").status, 0);
    // The number 3 in the address reaches the session as the scene's name.
    EXPECT_TRUE(rig.calledWithin("scene:ansage"));
    // F is the OSC type for false and carries no data, so this switches the language off.
    EXPECT_EQ(test::runCommand("oscsend 127.0.0.1 " + port + " /kelvanelive/language/en F").status, 0);
    EXPECT_TRUE(rig.calledWithin("language:en=false"));
}

TEST(RealClients, NcGetsTheReplyLines)
{
    if (!realClientThere("nc")) GTEST_SKIP() << "nc fehlt (netcat-openbsd)";
    RealClientRig rig;
    rig.wait(rig.adapters->apply(realClientSettings()));
    const auto port = std::to_string(*rig.wait(rig.adapters->status()).rosstalk.port);
    // printf turns the escapes into CR and LF. nc stays one second after its input ends (-q 1) so
    // that the replies can still arrive, and timeout cuts a hanging nc off after five.
    const auto reply =
        test::runCommand("printf 'szene Fürbitten\\r\\nPING\\r\\ntanz\\r\\n' | timeout 5 nc -q 1 127.0.0.1 " + port);
    EXPECT_EQ(reply.out, "OK\r\nOK\r\nERR unbekannter Befehl tanz\r\n");
    // The spoken name with its umlaut is matched to the scene fuerbitten.
    EXPECT_TRUE(rig.calledWithin("scene:fuerbitten"));
}

TEST(RealClients, OscdumpReceivesTheStatusBundle)
{
    if (!realClientThere("oscdump")) GTEST_SKIP() << "oscdump fehlt (liblo-tools)";
    RealClientRig rig;
    // A port that was free a moment ago.
    int statusPort = 0;
    {
        // The probe closes at the end of this block, which frees the port for oscdump.
        asio::ip::udp::socket probe(rig.io, asio::ip::udp::endpoint(asio::ip::udp::v4(), 0));
        statusPort = probe.local_endpoint().port();
    }
    // The shell names its pid, then becomes the time limit around oscdump, which passes a
    // termination on to oscdump.
    FILE* dump = ::popen(("echo $$; exec timeout 10 oscdump -L " + std::to_string(statusPort) + " 2>&1").c_str(), "r");
    ASSERT_TRUE(dump);
    char pidLine[32] = {};
    ASSERT_TRUE(std::fgets(pidLine, sizeof pidLine, dump));
    // Gives 0 when the line is no number; the check before kill() relies on that, because pid 0
    // would signal the test's own process group.
    const pid_t dumpPid = static_cast<pid_t>(std::atol(pidLine));
    auto settings = realClientSettings();
    settings.oscStatusHost = "127.0.0.1";
    settings.oscStatusPort = statusPort;
    rig.wait(rig.adapters->apply(settings));
    SessionInfo live;
    live.live = true;
    // Only the live flag is checked below, in the first line oscdump prints.
    live.scene = Scene::song;
    // oscdump needs a moment to listen: the test sends until the first line comes back.
    std::atomic<bool> got{false};
    std::string first;
    // Reads on a thread of its own because fgets blocks until a line comes or the output ends. The
    // ten-second limit on oscdump makes sure one of them happens, so join() returns.
    std::thread reader([&] {
        char line[512];
        if (std::fgets(line, sizeof line, dump)) first = line;
        // Set after the line is stored. Only this flag is shared while both threads run; the
        // string is read after join().
        got = true;
    });
    // At most 100 sends, 50 ms apart, about five seconds and so within oscdump's time limit.
    for (int i = 0; i < 100 && !got; ++i) {
        rig.wait(rig.adapters->sendStatus(live, true));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    reader.join();
    // Without this, pclose() would wait until the time limit runs out.
    if (dumpPid > 0) ::kill(dumpPid, SIGTERM);
    ::pclose(dump);
    EXPECT_NE(first.find("/kelvanelive/live i 1"), std::string::npos) << first;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
