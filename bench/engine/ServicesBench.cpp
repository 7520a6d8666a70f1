// The engine's outside services against stand-ins on this machine:
//   address  a whole-list address check of 8, 64 and 256 entries whose probes all meet a server
//            that accepts and never answers: the list takes as long as one entry, not their sum;
//   upload   a 120 MiB file through the diagnostics upload to a loopback service that discards
//            what it receives: peak memory above the start and throughput;
//   tunnel   three restarts of a tunnel helper that ends at once: the time from its end to the
//            next launch (the tunnel waits 5 s).
// Run: bench/engine/services.sh (builds in Release and prints the figures).

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include "../BenchSupport.hpp"
#include "engine/diagnostics/DiagnosticsUploader.hpp"
#include "engine/online/AddressChecker.hpp"
#include "engine/online/OnlineTunnel.hpp"

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace kelvane;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

long peakKB()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void benchAddresses()
{
    // Accepts into its backlog and never reads: every HEAD waits for its 2 s limit.
    asio::io_context quiet;
    asio::ip::tcp::acceptor silent(quiet, {asio::ip::make_address("127.0.0.1"), 0});
    silent.listen(4096);
    const int port = silent.local_endpoint().port();
    for (int n : {8, 64, 256}) {
        std::vector<AddressEntry> entries;
        for (int i = 0; i < n; ++i)
            entries.push_back({"ip-" + std::to_string(i), AddressKind::interface, "x", "127.0.0.1", "http", port});
        // Names resolve to this machine through the fake name table; their probes wait too.
        entries.push_back({"domain", AddressKind::domain, "Domain", "kirche.test", "http", port});
        ::setenv("KELVANELIVE_FAKE_DNS", "kirche.test=127.0.0.1", 1);
        asio::io_context io;
        const auto start = Clock::now();
        std::map<std::string, AddressStatus> result;
        asio::co_spawn(io, AddressChecker::live().check(entries, {{"lo", "x", "127.0.0.1"}}),
                       [&](std::exception_ptr, std::map<std::string, AddressStatus> r) { result = std::move(r); });
        io.run();
        std::printf("address check, %3d entries: %.2f s (%zu answers)\n", n + 1, seconds(Clock::now() - start),
                    result.size());
    }
}

// Reads each request's header and body, discards the body, answers 200.
void discardingServer(asio::ip::tcp::acceptor& acceptor, std::atomic<bool>& stop)
{
    while (!stop) {
        asio::ip::tcp::socket socket(acceptor.get_executor());
        boost::system::error_code ec;
        acceptor.accept(socket, ec);
        if (ec || stop) return;
        asio::streambuf header;
        asio::read_until(socket, header, "\r\n\r\n", ec);
        if (ec) continue;
        std::string head(asio::buffers_begin(header.data()), asio::buffers_end(header.data()));
        const auto at = head.find("Content-Length: ");
        std::size_t length = at == std::string::npos ? 0 : std::stoull(head.substr(at + 16));
        const std::size_t headerEnd = head.find("\r\n\r\n") + 4;
        std::size_t have = head.size() - headerEnd;
        std::vector<char> chunk(1 << 16);
        while (have < length) {
            const auto n = socket.read_some(asio::buffer(chunk), ec);
            if (ec) break;
            have += n;
        }
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        asio::write(socket, asio::buffer(answer), ec);
    }
}

void benchUpload()
{
    const fs::path dir = fs::temp_directory_path() / ("kelvane-upload-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "aufnahme.m4a";
    {
        std::ofstream out(file, std::ios::binary);
        std::string block(1 << 20, 'a');
        for (int i = 0; i < 120; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    std::atomic<bool> stop{false};
    std::thread server([&] { discardingServer(acceptor, stop); });
    DiagnosticsUploader::Options options;
    options.baseURL =
        "http://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()) + "/translation/api/upload/";
    options.token = [] { return std::optional<std::string>("bench"); };
    auto uploader = DiagnosticsUploader::create(options);
    resetPeak();
    const long before = peakKB();
    const auto start = Clock::now();
    uploader->start("bench", {{file, "aufnahmen/x/aufnahme.m4a"}}, {});
    const kelvane::bench::Deadline uploaded("the upload's end");
    while (uploader->current().state == "running" && !uploaded.passed())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double took = seconds(Clock::now() - start);
    const long peak = peakKB();
    std::printf("upload 120 MiB: %s in %.2f s, %.0f MB/s, peak memory +%.1f MB (start %.1f MB)\n",
                uploader->current().state.c_str(), took, 125.8291456 / took, (peak - before) / 1024.0, before / 1024.0);
    stop = true;
    ::shutdown(acceptor.native_handle(), SHUT_RDWR);
    acceptor.close();
    server.join();
    kelvane::bench::removeFolder(dir);
}

void benchTunnel(const std::string& helper)
{
    const fs::path dir = fs::temp_directory_path() / ("kelvane-tunnel-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path binary = dir / "cloudflared";
    fs::create_symlink(helper, binary);
    std::ofstream(binary.string() + ".script") << "say x INF Registered tunnel connection\nexit 1\n";
    std::atomic<int> ends{0};
    std::vector<Clock::time_point> endedAt;
    std::mutex mutex;
    OnlineTunnel::Options options;
    options.binary = [binary] { return std::optional<fs::path>(binary); };
    options.token = [] { return std::optional<std::string>("bench"); };
    options.runtimeFolder = dir / "run";
    std::vector<Clock::time_point> startedAt;
    auto tunnel = OnlineTunnel::create(
        [&](const std::string& message, bool) {
            std::lock_guard lock(mutex);
            if (message.rfind("Online-Zugang startet", 0) == 0) startedAt.push_back(Clock::now());
            if (message.rfind("Online-Zugang unterbrochen", 0) == 0) {
                endedAt.push_back(Clock::now());
                ++ends;
            }
        },
        options);
    tunnel->setEnabled(true);
    const kelvane::bench::Deadline restarted("the tunnel's fourth start");
    for (bool started = false; !started;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::lock_guard lock(mutex);
        started = startedAt.size() >= 4;
        if (!started && restarted.passed()) {
            std::printf("tunnel restart: %s\n", restarted.message().c_str());
            break;
        }
    }
    tunnel->setEnabled(false);
    std::lock_guard lock(mutex);
    if (startedAt.size() < 4 || endedAt.size() < 3) {
        kelvane::bench::removeFolder(dir);
        return;
    }
    for (std::size_t i = 0; i < 3; ++i)
        std::printf("tunnel restart %zu: %.3f s after the helper ended\n", i + 1,
                    seconds(startedAt[i + 1] - endedAt[i]));
    kelvane::bench::removeFolder(dir);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "all";
    if (what == "all" || what == "address") benchAddresses();
    if (what == "all" || what == "upload") benchUpload();
    if (what == "all" || what == "tunnel") benchTunnel(KELVANE_BENCH_FAKE_CLOUDFLARED);
    OnlineTunnel::terminateAll();
    return 0;
}
