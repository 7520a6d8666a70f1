// Speaker-card uploads against the real server on 127.0.0.1 with the scripted session, in one
// process. Run: build/bench/bench/upload_bench
//
//   1. Two 80 MiB enrolment uploads at once (admin), with a Content-Length and chunked: the
//      growth of the peak resident memory, and every heap block of 1 MiB or more allocated
//      meanwhile, so a copy of a body shows.
//   2. Refused uploads (technician token on an admin route): with "Expect: 100-continue" the
//      refusal comes without "100 Continue", so not a byte of the body is sent; without it,
//      the client pushes 80 MiB as fast as it can while the server has already answered: no
//      large block is allocated and the session is never asked.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>

#include "fakes/FakeLiveSessionController.hpp"
#include "server/LiveServer.hpp"

namespace {

std::atomic<long> largeBlocks{0};
std::atomic<long long> largeBytes{0};
constexpr std::size_t largeBlock = 1 << 20;

void noteAllocation(std::size_t size)
{
    if (size < largeBlock) return;
    largeBlocks.fetch_add(1, std::memory_order_relaxed);
    largeBytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
}

} // namespace

void* operator new(std::size_t size)
{
    noteAllocation(size);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Steady = std::chrono::steady_clock;
using namespace kelvane;

constexpr std::size_t uploadSize = 83'886'080;

long statusKiB(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
    return -1;
}

// Peak resident memory from now on (Linux 4.0 and later).
bool resetPeak()
{
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

double msSince(Steady::time_point start)
{
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

struct Upload {
    std::string statusLine;
    std::size_t bodyBytesSent = 0;
    double replyMs = 0;
    double sentMs = 0;
};

// Sends the head, then (unless refused before "100 Continue") the body from one 1 MiB block; reads the status line.
Upload upload(int port, const std::string& target, const std::string& token, bool expect100, bool chunked = false)
{
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
    std::string head = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                       "Authorization: Bearer " + token + "\r\n";
    head += chunked ? std::string("Transfer-Encoding: chunked\r\n")
                    : "Content-Length: " + std::to_string(uploadSize) + "\r\n";
    if (expect100) head += "Expect: 100-continue\r\n";
    head += "\r\n";
    const auto start = Steady::now();
    asio::write(socket, asio::buffer(head));

    Upload result;
    asio::streambuf reply;
    boost::system::error_code ec;
    if (expect100) {
        asio::read_until(socket, reply, "\r\n", ec);
        std::istream in(&reply);
        std::getline(in, result.statusLine);
        result.replyMs = msSince(start);
        if (result.statusLine.find(" 100 ") == std::string::npos) return result;
        reply.consume(reply.size());
    }
    // The reply is read on its own thread, so a server that answers early is seen while the
    // body is still going out.
    std::promise<std::pair<std::string, double>> answered;
    auto answer = answered.get_future();
    std::thread reader([&] {
        asio::streambuf in;
        boost::system::error_code rec;
        asio::read_until(socket, in, "\r\n", rec);
        std::istream text(&in);
        std::string line;
        std::getline(text, line);
        answered.set_value({line, msSince(start)});
    });
    static const std::string block(largeBlock, 'a');
    while (result.bodyBytesSent < uploadSize) {
        const std::size_t n = std::min(block.size(), uploadSize - result.bodyBytesSent);
        if (chunked) {
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", n);
            asio::write(socket, asio::buffer(size, std::strlen(size)), ec);
        }
        if (!ec) asio::write(socket, asio::buffer(block.data(), n), ec);
        if (!ec && chunked) asio::write(socket, asio::buffer("\r\n", 2), ec);
        if (ec) break;
        result.bodyBytesSent += n;
    }
    if (chunked && !ec) asio::write(socket, asio::buffer("0\r\n\r\n", 5), ec);
    result.sentMs = msSince(start);
    // A server that never answers: the shut socket ends the reader's wait with an empty line.
    if (answer.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        boost::system::error_code ignored;
        socket.shutdown(asio::socket_base::shutdown_both, ignored);
    }
    auto [line, ms] = answer.get();
    reader.join();
    result.statusLine = line;
    result.replyMs = ms;
    return result;
}

struct Server {
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
    std::vector<std::thread> threads;
    std::shared_ptr<FakeLiveSessionController> controller = std::make_shared<FakeLiveSessionController>();
    std::shared_ptr<LiveServer> server;
    int port = 0;

    Server()
    {
        const auto folder = std::filesystem::temp_directory_path() / "kelvane-uploadbench";
        std::filesystem::create_directories(folder);
        controller->setTokens({{"admin-token", Role::admin}, {"technik-token", Role::technician}});
        LiveServerConfig config(0, "127.0.0.1", folder, folder, ControllerRoles::of(controller),
                                ServerLogLevel::warning);
        server = LiveServer::create(io.get_executor(), std::move(config));
        for (int i = 0; i < 2; ++i) threads.emplace_back([this] { io.run(); });
        server->run();
        auto bound = asio::co_spawn(io, server->listeningPort(), asio::use_future).get();
        if (!bound) {
            std::fprintf(stderr, "Server lauscht nicht\n");
            std::exit(1);
        }
        port = *bound;
    }
    ~Server()
    {
        server->stop();
        work.reset();
        io.stop();
        for (auto& t : threads) t.join();
    }
};

void parallelUploads(Server& s, bool chunked)
{
    std::printf("Two parallel uploads of %zu bytes%s to POST /api/speakers/{id}/enroll (admin)\n", uploadSize,
                chunked ? ", chunked" : " with Content-Length");
    const auto callsBefore = s.controller->speakerCalls().size();
    const long rssBefore = statusKiB("VmRSS");
    const bool peakReset = resetPeak();
    largeBlocks = 0;
    largeBytes = 0;
    const auto start = Steady::now();
    auto first = std::async(std::launch::async,
                            [&] { return upload(s.port, "/api/speakers/a/enroll", "admin-token", false, chunked); });
    auto second = std::async(std::launch::async,
                             [&] { return upload(s.port, "/api/speakers/b/enroll", "admin-token", false, chunked); });
    const auto a = first.get();
    const auto b = second.get();
    const double wall = msSince(start);
    const long peak = statusKiB("VmHWM");
    std::printf("  replies: \"%s\", \"%s\" after %.0f ms\n", a.statusLine.c_str(), b.statusLine.c_str(), wall);
    const auto calls = s.controller->speakerCalls();
    std::printf("  session saw: %zu calls", calls.size() - callsBefore);
    for (auto i = callsBefore; i < calls.size(); ++i)
        std::printf(", %s %zu bytes", calls[i].id.c_str(), calls[i].bytes);
    std::printf("\n  heap blocks of 1 MiB or more: %ld, %.1f MiB together (the client's one 1 MiB send block "
                "included when first used)\n",
                largeBlocks.load(), static_cast<double>(largeBytes.load()) / (1 << 20));
    if (peakReset)
        std::printf("  peak RSS growth: %.1f MiB (RSS before %.1f MiB, peak %.1f MiB; two bodies are %.1f MiB)\n\n",
                    (peak - rssBefore) / 1024.0, rssBefore / 1024.0, peak / 1024.0, 2.0 * uploadSize / (1 << 20));
    else
        std::printf("  peak RSS could not be reset; peak %.1f MiB\n\n", peak / 1024.0);
}

} // namespace

int main()
{
    Server s;

    parallelUploads(s, false);
    parallelUploads(s, true);

    std::printf("Refused uploads: technik token on POST /api/speakers/{id}/clone (admin only)\n");
    const auto callsBefore = s.controller->speakerCalls().size();
    largeBlocks = 0;
    largeBytes = 0;
    const long rssRefused = statusKiB("VmRSS");
    resetPeak();
    const auto asked = upload(s.port, "/api/speakers/a/clone", "technik-token", true);
    std::printf("  with Expect: 100-continue: first reply \"%s\" after %.2f ms, body bytes sent %zu\n",
                asked.statusLine.c_str(), asked.replyMs, asked.bodyBytesSent);
    for (int i = 0; i < 3; ++i) {
        const auto pushed = upload(s.port, "/api/speakers/a/clone", "technik-token", false);
        std::printf("  body pushed anyway: reply \"%s\" after %.2f ms; the client's last byte of %zu went out "
                    "after %.2f ms (the server drains and drops what follows a refusal)\n",
                    pushed.statusLine.c_str(), pushed.replyMs, pushed.bodyBytesSent, pushed.sentMs);
    }
    std::printf("  session calls: %zu; heap blocks of 1 MiB or more: %ld; peak RSS growth %.1f MiB\n\n",
                s.controller->speakerCalls().size() - callsBefore, largeBlocks.load(),
                (statusKiB("VmHWM") - rssRefused) / 1024.0);
    return 0;
}
