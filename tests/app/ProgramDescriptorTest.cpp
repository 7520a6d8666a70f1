// The running program's descriptors, read from /proc as the kernel keeps them: every one it
// opened is close-on-exec, so a program it starts (itself again after a change of the
// interface language, the tunnel's helper, the browser) holds neither the server's port nor a
// phone's connection. And the help speaks the system's language.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/ExecProgram.hpp"
#include "support/TestSupport.hpp"

extern char** environ;

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// This machine's environment without display, user folders or language, and `extra` on top.
std::vector<std::string> descriptorEnvironment(const fs::path& home, const std::vector<std::string>& extra)
{
    std::vector<std::string> env =
        test::isolatedEnvironment(home,
                                  {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "LANG=", "LANGUAGE=", "LC_ALL=",
                                   "LC_MESSAGES=", "DBUS_SESSION_BUS_ADDRESS=", "KELVANELIVE_NO_KEYCHAIN="},
                                  {"XDG_RUNTIME_DIR=" + (home / "run").string(), "KELVANELIVE_NO_KEYCHAIN=datei"});
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& output)
{
    std::vector<std::string> argv{KELVANE_LIVE_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(out, 2);
        // What the program holds beyond these is its own, not the test's.
        ::close_range(3, ~0U, 0);
        test::execProgram(argv, env);
    }
    return pid;
}

// A port free now, found by the kernel.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A phone's connection, held open: the server's side of it is a descriptor of the program.
int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const std::string request = "GET /api/session HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0) return fd;
    char reply[512];
    (void)::recv(fd, reply, sizeof reply, 0);
    return fd;
}

struct Descriptor {
    int number;
    std::string target;
    unsigned long flags;
};

// Every descriptor above the standard three, with what it names and its open flags.
std::vector<Descriptor> descriptorsOf(pid_t pid)
{
    std::vector<Descriptor> out;
    const fs::path proc = "/proc/" + std::to_string(pid);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(proc / "fd", error)) {
        const int number = std::stoi(entry.path().filename().string());
        if (number <= 2) continue;
        // A descriptor closed between the listing and these reads (a short-lived io_context's
        // epoll and timer) is no longer there to be inherited.
        std::ifstream info(proc / "fdinfo" / entry.path().filename());
        if (!info) continue;
        std::optional<unsigned long> flags;
        for (std::string line; std::getline(info, line);)
            if (line.starts_with("flags:")) flags = std::stoul(line.substr(6), nullptr, 8);
        std::error_code gone;
        const auto target = fs::read_symlink(entry.path(), gone);
        if (!flags || gone) continue;
        out.push_back({number, target.string(), *flags});
    }
    return out;
}

bool listensOn(pid_t pid, int port)
{
    // The port in /proc/net/tcp's hexadecimal, owned by one of the program's sockets.
    std::ostringstream hex;
    hex << std::uppercase << std::hex << port;
    std::string portText = hex.str();
    while (portText.size() < 4) portText = "0" + portText;
    std::set<std::string> inodes;
    for (const auto& d : descriptorsOf(pid))
        if (d.target.starts_with("socket:[")) inodes.insert(d.target.substr(8, d.target.size() - 9));
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmit, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmit >> uid >> timeout >> inode;
            if (state == "0A" && local.ends_with(":" + portText) && inodes.contains(inode)) return true;
        }
    }
    return false;
}

// How a child that never listened ended: a crash and an early exit need different searches.
std::string endedText(std::optional<int> status)
{
    if (!status) return "still running";
    if (WIFSIGNALED(*status)) return "killed by signal " + std::to_string(WTERMSIG(*status));
    if (WIFEXITED(*status)) return "exited with " + std::to_string(WEXITSTATUS(*status));
    return "ended";
}

struct Mode {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
};

TEST(ProgramDescriptors, EveryDescriptorOfTheRunningProgramIsCloseOnExec)
{
    const std::vector<Mode> modes{
        {"headless", {"--headless"}, {}},
        // The window, drawn offscreen: Qt's descriptors beside the engine's.
        {"window", {}, {"QT_QPA_PLATFORM=offscreen", "QT_QUICK_BACKEND=software"}},
    };
    for (const Mode& mode : modes) {
        test::TempDir home;
        fs::create_directories(home / "run");
        // The port was free when asked for; a test running beside this one can take it before the
        // program binds it, and then the program waits on without a server: start it again.
        int port = 0;
        pid_t pid = -1;
        std::optional<int> ended;
        for (int attempt = 0; attempt < 3; ++attempt) {
            port = freePort();
            std::vector<std::string> args = mode.args;
            for (const std::string& a :
                 {std::string("--data-dir"), (home / "daten").string(), std::string("--port"), std::to_string(port)})
                args.push_back(a);
            pid = spawn(args, descriptorEnvironment(home.path(), mode.env), home / "output.txt");
            ASSERT_GT(pid, 0);
            const auto deadline = std::chrono::steady_clock::now() + 90s;
            bool taken = false;
            while (std::chrono::steady_clock::now() < deadline && !listensOn(pid, port)) {
                int status = 0;
                if (::waitpid(pid, &status, WNOHANG) == pid) {
                    ended = status;
                    break;
                }
                // The child opens its output file itself, after the fork: it may not be there yet.
                taken = fs::exists(home / "output.txt") &&
                        test::readText(home / "output.txt").find("Port belegt") != std::string::npos;
                if (taken) break;
                std::this_thread::sleep_for(50ms);
            }
            if (!taken) break;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            fs::remove(home / "output.txt");
        }
        int client = -1;
        // A program that never opened its output says so, instead of the read hiding why it failed.
        ASSERT_TRUE(listensOn(pid, port))
            << mode.name << ": " << endedText(ended) << "\n"
            << (fs::exists(home / "output.txt") ? test::readText(home / "output.txt") : "(no output written)");
        client = connectTo(port);
        EXPECT_GE(client, 0) << mode.name;

        const auto descriptors = descriptorsOf(pid);
        EXPECT_FALSE(descriptors.empty()) << mode.name;
        for (const auto& d : descriptors)
            EXPECT_TRUE(d.flags & O_CLOEXEC) << mode.name << ": descriptor " << d.number << " (" << d.target
                                             << ") is inherited by every program this one starts";

        if (client >= 0) ::close(client);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

TEST(ProgramDescriptors, TheHelpSpeaksTheSystemsLanguage)
{
    for (const auto& [lang, start] :
         std::vector<std::pair<std::string, std::string>>{{"LANG=en_US.UTF-8", "Usage: kelvane-live"},
                                                          {"LANG=de_DE.UTF-8", "Aufruf: kelvane-live"},
                                                          {"LANGUAGE=en_GB:de", "Usage: kelvane-live"},
                                                          {"LANG=C", "Aufruf: kelvane-live"}}) {
        test::TempDir home;
        const pid_t pid = spawn({"--help"}, descriptorEnvironment(home.path(), {lang}), home / "output.txt");
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0) << lang;
        const std::string out = test::readText(home / "output.txt");
        EXPECT_TRUE(out.starts_with(start)) << lang << ":\n" << out;
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
