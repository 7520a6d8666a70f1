#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "ServerHarness.hpp"

// g++ says so in __SANITIZE_ADDRESS__, clang only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define KELVANE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVANE_TEST_ASAN 1
#endif
#endif

#ifdef KELVANE_TEST_ASAN
// g++ ships no header that declares them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* block);
#endif

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using namespace std::chrono_literals;

// Blocks from this size up glibc maps from the kernel and its heap count leaves out (the
// slabs' runs among them); the sanitizer's count is kept to the same blocks.
constexpr std::size_t mappedBlock = 128 * 1024;

#ifdef KELVANE_TEST_ASAN
// The sanitizer's allocator answers mallinfo2() with zeros, and its own count adds its red
// zones, a good part of a small block: the bytes asked for are counted here instead.
std::atomic<std::int64_t> bytesAskedFor{0};

void countMalloc(const volatile void*, std::size_t bytes)
{
    if (bytes < mappedBlock) bytesAskedFor.fetch_add(static_cast<std::int64_t>(bytes), std::memory_order_relaxed);
}

void countFree(const volatile void* block)
{
    const std::size_t bytes = __sanitizer_get_allocated_size(block);
    if (bytes < mappedBlock) bytesAskedFor.fetch_sub(static_cast<std::int64_t>(bytes), std::memory_order_relaxed);
}
#endif

// Bytes of the allocator's heap in use now; only the difference of two readings means anything.
std::int64_t heapInUse()
{
#ifdef KELVANE_TEST_ASAN
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(countMalloc, countFree) != 0;
    EXPECT_TRUE(installed);
    return bytesAskedFor.load(std::memory_order_relaxed);
#else
    return static_cast<std::int64_t>(mallinfo2().uordblks);
#endif
}

// Reads until `needle` has come; false with what the socket said instead in `fault`.
bool readUntil(int fd, std::string_view needle, std::string& fault)
{
    std::string got;
    char buffer[4096];
    while (got.find(needle) == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // With a receive time-out the kernel answers any interruption with EINTR, also the
        // notice io_uring gives a thread that once submitted to a ring now closed (as the
        // fan-out tests before this one do on this thread).
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::string printable;
            for (char c : got.substr(0, 300)) printable += std::isprint(static_cast<unsigned char>(c)) ? c : '.';
            fault = (n == 0 ? std::string("end of stream") : std::string("recv: ") + std::strerror(errno)) + " after " +
                    std::to_string(got.size()) + " bytes: " + printable;
            return false;
        }
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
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
    if (!readUntil(fd, "\"backlog\"", fault)) return failed(fault);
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
    // The readers' count goes out as a status after a short window; its walk makes each loop's
    // batch of writes, once, which is not the measured phones' cost.
    std::this_thread::sleep_for(test::fastTimings().statusDelay + 150ms);
    const std::int64_t before = heapInUse();
    for (int i = 0; i < phones; ++i) {
        std::string fault;
        const int fd = idlePhone(s.port, fault);
        ASSERT_GE(fd, 0) << "phone " << i << ": " << fault;
        fds.push_back(fd);
    }
    ASSERT_TRUE(test::eventually([&] { return s.server->broadcaster().subscriberCount() == phones + 5; }));
    std::this_thread::sleep_for(100ms);
    const std::int64_t after = heapInUse();
    // A count that stands still measures nothing.
    ASSERT_GT(after, before);
    const auto perPhone = static_cast<std::size_t>(after - before) / phones;
    EXPECT_LE(perPhone, bytesPerIdlePhone);
    std::cout << "bytes per idle phone: " << perPhone << '\n';
    for (int fd : fds) ::close(fd);
    EXPECT_TRUE(test::eventually([&] { return s.server->broadcaster().subscriberCount() == 0; }, 5000ms));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
