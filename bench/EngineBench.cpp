// The engine's server start and stop on a free port (the session prepared beforehand, so only
// the start itself is measured), the caller's cost of one log line, and a sustained log rate
// whose lines must all reach the day file in order.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "BenchSupport.hpp"
#include "engine/log/AppLog.hpp"
#include "engine/window/LiveEngine.hpp"
#include "server/LiveServer.hpp"

namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace kelvane;
using Clock = std::chrono::steady_clock;

// One log folder for the whole run, set before anything asks where the logs go, and removed
// at exit also when a filter ran only some of the benchmarks that write into it.
const fs::path& benchStateFolder()
{
    struct Folder {
        fs::path dir = fs::temp_directory_path() / ("kelvane-engine-bench-state-" + std::to_string(::getpid()));
        Folder() { ::setenv("XDG_STATE_HOME", dir.c_str(), 1); }
        ~Folder() { kelvane::bench::removeFolder(dir); }
    };
    static const Folder folder;
    return folder.dir;
}

template <class F> void runOn(asio::io_context& io, const LiveSessionPtr& session, F op)
{
    bool done = false;
    asio::co_spawn(session->strand(), op(), [&](std::exception_ptr e) {
        if (e) std::rethrow_exception(e);
        done = true;
    });
    const kelvane::bench::Deadline deadline("the end of an engine operation");
    while (!done) {
        deadline.check();
        io.restart();
        io.run_one_for(std::chrono::milliseconds(5));
    }
}

void BM_EngineStartAndStopServer(benchmark::State& state)
{
    benchStateFolder();
    ::setenv("KELVANELIVE_NO_BONJOUR", "", 1);
    const fs::path dir = fs::temp_directory_path() / ("kelvane-engine-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // With a password for every role, as a church sets one up: without, each start warns
    // that the technician role has none.
    std::ofstream(dir / "settings.json") << R"({"technikPassword": "Benchmark-Technik"})";
    asio::io_context io;
    auto config = LiveSessionConfig::forDataDirectory(dir);
    config.monitorResources = false;
    auto session = LiveSession::create(io.get_executor(), config);
    auto engine = LiveEngine::create(session, dir / "web", dir / "hls", nullptr);
    runOn(io, session, [&] { return session->prepare(); });
    double startMax = 0, stopMax = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        runOn(io, session, [&] { return engine->serverEngine().startServer(0); });
        const auto t1 = Clock::now();
        std::optional<int> port;
        runOn(io, session, [&]() -> asio::awaitable<void> { port = co_await engine->server()->listeningPort(); });
        runOn(io, session, [&] { return engine->serverEngine().stopServer(); });
        // Stopped once the port takes no more connections.
        const kelvane::bench::Deadline refused("the stopped server's port refusing connections");
        for (;;) {
            refused.check();
            io.restart();
            io.run_for(std::chrono::milliseconds(1));
            asio::io_context probe;
            asio::ip::tcp::socket socket(probe);
            boost::system::error_code ec;
            socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(*port)}, ec);
            if (ec) break;
        }
        const auto t2 = Clock::now();
        startMax = std::max(startMax, std::chrono::duration<double, std::milli>(t1 - t0).count());
        stopMax = std::max(stopMax, std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    state.counters["start_max_ms"] = startMax;
    state.counters["stop_max_ms"] = stopMax;
    runOn(io, session, [&] { return engine->shutdown(); });
    io.restart();
    io.run_for(std::chrono::milliseconds(100));
    kelvane::bench::removeFolder(dir);
}
KELVANE_BENCHMARK(BM_EngineStartAndStopServer)->Iterations(20)->Unit(benchmark::kMillisecond);

// The caller's side of one line: the on/off rule and the hand-over to the queue.
void BM_AppLogAppend(benchmark::State& state)
{
    benchStateFolder();
    ::unsetenv("KELVANELIVE_NO_DISK_LOG");
    double t = 1741508130;
    for (auto _ : state) AppLog::append(LogLevel::info, "Satz 17 übersetzt (en, 1,2 s)", t += 0.001);
    // The queue writes on after the loop; the next benchmark starts on an idle disk.
    std::this_thread::sleep_for(std::chrono::seconds(3));
}
KELVANE_BENCHMARK(BM_AppLogAppend)->Iterations(50000)->Unit(benchmark::kMicrosecond);

// 5000 lines a second for 10 s: every line in the file, in order.
void BM_AppLogSustained(benchmark::State& state)
{
    benchStateFolder();
    ::unsetenv("KELVANELIVE_NO_DISK_LOG");
    constexpr int perSecond = 5000, seconds = 10;
    for (auto _ : state) {
        // A day no other benchmark writes.
        const double day = 1741508130 + 5 * 86400;
        const auto begin = Clock::now();
        for (int i = 0; i < perSecond * seconds; ++i) {
            AppLog::append(LogLevel::info, "Zeile " + std::to_string(i), day + i / double(perSecond));
            if (i % 100 == 99) std::this_thread::sleep_until(begin + std::chrono::microseconds((i + 1) * 200));
        }
        // Let the queue finish.
        const fs::path file = AppLog::directory() / AppLog::fileName(day);
        int count = 0;
        bool ordered = true;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::ifstream in(file);
            std::string line;
            count = 0;
            ordered = true;
            while (std::getline(in, line)) {
                if (line.substr(line.find("] ") + 2) != "Zeile " + std::to_string(count)) ordered = false;
                ++count;
            }
            if (count == perSecond * seconds) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        state.counters["lines_in_file"] = count;
        state.counters["in_order"] = ordered ? 1 : 0;
    }
    kelvane::bench::removeFolder(benchStateFolder());
}
KELVANE_BENCHMARK(BM_AppLogSustained)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
