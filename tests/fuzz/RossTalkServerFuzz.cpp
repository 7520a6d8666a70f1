// The RossTalk server's reading of a connection: the input's bytes sent in pieces of the size
// its first byte chooses, from an allowed or a refused loopback address (its lowest bit), then
// the end of the stream. The server must answer every line with one line ending in CR LF
// ("OK …" or "ERR …"), a refused peer with its refusal alone, close the connection after the
// peer's end within a few seconds, and hold no connection afterwards.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "FuzzSupport.hpp"
#include "core/control/ControlCommand.hpp"
#include "server/control/RossTalkServer.hpp"

namespace {

namespace asio = boost::asio;

constexpr const char* refusedAddress = "127.0.0.3";

// Lives until the process ends, as libFuzzer leaves through exit().
struct Running {
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
    std::thread thread;
    kelvane::RossTalkServerPtr server;
    int port = 0;

    Running()
    {
        kelvane::RossTalkServerOptions options;
        options.idleTimeout = std::chrono::seconds(2);
        options.refusalLinger = std::chrono::seconds(2);
        server = kelvane::RossTalkServer::create(
            io.get_executor(), 0,
            [](const kelvane::ControlSender& sender) { return sender.hostText() != refusedAddress; },
            [](std::string line) -> asio::awaitable<std::string> {
                // What the session's target does first with a line; a refusal is the server's
                // "ERR" line.
                (void)kelvane::ControlCommand::parse(std::string_view(line));
                co_return "OK";
            },
            options);
        thread = std::thread([this] { io.run(); });
        port = asio::co_spawn(io, server->start(), asio::use_future).get();
    }
};

Running& running()
{
    static auto* r = new Running();
    return *r;
}

int connectFrom(const char* source, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) kelvane::fuzz::fail("no socket");
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) kelvane::fuzz::fail("no source address");
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) kelvane::fuzz::fail("no connection");
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    timeval wait{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    auto& r = running();
    const bool refused = data[0] & 1;
    const std::size_t piece = 1 + data[1] % 64;
    std::string_view rest = kelvane::fuzz::text(data + 2, size - 2);
    const int fd = connectFrom(refused ? refusedAddress : "127.0.0.1", r.port);
    // A refused peer's writes may meet a closed connection: that is its answer, not a failure.
    while (!rest.empty()) {
        const auto n = std::min(piece, rest.size());
        if (::send(fd, rest.data(), n, MSG_NOSIGNAL) < 0) break;
        rest.remove_prefix(n);
    }
    ::shutdown(fd, SHUT_WR);
    std::string reply;
    bool ended = false;
    for (;;) {
        char buffer[4096];
        const auto n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            reply.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        // libFuzzer's timer signal: a socket with a receive time-out answers it with EINTR.
        if (n < 0 && errno == EINTR) continue;
        // The end of the stream, or a reset after it; a time-out is a connection held open.
        ended = n == 0 || errno == ECONNRESET;
        break;
    }
    ::close(fd);
    kelvane::fuzz::check(ended, "the server held the connection after the peer's end");
    if (refused) {
        kelvane::fuzz::check(reply.empty() || reply == "ERR nicht erlaubt\r\n",
                             "a refused peer got more than its refusal");
    } else {
        for (std::string_view lines = reply; !lines.empty();) {
            const auto end = lines.find("\r\n");
            kelvane::fuzz::check(end != std::string_view::npos, "a reply line without CR LF");
            const auto line = lines.substr(0, end);
            kelvane::fuzz::check(line.starts_with("OK") || line.starts_with("ERR "), "a reply line neither OK nor ERR");
            kelvane::fuzz::check(line.find('\n') == std::string_view::npos && line.find('\r') == std::string_view::npos,
                                 "a line break inside a reply line");
            lines.remove_prefix(end + 2);
        }
    }
    // The server forgets the connection right after closing it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (r.server->clientCount() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kelvane::fuzz::check(r.server->clientCount() == 0, "the server kept a connection that had ended");
    return 0;
}
