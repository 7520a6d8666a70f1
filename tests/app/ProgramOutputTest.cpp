// The built program as a person meets it at the command line: the help and the version answer
// without a display, the window without one is refused in one line, and the headless run's
// standard output holds JSON objects, one a line, whatever the libraries print meanwhile.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "fakes/WAVFile.hpp"
#include "support/ExecProgram.hpp"
#include "support/TestSupport.hpp"

extern char** environ;

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Finished {
    int status = -1;
    std::string out;
    std::string err;
    // Seconds from the SIGTERM to the end; negative when none was sent.
    double afterSignal = -1;
    bool exited() const { return WIFEXITED(status); }
    int code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Every line of `out` is a JSON object with a type.
void expectOnlyJSONLines(const std::string& out)
{
    for (const auto& line : splitLines(out)) {
        const JSON object = JSON::parse(line, nullptr, false);
        EXPECT_TRUE(object.is_object() && object.contains("type")) << "not a JSON line: " << line;
    }
}

// The test's own environment without any display and without the user's folders; `extra`
// entries come on top. The program's home is `home`, so nothing of this machine's user is read.
std::vector<std::string> programEnvironment(const fs::path& home, const std::vector<std::string>& extra)
{
    std::vector<std::string> env = test::isolatedEnvironment(
        home,
        {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "DBUS_SESSION_BUS_ADDRESS=", "KELVANELIVE_NO_KEYCHAIN="},
        {"XDG_RUNTIME_DIR=" + (home / "run").string()});
    // An extra entry replaces the inherited one of its name: the first of two would count.
    for (const auto& entry : extra) {
        const std::string name = entry.substr(0, entry.find('=') + 1);
        std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Runs kelvane-live with `args` until it ends, or until `stopWhen` holds for what its standard
// output and standard error carried so far, when it gets SIGTERM. After 60 s it is killed.
Finished runProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                    const std::function<bool(const std::string&, const std::string&)>& stopWhen = {})
{
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
    std::vector<std::string> argvText{KELVANE_LIVE_PROGRAM};
    argvText.insert(argvText.end(), args.begin(), args.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(out[0]);
        ::close(err[0]);
        test::execProgram(argvText, env);
    }
    ::close(out[1]);
    ::close(err[1]);
    Finished result;
    bool stopped = false;
    Clock::time_point signalled;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    std::vector<pollfd> fds{{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (Clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ADD_FAILURE() << "the program did not end; output so far:\n" << result.out << "\n" << result.err;
            break;
        }
        if (::poll(fds.data(), fds.size(), 200) <= 0) continue;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                continue;
            }
            (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
        }
        if (!stopped && stopWhen && stopWhen(result.out, result.err)) {
            stopped = true;
            signalled = Clock::now();
            ::kill(pid, SIGTERM);
        }
    }
    for (auto& fd : fds)
        if (fd.fd >= 0) ::close(fd.fd);
    ::waitpid(pid, &result.status, 0);
    if (stopped) result.afterSignal = std::chrono::duration<double>(Clock::now() - signalled).count();
    return result;
}

TEST(ProgramOutput, HelpAndVersionAnswerWithoutADisplayAndTheWindowIsRefusedInOneLine)
{
    test::TempDir home;
    const auto env = programEnvironment(home.path(), {});

    for (const char* flag : {"--help", "-h"}) {
        const auto help = runProgram({flag}, env);
        EXPECT_TRUE(help.exited()) << flag << ": status " << help.status << "\n" << help.err;
        EXPECT_EQ(help.code(), 0) << flag;
        EXPECT_TRUE(help.out.starts_with("Aufruf: kelvane-live")) << help.out;
        for (const char* option : {"--headless", "--data-dir", "--demo", "--no-start", "--port", "--version"})
            EXPECT_NE(help.out.find(option), std::string::npos) << option;
        EXPECT_EQ(help.err, "") << flag;
    }

    const auto version = runProgram({"--version"}, env);
    EXPECT_EQ(version.code(), 0) << version.status << "\n" << version.err;
    const auto versionLines = splitLines(version.out);
    ASSERT_EQ(versionLines.size(), 1u) << version.out;
    EXPECT_TRUE(versionLines[0].starts_with("Kelvane Live Translation ")) << version.out;

    // No display at all, and one that is named but does not answer.
    const std::vector<std::vector<std::string>> displays{{}, {"DISPLAY=:4711"}, {"WAYLAND_DISPLAY="}};
    for (const auto& display : displays) {
        const auto window =
            runProgram({"--data-dir", (home / "daten").string()}, programEnvironment(home.path(), display));
        const std::string name = display.empty() ? "none" : display.front();
        EXPECT_TRUE(window.exited()) << name << ": status " << window.status << "\n" << window.err;
        EXPECT_EQ(window.code(), 2) << name;
        EXPECT_EQ(window.out, "") << name;
        const auto lines = splitLines(window.err);
        ASSERT_EQ(lines.size(), 1u) << name << ":\n" << window.err;
        EXPECT_NE(lines[0].find("kein Bildschirm"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("--headless"), std::string::npos) << lines[0];
    }
}

TEST(ProgramOutput, HeadlessStandardOutputHoldsOnlyJSONLinesWhileLibrariesPrint)
{
    test::TempDir home;
    const fs::path data = home / "daten";
    fs::create_directories(data);
    fs::create_directories(home / "run");
    // An unreadable settings file, and a key store whose D-Bus is nowhere: both are reported
    // by code that prints on its own besides the program's log.
    test::writeText(data / "settings.json", "{\"adminPassword\": ");
    const auto env =
        programEnvironment(home.path(), {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home / "no-bus").string()});

    const auto run = runProgram(
        {"--headless", "--data-dir", data.string(), "--port", "0"}, env,
        [](const std::string& out, const std::string&) { return out.find("Server gestartet") != std::string::npos; });
    EXPECT_TRUE(run.exited() && run.code() == 0) << run.status << "\n" << run.err;

    const auto lines = splitLines(run.out);
    ASSERT_FALSE(lines.empty()) << run.err;
    std::set<std::string> types;
    bool settingsLine = false;
    for (const auto& line : lines) {
        const JSON object = JSON::parse(line, nullptr, false);
        ASSERT_TRUE(object.is_object()) << "not a JSON object: " << line;
        ASSERT_TRUE(object.contains("type") && object["type"].is_string()) << line;
        const std::string type = object["type"];
        types.insert(type);
        // Each line carries its case's payload beside the type.
        EXPECT_GT(object.size(), 1u) << line;
        if (type == "log") {
            ASSERT_TRUE(object["message"].is_string()) << line;
            settingsLine =
                settingsLine || object["message"].get<std::string>().starts_with("Einstellungen nicht lesbar");
        }
    }
    EXPECT_TRUE(settingsLine) << run.out;
    EXPECT_TRUE(types.contains("log"));
    // What the libraries said is there, on the standard error.
    EXPECT_NE(run.err.find("Schlüsselbund"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("kelvane-live: beendet"), std::string::npos) << run.err;
}

// Sets the wall clock of a program that preloads the stepping library `seconds` ahead.
void stepWallClock(const fs::path& file, double seconds)
{
    // In place: the program reads the file through a shared mapping at every clock reading.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, &seconds, sizeof seconds, 0), static_cast<ssize_t>(sizeof seconds));
    ::close(fd);
}

// A wall clock stepped during a service, two hours on and then three back (the monotonic clock
// and the timers untouched, as a time server or a technician's hand does it): SIGTERM still
// ends the program at once, and the recording's times are the ones that passed.
TEST(ProgramOutput, SIGTERMAfterTheWallClockIsSteppedEndsTheProgramAtOnce)
{
    test::TempDir home;
    const fs::path data = home / "daten";
    fs::create_directories(data);
    fs::create_directories(home / "run");
    std::vector<std::int16_t> tone(16000 * 60);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(3000 * std::sin(static_cast<double>(i) * 0.12));
    test::writeWAV((home / "predigt.wav").string(), 16000, 1, tone);
    test::writeText(
        data / "settings.json",
        JSON{{"audioInputKind", "replay"}, {"replayFile", (home / "predigt.wav").string()}, {"recordingEnabled", true}}
            .dump());
    const fs::path offset = home / "uhr";
    test::writeText(offset, std::string(sizeof(double), '\0'));
    // The sanitizer's run-time is not the first library any more: the stepping one is preloaded.
    std::string asan = "verify_asan_link_order=0";
    if (const char* given = std::getenv("ASAN_OPTIONS")) asan = std::string(given) + ":" + asan;
    const auto env =
        programEnvironment(home.path(), {"LD_PRELOAD=" KELVANE_WALL_CLOCK_STEP,
                                         "KELVANE_WALL_OFFSET_FILE=" + offset.string(), "ASAN_OPTIONS=" + asan});

    std::optional<Clock::time_point> live;
    int step = 0;
    const auto run = runProgram({"--headless", "--data-dir", data.string(), "--port", "0"}, env,
                                [&](const std::string& out, const std::string&) {
                                    if (!live && out.find("Sitzung gestartet") != std::string::npos)
                                        live = Clock::now();
                                    if (!live) return false;
                                    const auto since = Clock::now() - *live;
                                    if (step == 0 && since > std::chrono::milliseconds(500)) {
                                        stepWallClock(offset, 2 * 3600);
                                        step = 1;
                                    } else if (step == 1 && since > std::chrono::milliseconds(1500)) {
                                        stepWallClock(offset, -3600);
                                        step = 2;
                                    }
                                    return step == 2 && since > std::chrono::milliseconds(2500);
                                });
    ASSERT_TRUE(live) << run.out << "\n" << run.err;
    EXPECT_TRUE(run.exited() && run.code() == 0) << run.status << "\n" << run.err;
    EXPECT_GE(run.afterSignal, 0);
    EXPECT_LT(run.afterSignal, 5.0) << run.err;

    // The recording's end lies after its start, and no time in it is hours long or negative.
    std::optional<fs::path> log;
    for (const auto& entry : fs::recursive_directory_iterator(data))
        if (entry.path().filename() == "session.json") log = entry.path();
    ASSERT_TRUE(log) << "no session.json in " << data;
    const JSON session = JSON::parse(test::readText(*log));
    ASSERT_TRUE(session.contains("finishedAt")) << session.dump();
    EXPECT_LE(session["startedAt"].get<std::string>(), session["finishedAt"].get<std::string>()) << session.dump();
    for (const auto& sample : session["listeners"]) {
        EXPECT_GE(sample["time"].get<double>(), 0) << session.dump();
        EXPECT_LT(sample["time"].get<double>(), 60) << session.dump();
    }
}

// The window's standard output is the same promise: the libraries' lines (a key store that
// answers nobody, asked at the start and every 30 s) go to the standard error.
TEST(ProgramOutput, TheWindowsStandardOutputHoldsOnlyJSONLines)
{
    test::TempDir home;
    const fs::path data = home / "daten";
    fs::create_directories(data);
    fs::create_directories(home / "run");
    // What Qt keeps at the end is the window tests' business (their leak suppressions), not this one's.
    std::string asan = "detect_leaks=0";
    if (const char* given = std::getenv("ASAN_OPTIONS")) asan = std::string(given) + ":" + asan;
    const auto env =
        programEnvironment(home.path(), {"QT_QPA_PLATFORM=offscreen", "ASAN_OPTIONS=" + asan,
                                         "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home / "no-bus").string()});
    const auto started = Clock::now();
    const auto run =
        runProgram({"--data-dir", data.string()}, env, [&](const std::string& out, const std::string& err) {
            return (out + err).find("Schlüsselbund") != std::string::npos ||
                   Clock::now() - started > std::chrono::seconds(20);
        });
    // On a slow machine the stop can come before the window handles SIGTERM, and the signal
    // ends it; either way it ended, and what this test holds is what it printed.
    EXPECT_TRUE(run.exited() || (WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGTERM)) << run.status << "\n"
                                                                                              << run.err;
    expectOnlyJSONLines(run.out);
    EXPECT_EQ(run.out.find("Schlüsselbund"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("Schlüsselbund"), std::string::npos) << run.err;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
