#include "FuzzServer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "fakes/FakeLiveSessionController.hpp"
#include "server/ServerStart.hpp"

namespace kelvane::fuzz {

namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

void writeFile(const std::filesystem::path& path, std::string_view text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Lives until the process ends; libFuzzer never returns from its loop but through exit().
struct Running {
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
    std::vector<std::thread> threads;
    std::shared_ptr<FakeLiveSessionController> controller = std::make_shared<FakeLiveSessionController>();
    LiveServerPtr server;
    int port = 0;

    Running()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvane-fuzz-server-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        const std::filesystem::path root(pattern);
        // A page, a file to ask ranges of, and a voice lane's playlist and segment.
        writeFile(root / "web" / "index.html", "<!doctype html><title>Kelvane</title>\n");
        writeFile(root / "web" / "app.js", std::string(4096, 'x'));
        writeFile(root / "hls" / "en" / "stream.m3u8", "#EXTM3U\n#EXT-X-VERSION:7\n#EXTINF:2.0,\nseg1.m4s\n");
        writeFile(root / "hls" / "en" / "seg1.m4s", std::string(1000, '\1'));

        controller->setTokens({{std::string(adminToken), Role::admin}});
        controller->setPasswords("admin-passwort", "technik-passwort");
        controller->setPCMLanguages({"de"});

        LiveServerConfig config(0, "127.0.0.1", root / "web", root / "hls", ControllerRoles::of(controller),
                                ServerLogLevel::critical);
        config.sessionsFile = root / "admin-sessions.json";
        config.timings.headerTimeout = std::chrono::milliseconds(1000);
        config.timings.idleTimeout = std::chrono::milliseconds(1000);
        config.timings.webSocketCloseTimeout = std::chrono::milliseconds(300);
        config.timings.shutdownGrace = std::chrono::milliseconds(100);
        // A playlist fetch waits for a lane's first playlist by design; briefly here.
        config.timings.playlistPoll = std::chrono::milliseconds(10);
        config.timings.playlistPolls = 3;
        for (int i = 0; i < 2; ++i) threads.emplace_back([this] { io.run(); });
        auto started = asio::co_spawn(io, startLiveServer(io.get_executor(), std::move(config)), asio::use_future);
        const StartedServer s = started.get();
        server = s.server;
        port = s.port;
    }
};

Running& running()
{
    // Never destroyed: the fuzzer ends the process from inside its loop.
    static Running* instance = new Running();
    return *instance;
}

// 127.1.0.1 upwards: a fresh peer address for every connection.
in_addr nextSource()
{
    static std::atomic<std::uint32_t> counter{0};
    const std::uint32_t n = counter++ % 0x00fe0000u;
    in_addr a{};
    a.s_addr = htonl((127u << 24) | (0x010001u + n));
    return a;
}

// libFuzzer's timer signal (SIGALRM, every half timeout, its handler installed without
// SA_RESTART) now and then lands in this thread's blocking calls, which then fail with EINTR.
// An interrupted connect goes on in the background: wait until it is done.
bool connectionCompleted(int fd)
{
    pollfd p{fd, POLLOUT, 0};
    int ready = 0;
    do {
        ready = ::poll(&p, 1, 5000);
    } while (ready < 0 && errno == EINTR);
    int error = 0;
    socklen_t length = sizeof error;
    if (ready <= 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
    errno = error;
    return error == 0;
}

} // namespace

int serverPort() { return running().port; }

void exchange(std::string_view bytes, std::string_view afterReply, std::string* reply)
{
    const int port = serverPort();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) std::abort();
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr = nextSource();
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0) std::abort();
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<std::uint16_t>(port));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0 &&
        !(errno == EINTR && connectionCompleted(fd))) {
        std::fprintf(stderr, "fuzz: connect failed: %s\n", std::strerror(errno));
        std::abort();
    }

    const auto deadline = Clock::now() + std::chrono::seconds(5);
    char scratch[16'384];
    // False once the server closed; stops the run when it stalls.
    auto readSome = [&](std::string* into) {
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                std::fprintf(stderr, "fuzz: the server kept the connection open after the input ended\n");
                std::abort();
            }
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            const auto n = ::recv(fd, scratch, sizeof scratch, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            if (into) into->append(scratch, static_cast<std::size_t>(n));
            return true;
        }
    };
    // The server may close before it read everything (a refused head): sending then fails,
    // which is an answer too.
    auto sendAll = [&](std::string_view piece) {
        std::size_t sent = 0;
        while (sent < piece.size()) {
            const auto n = ::send(fd, piece.data() + sent, piece.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    };

    sendAll(bytes);
    bool open = true;
    std::string head;
    if (!afterReply.empty()) {
        while (open && head.find("\r\n\r\n") == std::string::npos) open = readSome(&head);
        if (open) sendAll(afterReply);
    }
    ::shutdown(fd, SHUT_WR);
    if (reply) *reply = std::move(head);
    while (open) open = readSome(reply);
    ::close(fd);
}

} // namespace kelvane::fuzz
