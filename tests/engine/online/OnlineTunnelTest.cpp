/*
 * Drives the tunnel's supervision of its helper process, from single output lines up to a whole
 * live session. A fake helper program is linked into a temporary folder, follows a script lying
 * beside it and leaves a line for each start, which the tests count. Switching the tunnel on or
 * off takes effect asynchronously, so the tests poll its snapshot, its log and the process itself
 * until a condition holds. Log lines collect in a Logbook that the tunnel's callback points to, so
 * it has to outlive the tunnel.
 */
#include "engine/online/OnlineTunnel.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <spawn.h>

#include "core/control/SettingsController.hpp"
#include "core/util/JSON.hpp"
#include "engine/SessionRig.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct LogRecord {
    std::string message;
    bool warning = false;
};

// The mutex lets the tunnel write lines from another thread while a test reads them.
struct Logbook {
    std::mutex mutex;
    std::vector<LogRecord> lines;

    OnlineTunnel::Log callback()
    {
        // The lambda keeps a bare pointer to this Logbook. The tests therefore declare the log
        // before the tunnel, so that it is destroyed after it.
        return [this](const std::string& m, bool w) {
            std::lock_guard lock(mutex);
            lines.push_back({m, w});
        };
    }
    // Returns a copy, so a caller can walk through the lines without the lock while more of them
    // arrive.
    std::vector<LogRecord> all()
    {
        std::lock_guard lock(mutex);
        return lines;
    }
    int count(const std::string& prefix)
    {
        int n = 0;
        // all() takes the lock itself. Locking here as well would block, because std::mutex is not
        // recursive.
        for (const auto& l : all()) n += l.message.starts_with(prefix) ? 1 : 0;
        return n;
    }
};

// Checks every 10 ms and returns as soon as the condition holds, so the long limit costs time just
// when a test fails.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    // One last look after the deadline catches a change that came during the final sleep.
    return condition();
}

// Signal 0 delivers nothing and just tests whether the id exists. An ended child that nobody has
// waited for still exists, so waiting for !alive also proves that the tunnel collected its child.
bool alive(int pid) { return ::kill(pid, 0) == 0; }

// The fake helper linked into a test folder as "cloudflared", with its script beside it.
struct FakeHelper {
    // Must stay the first member: the two paths below are built from it in declaration order.
    test::TempDir dir;
    fs::path binary = dir / "cloudflared";
    fs::path runtime = dir / "run";

    // The link gives each test its own program path. The script and run files are named after that
    // path, so tests do not disturb each other.
    FakeHelper() { fs::create_symlink(KELVANE_FAKE_CLOUDFLARED, binary); }
    // With a launch number the script is meant for that start alone: 2 writes
    // "cloudflared.script.2". Without one it is written to "cloudflared.script".
    void script(const std::string& text, std::optional<int> launch = std::nullopt)
    {
        test::writeText(launch ? fs::path(binary.string() + ".script." + std::to_string(*launch))
                               : fs::path(binary.string() + ".script"),
                        text);
    }
    // Before the first start there is no file. The stream then fails to open and the list is
    // empty.
    std::vector<std::string> runs() const
    {
        std::vector<std::string> out;
        std::ifstream in(binary.string() + ".runs");
        std::string line;
        while (std::getline(in, line)) out.push_back(line);
        return out;
    }
    // The short restart delay keeps the tests quick.
    OnlineTunnel::Options options(std::chrono::milliseconds restart = 300ms) const
    {
        OnlineTunnel::Options o;
        // The path is captured by value, so the options stay usable after the FakeHelper is gone.
        o.binary = [b = binary] { return std::optional<fs::path>(b); };
        o.token = [] { return std::optional<std::string>("tok-123"); };
        o.restartDelay = restart;
        o.runtimeFolder = runtime;
        return o;
    }
};

// The environment path wins if it can be executed; otherwise the installed helper is taken under
// the same condition, and nothing is returned if both fail.
TEST(OnlineTunnel, BinaryIsTheEnvironmentPathWhenExecutableElseTheInstalledHelper)
{
    test::TempDir dir;
    const auto executable = dir / "exec";
    const auto plain = dir / "plain";
    const auto helper = dir / "helper";
    for (const auto& p : {executable, plain, helper}) test::writeText(p, "#!/bin/sh\n");
    fs::permissions(executable, fs::perms::owner_all);
    fs::permissions(helper, fs::perms::owner_all);
    // This file has the same content as the others and differs by its lacking execute bit alone,
    // so that bit must be what decides.
    fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);

    EXPECT_EQ(TunnelHelper::binaryURL(executable.string(), helper), executable);
    EXPECT_EQ(TunnelHelper::binaryURL(plain.string(), helper), helper);
    EXPECT_EQ(TunnelHelper::binaryURL(std::string(), helper), helper);
    EXPECT_EQ(TunnelHelper::binaryURL(std::nullopt, helper), helper);
    EXPECT_EQ(TunnelHelper::binaryURL(plain.string(), dir / "missing"), std::nullopt);
    // The first path does not exist and the second is a folder. A folder usually carries execute
    // bits too, so the check has to ask for a file as well.
    EXPECT_EQ(TunnelHelper::binaryURL((dir / "folder").string(), dir.path()), std::nullopt);
}

// Each case removes one of the two preconditions and leaves the other intact, so the error must
// name the right one.
TEST(OnlineTunnel, MissingHelperOrTokenMakesItUnavailableWithOneWarning)
{
    struct Case {
        bool binary;
        bool token;
        std::string error;
        std::string line;
    };
    const std::vector<Case> cases{
        {false, true, std::string(OnlineTunnel::missingBinaryError),
         "Online-Zugang nicht möglich: cloudflared fehlt in dieser Version"},
        {true, false, "Tunnel-Schlüssel fehlt", "Online-Zugang nicht möglich: Tunnel-Schlüssel fehlt"},
    };
    for (const auto& c : cases) {
        FakeHelper helper;
        Logbook log;
        auto options = helper.options();
        if (!c.binary) options.binary = [] { return std::optional<fs::path>(); };
        if (!c.token) options.token = [] { return std::optional<std::string>(); };
        auto tunnel = OnlineTunnel::create(log.callback(), options);
        tunnel->setEnabled(true);
        // Switching on returns before the lookups have been judged, hence the wait.
        ASSERT_TRUE(eventually([&] { return tunnel->snapshot().state == "unavailable"; })) << c.line;
        EXPECT_EQ(tunnel->snapshot().error, c.error);
        EXPECT_TRUE(tunnel->snapshot().error.starts_with(c.binary ? "Tunnel" : "cloudflared fehlt in dieser Version"));
        ASSERT_EQ(log.all().size(), 1u);
        EXPECT_EQ(log.all()[0].message, c.line);
        EXPECT_TRUE(log.all()[0].warning);
        // No process may be started without a helper or a token, so the run file stays empty.
        EXPECT_TRUE(helper.runs().empty());
    }
}

// Variables pass by a list of allowed names, in lower or upper case for the proxies. Everything
// else is left behind, other keys included, and an inherited TUNNEL_TOKEN is replaced by the one
// given.
TEST(OnlineTunnel, ChildEnvironmentKeepsOnlyPathHomeLocaleProxiesAndTheToken)
{
    std::vector<std::string> given{"PATH=/usr/bin",
                                   "HOME=/home/kirche",
                                   "LANG=de_DE.UTF-8",
                                   "LC_ALL=de_DE.UTF-8",
                                   "https_proxy=http://proxy:3128",
                                   "NO_PROXY=localhost",
                                   "KELVANELIVE_TUNNEL_TOKEN=secret",
                                   "ANTHROPIC_API_KEY=sk-secret",
                                   "TUNNEL_TOKEN=old",
                                   "USER=kirche"};
    std::vector<char*> env;
    // The array has the form of environ: pointers into the strings of given, closed by a null
    // pointer. The vector must not be changed while they are in use.
    for (auto& g : given) env.push_back(g.data());
    env.push_back(nullptr);
    const auto out = OnlineTunnel::childEnvironment(env.data(), "tok");
    EXPECT_EQ(out,
              (std::vector<std::string>{"PATH=/usr/bin", "HOME=/home/kirche", "LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8",
                                        "https_proxy=http://proxy:3128", "NO_PROXY=localhost", "TUNNEL_TOKEN=tok"}));
    // With nothing to inherit, PATH gets a fixed default so that the helper still has one, while
    // HOME and the locale are simply left out.
    char* none[] = {nullptr};
    EXPECT_EQ(OnlineTunnel::childEnvironment(none, "t"),
              (std::vector<std::string>{"PATH=/usr/bin:/bin", "TUNNEL_TOKEN=t"}));
}

// Feeds lines straight into the parser without starting a process, so each step can be checked at
// once.
TEST(OnlineTunnel, ConnectionLinesCountUpAndDownAndErrorsAreCut)
{
    Logbook log;
    // The temporary helper is gone after this statement. The options hold copies, and this test
    // does not switch the tunnel on.
    auto tunnel = OnlineTunnel::create(log.callback(), FakeHelper().options());
    // Each line comes with the generation it belongs to, and a line whose number is not the
    // current one is ignored. This keeps late output of one helper out of the state of another.
    const auto g = tunnel->generation();
    for (int i = 0; i < 4; ++i)
        tunnel->handleLine("2025-03-09T08:15:00Z INF Registered tunnel connection connIndex=" + std::to_string(i), g);
    EXPECT_EQ(tunnel->snapshot(), (OnlineTunnel::Snapshot{"online", 4, ""}));
    // Four connections give one message, as it is logged on the change to online and not for each
    // connection.
    EXPECT_EQ(log.count("Online-Zugang verbunden: "), 1);
    EXPECT_EQ(log.all()[0].message, "Online-Zugang verbunden: " + std::string(OnlineTunnel::address));

    // Contains both: it counts as a lost connection only, the error stays as it was.
    tunnel->handleLine("2025-03-09T08:15:01Z ERR Connection terminated error=x", g);
    EXPECT_EQ(tunnel->snapshot(), (OnlineTunnel::Snapshot{"online", 3, ""}));
    // The connection phrases match in any case. Together with the next line this takes the count
    // from 3 to 1, which still means online.
    tunnel->handleLine("x UNREGISTERED TUNNEL CONNECTION", g);
    tunnel->handleLine("x connection TERMINATED", g);
    EXPECT_EQ(tunnel->snapshot().connections, 1);
    EXPECT_EQ(tunnel->snapshot().state, "online");
    tunnel->handleLine("x Unregistered tunnel connection", g);
    // Losing the last connection leads back to "starting" and not to an error, as no process has
    // ended.
    EXPECT_EQ(tunnel->snapshot(), (OnlineTunnel::Snapshot{"starting", 0, ""}));
    tunnel->handleLine("x connection terminated", g);
    // A further loss at zero changes nothing; the count must not become negative.
    EXPECT_EQ(tunnel->snapshot(), (OnlineTunnel::Snapshot{"starting", 0, ""}));

    // Of the 300 letters 160 are kept. The time stamp, the ERR mark and the blanks after it are
    // removed before the cut.
    const std::string longMessage(300, 'm');
    tunnel->handleLine("2025-03-09T08:15:02Z ERR   " + longMessage, g);
    EXPECT_EQ(tunnel->snapshot().error, std::string(160, 'm'));
    EXPECT_EQ(tunnel->snapshot().state, "starting");
    tunnel->handleLine("2025-03-09T08:15:02Z ERR Failed to dial: context deadline exceeded", g);
    EXPECT_EQ(tunnel->snapshot().error, "Failed to dial: context deadline exceeded");
    // Lower-case "err" and lines without spaces around it are no errors.
    tunnel->handleLine("2025-03-09T08:15:02Z err other", g);
    tunnel->handleLine("xERR y", g);
    EXPECT_EQ(tunnel->snapshot().error, "Failed to dial: context deadline exceeded");
    // Lines of an earlier generation change nothing.
    tunnel->handleLine("Registered tunnel connection", g + 1);
    EXPECT_EQ(tunnel->snapshot().connections, 0);
    tunnel->handleLine("Registered tunnel connection", g);
    // A new connection clears the error kept until now and logs the connected message again, as
    // the state had left online.
    EXPECT_EQ(tunnel->snapshot(), (OnlineTunnel::Snapshot{"online", 1, ""}));
    EXPECT_EQ(log.count("Online-Zugang verbunden: "), 2);
}

TEST(OnlineTunnel, SwitchedOnTwiceStartsOneHelperWithItsArgumentsTokenAndSmallEnvironment)
{
    FakeHelper helper;
    // Two connections are reported, then "hang" keeps the process running so that it can be
    // inspected.
    helper.script("say 2025-03-09T08:15:00Z INF Starting tunnel\n"
                  "say 2025-03-09T08:15:00Z INF Registered tunnel connection connIndex=0\n"
                  "say 2025-03-09T08:15:00Z INF Registered tunnel connection connIndex=1\n"
                  "hang\n");
    ::setenv("KELVANELIVE_TEST_SECRET", "do-not-pass", 1);
    Logbook log;
    auto tunnel = OnlineTunnel::create(log.callback(), helper.options());
    tunnel->setEnabled(true);
    // The second call must not start another helper. The single run record below shows that it did
    // not.
    tunnel->setEnabled(true);
    ASSERT_TRUE(eventually([&] { return tunnel->snapshot().connections == 2; }));
    ::unsetenv("KELVANELIVE_TEST_SECRET");
    EXPECT_EQ(tunnel->snapshot(), (OnlineTunnel::Snapshot{"online", 2, ""}));
    const auto runs = helper.runs();
    ASSERT_EQ(runs.size(), 1u);
    // The fake helper writes down whether its arguments were right, which token it got and which
    // variables it saw.
    EXPECT_NE(runs[0].find(" args=ok token=tok-123 "), std::string::npos) << runs[0];
    // The test put a variable with this prefix into its own environment, and the child must not
    // inherit it.
    EXPECT_EQ(runs[0].find("KELVANELIVE"), std::string::npos) << runs[0];
    EXPECT_NE(runs[0].find("TUNNEL_TOKEN"), std::string::npos);
    const auto pid = tunnel->childPID();
    ASSERT_TRUE(pid);
    // While a helper runs, a file named after its process id lies in the runtime folder. A later
    // start uses such records to find helpers that were left running.
    EXPECT_TRUE(fs::exists(helper.runtime / (std::to_string(*pid) + ".json")));
    const auto lines = log.all();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].message, "Online-Zugang startet (" + std::string(OnlineTunnel::address) + ")");
    EXPECT_FALSE(lines[0].warning);
    // The token may reach the helper through its environment but must not appear in a log line.
    for (const auto& l : lines) EXPECT_EQ(l.message.find("tok-123"), std::string::npos);

    tunnel->setEnabled(false);
    tunnel->setEnabled(false);
    // The snapshot is back to its defaults right after the call, before the process has ended. The
    // waits below cover the process and its record file.
    EXPECT_EQ(tunnel->snapshot(), OnlineTunnel::Snapshot{});
    EXPECT_EQ(log.count("Online-Zugang aus"), 1);
    ASSERT_TRUE(eventually([&] { return !alive(*pid); }));
    EXPECT_TRUE(eventually([&] { return !fs::exists(helper.runtime / (std::to_string(*pid) + ".json")); }));
    // A stop that was asked for is no interruption: it logs no retry and starts no second helper.
    EXPECT_EQ(log.count("Online-Zugang unterbrochen"), 0);
    EXPECT_EQ(helper.runs().size(), 1u);
}

TEST(OnlineTunnel, AHelperThatEndsIsStartedAgainAndKeepsItsErrorUntilConnected)
{
    FakeHelper helper;
    // The first start reports an error and then exits with code 3. The snapshot later shows the
    // exit message, which has replaced the helper's own text.
    helper.script("say 2025-03-09T08:15:00Z ERR Failed to fetch features\nexit 3\n", 1);
    // The pause before connecting leaves the "starting" state visible long enough for the poll to
    // meet it.
    helper.script("sleep 200\nsay x INF Registered tunnel connection connIndex=0\nhang\n", 2);
    Logbook log;
    auto tunnel = OnlineTunnel::create(log.callback(), helper.options(150ms));
    tunnel->setEnabled(true);
    ASSERT_TRUE(eventually([&] { return helper.runs().size() == 2; }));
    // The wording is fixed and does not follow restartDelay, which is 150 ms in this test.
    EXPECT_EQ(log.count("Online-Zugang unterbrochen, neuer Versuch in 5 s"), 1);
    // The second start still shows why the first one ended, until it connects.
    ASSERT_TRUE(eventually([&] { return tunnel->snapshot().state == "starting"; }));
    EXPECT_EQ(tunnel->snapshot().error, "Tunnel beendet (Code 3), neuer Versuch in 5 s");
    ASSERT_TRUE(eventually([&] { return tunnel->snapshot().state == "online"; }));
    EXPECT_EQ(tunnel->snapshot().error, "");

    // Killed from outside: the exit status is the signal, and a new helper follows.
    const auto pid = tunnel->childPID();
    ASSERT_TRUE(pid);
    ::kill(*pid, SIGKILL);
    ASSERT_TRUE(eventually([&] { return tunnel->snapshot().state == "error"; }));
    // For a process ended by a signal the code is the signal's number, and SIGKILL is 9.
    EXPECT_EQ(tunnel->snapshot().error, "Tunnel beendet (Code 9), neuer Versuch in 5 s");
    EXPECT_EQ(tunnel->snapshot().connections, 0);
    ASSERT_TRUE(eventually([&] { return helper.runs().size() == 3; }));
    tunnel->setEnabled(false);
}

TEST(OnlineTunnel, SwitchedOffWhileWaitingToRestartStartsNothing)
{
    FakeHelper helper;
    // The helper ends at once, which puts the tunnel into the gap between an exit and the next
    // start.
    helper.script("exit 2\n");
    Logbook log;
    auto tunnel = OnlineTunnel::create(log.callback(), helper.options(200ms));
    tunnel->setEnabled(true);
    // The error state marks that gap. Switching off must happen inside it to prove that the
    // pending restart is cancelled.
    ASSERT_TRUE(eventually([&] { return tunnel->snapshot().state == "error"; }));
    tunnel->setEnabled(false);
    // Twice the restart delay: a restart that was still due would have run by now.
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(helper.runs().size(), 1u);
    EXPECT_EQ(tunnel->snapshot().state, "off");
}

// The file has its execute bit and so passes the lookup, but its content is no program and the
// launch itself fails. This differs from a helper that starts and then exits.
TEST(OnlineTunnel, AFailedLaunchIsAnErrorWithoutRetry)
{
    test::TempDir dir;
    const auto broken = dir / "cloudflared";
    test::writeText(broken, "not a program");
    fs::permissions(broken, fs::perms::owner_all);
    Logbook log;
    OnlineTunnel::Options options;
    options.binary = [broken] { return std::optional<fs::path>(broken); };
    options.token = [] { return std::optional<std::string>("t"); };
    options.restartDelay = 100ms;
    options.runtimeFolder = dir / "run";
    auto tunnel = OnlineTunnel::create(log.callback(), options);
    tunnel->setEnabled(true);
    ASSERT_TRUE(eventually([&] { return tunnel->snapshot().state == "error"; }));
    EXPECT_TRUE(tunnel->snapshot().error.starts_with("cloudflared startet nicht: ")) << tunnel->snapshot().error;
    // One line in the log shows that the failure was reported once.
    EXPECT_EQ(log.count("Online-Zugang: cloudflared startet nicht"), 1);
}

// A helper process that is no child of the tunnel, as one left by an earlier run.
int spawnHanging(const fs::path& binary)
{
    std::string program = binary.string();
    // argv points into these strings and envp into the token below, so they must live until
    // posix_spawn has returned.
    std::vector<std::string> args{program, "tunnel", "--no-autoupdate", "--loglevel", "info", "run"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string token = "TUNNEL_TOKEN=x";
    // The environment holds the token alone; nothing is inherited from the test process.
    char* envp[] = {token.data(), nullptr};
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp), 0);
    // The process is a child of the test itself, so the test has to wait for it and the tunnel
    // cannot.
    return pid;
}

// Reads the start time in clock ticks since boot, field 22 of the stat file. With the process id
// it identifies one process even after the id is used again.
std::string startTimeOf(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The program name in field 2 stands in parentheses and may contain blanks or parentheses
    // itself. Cutting after the last one makes field 3 the first to be read.
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string field;
    // Counting from 3 to 22 reads twenty fields, and the last one read remains in the variable.
    for (int i = 3; i <= 22; ++i) fields >> field;
    return field;
}

TEST(OnlineTunnel, StartEndsOnlyLeftoverTunnelsWhoseRecordStillMatches)
{
    FakeHelper helper;
    helper.script("hang\n");
    // Both processes run the same program, so the records written below are the one thing that
    // sets them apart.
    const int leftover = spawnHanging(helper.binary);
    const int stranger = spawnHanging(helper.binary);
    ASSERT_TRUE(eventually([&] { return helper.runs().size() == 2; }));
    // /proc names the file behind the link, not the link in the test folder. The record has to
    // hold this resolved path to match.
    const auto exe = fs::read_symlink("/proc/" + std::to_string(leftover) + "/exe").string();
    fs::create_directories(helper.runtime);
    test::writeText(helper.runtime / (std::to_string(leftover) + ".json"), R"({"pid":)" + std::to_string(leftover) +
                                                                               R"(,"start":)" + startTimeOf(leftover) +
                                                                               R"(,"exe":")" + exe + R"("})");
    // Same id, but another start time: a different process now has that id.
    test::writeText(helper.runtime / (std::to_string(stranger) + ".json"),
                    R"({"pid":)" + std::to_string(stranger) + R"(,"start":1,"exe":")" + exe + R"("})");

    Logbook log;
    auto tunnel = OnlineTunnel::create(log.callback(), helper.options());
    tunnel->setEnabled(true);
    // Two runs were spawned by the test; the third is the tunnel's own helper.
    ASSERT_TRUE(eventually([&] { return helper.runs().size() == 3; }));
    int status = 0;
    // waitpid blocks until the leftover has ended. The signal in its status shows that a plain
    // SIGTERM was enough.
    EXPECT_EQ(::waitpid(leftover, &status, 0), leftover);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    // The process whose record did not match must survive, or an unrelated program that received
    // an old id could be ended.
    EXPECT_TRUE(alive(stranger));
    EXPECT_FALSE(fs::exists(helper.runtime / (std::to_string(leftover) + ".json")));
    ::kill(stranger, SIGKILL);
    ::waitpid(stranger, nullptr, 0);
    tunnel->setEnabled(false);
}

// terminateAll is called on the class, not on one tunnel. It asks the helpers to end and, after
// the given grace, forces those still running.
TEST(OnlineTunnel, TerminateAllEndsEveryRunningHelperEvenOneIgnoringSIGTERM)
{
    FakeHelper helper;
    helper.script("ignore-term\nsay x INF Registered tunnel connection\nhang\n");
    Logbook log;
    auto tunnel = OnlineTunnel::create(log.callback(), helper.options());
    tunnel->setEnabled(true);
    // Being online shows that the script has passed its first step, so the helper already ignores
    // SIGTERM when it is asked to end.
    ASSERT_TRUE(eventually([&] { return tunnel->snapshot().state == "online"; }));
    const auto pid = tunnel->childPID();
    ASSERT_TRUE(pid);
    // Far below the program's grace, which this helper would otherwise sit out.
    OnlineTunnel::terminateAll(200ms);
    EXPECT_TRUE(eventually([&] { return !alive(*pid); }));
    tunnel->setEnabled(false);
}

// The stored setting switches the tunnel on when the session is prepared, and changing the setting
// at run time switches it off without a restart of the session.
TEST(OnlineTunnel, TheSessionRunsItFromTheSettingAndShowsItInItsStatus)
{
    FakeHelper helper;
    helper.script("say x INF Registered tunnel connection connIndex=0\nhang\n");
    test::IdleService s;
    // The session needs both: the setting in the JSON and a configuration that provides the tunnel
    // with its options.
    s.setUp(R"({"onlineAccess": true})", 0, [&](LiveSessionConfig& c) {
        c.onlineTunnelEnabled = true;
        c.onlineTunnel = helper.options();
    });
    s.await([&]() -> boost::asio::awaitable<void> { co_await s.session->prepare(); });
    // Asks the session anew on each call, so the conditions below see the present state and not a
    // stored copy.
    auto status = [&] {
        SessionInfo info;
        s.await([&]() -> boost::asio::awaitable<void> { info = co_await s.session->status(); });
        return info;
    };
    ASSERT_TRUE(s.runUntil([&] { return status().online && status().online->state == "online"; }));
    // The status carries the public address in both states; after switching off it still names it,
    // with no connections.
    EXPECT_EQ(status().online, (OnlineStatus{true, "online", 1, "", std::string(OnlineTunnel::address)}));
    EXPECT_TRUE(s.runUntil([&] { return s.logged("Online-Zugang verbunden: " + std::string(OnlineTunnel::address)); }));

    s.await([&]() -> boost::asio::awaitable<void> {
        co_await s.session->roles().get<SettingsController>()->updateSettings(R"({"online": {"enabled": false}})");
    });
    ASSERT_TRUE(s.runUntil([&] { return !s.session->onlineTunnel()->enabled(); }));
    EXPECT_EQ(status().online, (OnlineStatus{false, "off", 0, "", std::string(OnlineTunnel::address)}));
    EXPECT_TRUE(s.runUntil([&] { return s.logged("Online-Zugang aus"); }));
}

// The setting alone is not enough. Without the tunnel in the session's configuration there is no
// tunnel object and no online part in the status, which differs from one that is switched off.
TEST(OnlineTunnel, ASessionWithoutTheTunnelHasNoOnlinePart)
{
    test::IdleService s;
    s.setUp(R"({"onlineAccess": true})");
    s.await([&]() -> boost::asio::awaitable<void> { co_await s.session->prepare(); });
    SessionInfo info;
    s.await([&]() -> boost::asio::awaitable<void> { info = co_await s.session->status(); });
    EXPECT_FALSE(info.online);
    EXPECT_FALSE(s.session->onlineTunnel());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
