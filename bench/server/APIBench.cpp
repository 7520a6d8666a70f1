// The JSON API under load, against the real server with a scripted session on loopback. The
// server runs on two threads of its own; the clients on one more. bench/api.sh pins the
// process to three cores.
//
//   api_bench status [seconds]    GET /api/v1/status at 200 requests/s: latency percentiles
//   api_bench mcp [seconds]       MCP tools/call status at 100 requests/s: latency percentiles
//   api_bench stream [seconds]    100 event-stream clients, 20 sentences/s: the server
//                                 threads' CPU and whether any client missed a sentence
//   api_bench backlog             connect with since=0 over 5 000 held sentences: time until
//                                 the backlog of 500 has arrived
//   api_bench writer              the JSON writer on a tree of about 1 MB: MB/s (the same
//                                 measurement as kelvane_bench's APIWriterOnAMegabyteTree)

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>

#include "../BenchSupport.hpp"
#include "APIWriterTree.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeLiveSessionController.hpp"
#include "server/LiveServer.hpp"
#include "server/format/APIFormat.hpp"

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace kelvane;

// RUSAGE_THREAD covers the calling thread alone, so each server thread has to call this itself,
// and the clients' CPU stays out of the figure. User and system time are added in whole seconds
// and microseconds apart: 2 s + 1 s and 300000 µs + 900000 µs give 3 + 1.2 = 4.2.
double threadCPUSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Server {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("api-bench-" + std::to_string(getpid()));
    asio::io_context io;
    // Keeps io.run() from returning while no server exists yet; it is built from io and so has to
    // be declared after it.
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
    std::shared_ptr<FakeLiveSessionController> controller = std::make_shared<FakeLiveSessionController>();
    std::shared_ptr<LiveServer> server;
    std::vector<std::thread> threads;
    std::atomic<double> cpu{0};
    int port = 0;

    // The order matters: the threads run io first, because the constructor later blocks on a
    // coroutine that only they can carry out.
    Server()
    {
        std::filesystem::create_directories(dir / "web");
        std::filesystem::create_directories(dir / "hls");
        controller->setTokens({{"r", Role::read}, {"a", Role::admin}});
        SessionInfo info;
        info.live = true;
        info.uptime = 100;
        info.languages = {LanguageStatus("en", "English", false, true, true, 3, 0, 1.2, std::nullopt, "")};
        controller->setStatus(info);
        for (int i = 0; i < 2; ++i)
            threads.emplace_back([this] {
                io.run();
                cpu = cpu + threadCPUSeconds();
            });
        LiveServerConfig config(0, "127.0.0.1", dir / "web", dir / "hls", ControllerRoles::of(controller),
                                ServerLogLevel::critical);
        server = LiveServer::create(io.get_executor(), std::move(config));
        server->run();
        // Blocks until a server thread has answered with the port the clients are to use; an empty
        // answer becomes 0 and ends in the exception below.
        port = asio::co_spawn(io, server->listeningPort(), asio::use_future).get().value_or(0);
        if (port == 0) throw std::runtime_error("Server hört nicht");
    }
    // The server threads' CPU seconds, once they ended.
    double stop()
    {
        server->stop();
        // Leaves the io threads 100 ms to run handlers that are still due, since io.stop() leaves
        // queued ones unexecuted.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        server.reset();
        work.reset();
        io.stop();
        // The joins come before cpu is read because a thread adds its time only after its io.run()
        // has returned.
        for (auto& t : threads) t.join();
        kelvane::bench::removeFolder(dir);
        return cpu;
    }
};

tcp::socket connectTo(asio::io_context& io, int port)
{
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
    // Without this, small writes could be held back waiting for an acknowledgement, and that wait
    // would show up in the latencies.
    socket.set_option(tcp::no_delay(true));
    return socket;
}

// One keep-alive GET; the body is read by its length.
void getOnce(tcp::socket& socket, asio::streambuf& buffer, const std::string& request)
{
    asio::write(socket, asio::buffer(request));
    // May read past the blank line, so part of the body can already be in the buffer. For a
    // 120-byte head and a 300-byte body with 200 bytes read, 80 remain after the head is consumed
    // and 220 are still fetched.
    asio::read_until(socket, buffer, "\r\n\r\n");
    std::string head(asio::buffers_begin(buffer.data()), asio::buffers_end(buffer.data()));
    const auto end = head.find("\r\n\r\n") + 4;
    const auto at = head.find("Content-Length: ");
    // 16 is the length of the search text "Content-Length: "; stoul stops at the line end. The
    // search is case-sensitive, so the header has to come in just this spelling.
    const std::size_t length = std::stoul(head.substr(at + 16));
    buffer.consume(end);
    if (buffer.size() < length) asio::read(socket, buffer, asio::transfer_exactly(length - buffer.size()));
    // Leaves the buffer at the start of the next response, which lets the caller reuse it with the
    // same socket.
    buffer.consume(length);
}

// One request at `perSecond` requests per second over one connection: latency percentiles.
int latencyBench(const char* name, const std::string& request, int perSecond, int seconds)
{
    Server server;
    // Never run: the client side uses only blocking calls, which need the context just as the
    // socket's owner.
    asio::io_context io;
    auto socket = connectTo(io, server.port);
    asio::streambuf buffer;
    std::vector<double> latencies;
    const auto every = std::chrono::microseconds(1000000 / perSecond);
    auto next = Clock::now();
    const auto end = next + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        std::this_thread::sleep_until(next);
        const auto t0 = Clock::now();
        getOnce(socket, buffer, request);
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        // Advances from the planned time, not from the present one, so a slow request does not
        // lower the rate: later ones follow without a pause until the schedule is met again.
        next += every;
    }
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double q) {
        // Needs the sorted list. With 2000 samples, q = 0.99 gives 0.99 * 1999 = 1979.01, so index
        // 1979.
        return latencies[static_cast<std::size_t>(q * static_cast<double>(latencies.size() - 1))];
    };
    const double cpu = server.stop();
    std::printf("%s: %zu requests at %d/s, p50 %.2f ms, p99 %.2f ms, max %.2f ms, server CPU %.1f %% of 2 cores\n",
                name, latencies.size(), perSecond, at(0.5), at(0.99), latencies.back(), 100.0 * cpu / seconds / 2.0);
    // The exit code is the verdict: a p99 above 5 ms yields 1, for the status and the MCP run
    // alike.
    return at(0.99) <= 5.0 ? 0 : 1;
}

int statusBench(int seconds)
{
    return latencyBench("status", "GET /api/v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer r\r\n\r\n",
                        200, seconds);
}

int mcpBench(int seconds)
{
    const std::string body =
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"status","arguments":{}}})";
    return latencyBench("mcp tools/call status",
                        "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer a\r\nContent-Type: "
                        "application/json\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body,
                        100, seconds);
}

// One event-stream client. Its handlers capture the object's address, so it must neither move nor
// die while a read is pending; its counters may be read from elsewhere only once the io thread has
// ended.
struct StreamReader {
    tcp::socket socket;
    asio::streambuf buffer;
    std::int64_t lastSeq = 0;
    std::int64_t received = 0;
    std::int64_t gaps = 0;
    bool open = true;

    explicit StreamReader(asio::io_context& io, int port) : socket(connectTo(io, port))
    {
        const std::string request = "GET /api/v1/stream?token=r&lang=en HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        asio::write(socket, asio::buffer(request));
    }
    // Each handler starts the next read as its last step, so one read at a time is pending per
    // client. An error ends the chain, and sentences after it then count as missing.
    void start()
    {
        asio::async_read_until(socket, buffer, "\n\n", [this](boost::system::error_code ec, std::size_t n) {
            if (ec) {
                open = false;
                return;
            }
            std::string frame(asio::buffers_begin(buffer.data()),
                              asio::buffers_begin(buffer.data()) + static_cast<std::ptrdiff_t>(n));
            // Only this one event is removed; the read may have brought in the beginning of later
            // ones, which the next round finds in the buffer.
            buffer.consume(n);
            if (const auto at = frame.find("event: sentence\nid: "); at != std::string::npos) {
                // 20 skips "event: sentence\n" (16) and "id: " (4), and stoll stops at the line
                // end.
                const std::int64_t seq = std::stoll(frame.substr(at + 20));
                // A jump counts once whatever its width: 5 followed by 9 is one gap. The first
                // sentence received has no predecessor and is never a gap; a late start shows in
                // the missing total instead.
                if (lastSeq && seq != lastSeq + 1) ++gaps;
                lastSeq = seq;
                ++received;
            }
            start();
        });
    }
};

int streamBench(int seconds)
{
    Server server;
    asio::io_context io;
    std::vector<std::unique_ptr<StreamReader>> readers;
    for (int i = 0; i < 100; ++i) readers.push_back(std::make_unique<StreamReader>(io, server.port));
    for (auto& r : readers) r->start();
    std::thread clients([&io] {
        // One thread runs all 100 clients' handlers, so they need no lock among themselves.
        auto guard = asio::make_work_guard(io);
        io.run();
    });
    // Time for the server to take up all 100 requests, which ask for no past sentences, before the
    // first one is emitted.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto start = Clock::now();
    std::int64_t seq = 0;
    auto next = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(seconds)) {
        next += std::chrono::milliseconds(50);
        std::this_thread::sleep_until(next);
        ++seq;
        Sentence s(seq, SourceLanguage::de(),
                   "Gnade sei mit euch und Friede von Gott, unserem Vater " + std::to_string(seq));
        server.controller->emit(PipelineEvent::Sentence{s});
    }
    // Lets the last sentences reach the clients before their loop is stopped.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    io.stop();
    clients.join();
    const double cpu = server.stop();
    std::int64_t missing = 0;
    std::int64_t gaps = 0;
    for (auto& r : readers) {
        // Summed over all clients: one sentence that nobody received adds 100.
        missing += seq - r->received;
        gaps += r->gaps;
    }
    std::printf("stream: 100 clients, %lld sentences each at 20/s over %d s; missing %lld, gaps %lld; "
                "server CPU %.1f %% of 2 cores (incl. the connect second)\n",
                static_cast<long long>(seq), seconds, static_cast<long long>(missing), static_cast<long long>(gaps),
                100.0 * cpu / (seconds + 2) / 2.0);
    // The 2 stands for the waiting seconds before and after the sending. In a 60 s run the limit
    // of 25 % of two cores is 0.25 * 2 * 62 = 31 CPU seconds.
    return missing == 0 && 100.0 * cpu / (seconds + 2) / 2.0 < 25.0 ? 0 : 1;
}

int backlogBench()
{
    Server server;
    std::vector<Sentence> held;
    for (std::int64_t n = 1; n <= 5000; ++n) {
        Sentence s(n, SourceLanguage::de(),
                   "Und Gott sprach: Es werde Licht! Und es ward Licht. Satz " + std::to_string(n));
        // The clients below ask for lang=en, so each held sentence carries that translation.
        s.translations["en"] = "And God said: Let there be light, and there was light. Sentence " + std::to_string(n);
        s.start = n * 2.0;
        s.end = n * 2.0 + 1.5;
        held.push_back(s);
    }
    server.controller->setSentences(held);
    std::vector<double> times;
    for (int round = 0; round < 20; ++round) {
        asio::io_context io;
        // Taken before connecting, so each round includes the TCP connect and the request, on a
        // fresh connection.
        const auto t0 = Clock::now();
        auto socket = connectTo(io, server.port);
        asio::write(socket, asio::buffer(std::string(
                                "GET /api/v1/stream?token=r&lang=en&since=0 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")));
        asio::streambuf buffer;
        // read_until consumes nothing; the second call searches the same buffer from its start and
        // returns at once if the end has already arrived.
        asio::read_until(socket, buffer, "event: backlog\n");
        // The message's keys are in byte order: "type" closes it.
        asio::read_until(socket, buffer, "\"type\":\"backlog\"}\n\n");
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    server.stop();
    std::printf("backlog: 500 sentences on connect, median %.1f ms, worst %.1f ms of 20\n", times[times.size() / 2],
                times.back());
    // The slowest of the 20 rounds decides, not the median.
    return times.back() <= 100.0 ? 0 : 1;
}

int writerBench()
{
    const JSON tree = bench::apiWriterTree();
    std::string out;
    std::size_t bytes = 0;
    const auto t0 = Clock::now();
    int rounds = 0;
    while (Clock::now() - t0 < std::chrono::seconds(3)) {
        // appendJSON adds to the string, so without this the earlier rounds' output would be
        // counted again in bytes.
        out.clear();
        APIFormat::appendJSON(tree, out);
        bytes += out.size();
        ++rounds;
    }
    // Measured anew, since the last round runs past the 3 s mark; the rate must cover the time
    // really spent.
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const double rate = static_cast<double>(bytes) / seconds / 1e6;
    std::printf("writer: %.2f MB tree, %d rounds, %.0f MB/s\n", static_cast<double>(out.size()) / 1e6, rounds, rate);
    return rate >= 50 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before any server or thread exists, because changing the environment while other threads
    // read it is unsafe.
    setenv("KELVANELIVE_NO_DISK_LOG", "1", 1);
    const std::string mode = argc > 1 ? argv[1] : "status";
    // Only status, mcp and stream use the duration; backlog has a fixed 20 rounds and writer a
    // fixed 3 s.
    const int seconds = argc > 2 ? std::atoi(argv[2]) : (mode == "stream" ? 60 : 10);
    if (mode == "status") return statusBench(seconds);
    if (mode == "stream") return streamBench(seconds);
    if (mode == "mcp") return mcpBench(seconds);
    if (mode == "backlog") return backlogBench();
    if (mode == "writer") return writerBench();
    std::fprintf(stderr, "Aufruf: api_bench status|mcp|stream|backlog|writer [Sekunden]\n");
    // Tells a wrong call apart from a missed limit, which returns 1.
    return 2;
}
