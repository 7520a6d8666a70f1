#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "ServerHarness.hpp"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator keeps its own count; g++ ships no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using namespace std::chrono_literals;

// Bytes handed out by the allocator now.
std::size_t heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// A phone that holds nothing on this side but its descriptor: upgrade, then read until hello
// and backlog are in. -1 when it cannot, with what went wrong in `fault`.
int idlePhone(int port, std::string& fault)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        fault = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    timeval wait{3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto failed = [&](const std::string& what) {
        fault = what;
        ::close(fd);
        return -1;
    };
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return failed(std::string("connect: ") + std::strerror(errno));
    const std::string request = "GET /ws?lang=en HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                "Sec-WebSocket-Version: 13\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
        return failed(std::string("send: ") + std::strerror(errno));
    std::string got;
    char buffer[4096];
    while (got.find("\"backlog\"") == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            std::string printable;
            for (char c : got.substr(0, 300)) printable += std::isprint(static_cast<unsigned char>(c)) ? c : '.';
            return failed((n == 0 ? std::string("end of stream") : std::string("recv: ") + std::strerror(errno)) +
                          " after " + std::to_string(got.size()) + " bytes: " + printable);
        }
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return fd;
}

// What an idle phone costs the server: its socket and strand, its frame sink, its place among
// the readers of its language and a reader without a task or buffer. The WebSocket stream,
// the connection's task with its request, and read buffers are gone once the phone has its
// backlog; any of them back would cost more than the bound (the stream alone is 2.5 KB, the
// tasks of a connection 4 KB, a read buffer 1.5 KB).
TEST(VisitorMemory, AnIdlePhoneStaysUnderItsBound)
{
    constexpr std::size_t bytesPerIdlePhone = 3'000;
    constexpr int phones = 200;
    test::RunningServer s;
    // Warms the server's paths (first connection, caches, the pool) before it is measured.
    std::vector<int> fds;
    for (int i = 0; i < 5; ++i) {
        std::string fault;
        const int fd = idlePhone(s.port, fault);
        ASSERT_GE(fd, 0) << "warm-up phone " << i << ": " << fault;
        fds.push_back(fd);
    }
    ASSERT_TRUE(test::eventually([&] { return s.server->broadcaster().subscriberCount() == 5; }))
        << s.server->broadcaster().subscriberCount() << " readers";
    const std::size_t before = heapInUse();
    for (int i = 0; i < phones; ++i) {
        std::string fault;
        const int fd = idlePhone(s.port, fault);
        ASSERT_GE(fd, 0) << "phone " << i << ": " << fault;
        fds.push_back(fd);
    }
    ASSERT_TRUE(test::eventually([&] { return s.server->broadcaster().subscriberCount() == phones + 5; }));
    std::this_thread::sleep_for(100ms);
    const std::size_t after = heapInUse();
    const std::size_t perPhone = after > before ? (after - before) / phones : 0;
    EXPECT_LE(perPhone, bytesPerIdlePhone);
    std::cout << "bytes per idle phone: " << perPhone << '\n';
    for (int fd : fds) ::close(fd);
    EXPECT_TRUE(test::eventually([&] { return s.server->broadcaster().subscriberCount() == 0; }, 5000ms));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
