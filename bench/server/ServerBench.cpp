// The web server under many phones, on loopback: the real server runs as its own process
// (kelvane_scripted_server, pinned to cores 0 and 1) with a scripted session; the visitors
// are WebSocket clients in this process, which keeps off those two cores. Run:
// build/bench/bench/server_bench; with KELVANE_BENCH_PROFILE=FILE, `perf record` samples the
// server while the events of each fan-out go out (FILE.1000, FILE.2000).
//
//   Fanout/1000, Fanout/2000: that many visitors read while 20 translations a second go out
//     for 5 s; latency from the command that emits an event to its receipt, and lost messages.
//     Also the server's resident memory per idle visitor.
//   Reconnect/1000: that many visitors connect at once, each with a backlog of 50 sentences;
//     the time until every one has its backlog.

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include "../BenchSupport.hpp"
#include "core/util/JSON.hpp"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;
using Steady = std::chrono::steady_clock;
using kelvane::JSON;

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch()).count();
}

fs::path tempFolder()
{
    std::string pattern = (fs::temp_directory_path() / "kelvane-serverbench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

// The scripted server as a child process on cores 0 and 1, spoken to over its standard input
// and output.
class ServerProcess {
public:
    explicit ServerProcess(const fs::path& folder)
    {
        fs::create_directories(folder / "web");
        fs::create_directories(folder / "hls");
        std::ofstream(folder / "web" / "index.html") << "<p>bench</p>";
        const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "kelvane_scripted_server";
        // Made before the fork: the child only calls what is safe between fork and exec.
        const std::string web = (folder / "web").string(), hls = (folder / "hls").string();
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) std::abort();
        // KELVANE_BENCH_ANY_CORE=1 lets the server use every core, to tell the server's cost
        // from other load on cores 0 and 1.
        const bool pin = std::getenv("KELVANE_BENCH_ANY_CORE") == nullptr;
        pid_ = fork();
        if (pid_ == 0) {
            cpu_set_t cpus;
            CPU_ZERO(&cpus);
            CPU_SET(0, &cpus);
            CPU_SET(1, &cpus);
            if (pin) sched_setaffinity(0, sizeof cpus, &cpus);
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            close(toChild[1]);
            close(fromChild[0]);
            execl(program.c_str(), program.c_str(), "--web", web.c_str(), "--hls", hls.c_str(), "--port", "0",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        in_ = toChild[1];
        out_ = fromChild[0];
        try {
            port = readLine().at("port").get<int>();
        } catch (const kelvane::bench::Stuck&) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            close(in_);
            close(out_);
            throw;
        }
    }

    ~ServerProcess()
    {
        close(in_);
        // A server that stopped answering would not end at the end of its input either.
        if (stuck_) kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        close(out_);
    }

    JSON command(const JSON& c)
    {
        const std::string line = c.dump() + "\n";
        if (write(in_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::abort();
        return readLine();
    }

    long rssKiB() const
    {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string key;
        while (status >> key) {
            if (key == "VmRSS:") {
                long kib = 0;
                status >> kib;
                return kib;
            }
        }
        return 0;
    }

    // User and system time of the server so far.
    double cpuSeconds() const
    {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string field;
        double ticks = 0;
        for (int i = 1; stat >> field && i <= 15; ++i)
            if (i == 14 || i == 15) ticks += std::stod(field);
        return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

    int port = 0;

private:
    JSON readLine()
    {
        const kelvane::bench::Deadline deadline("an answer line of the server process", std::chrono::seconds(60));
        for (;;) {
            if (const auto end = pending_.find('\n'); end != std::string::npos) {
                JSON j = JSON::parse(pending_.substr(0, end));
                pending_.erase(0, end + 1);
                return j;
            }
            if (deadline.passed()) {
                stuck_ = true;
                deadline.check();
            }
            pollfd ready{out_, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t n = read(out_, buffer, sizeof buffer);
            if (n <= 0) std::abort();
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
    }

public:
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = 0;
    int in_ = -1;
    int out_ = -1;
    std::string pending_;
    bool stuck_ = false;
};

// What every visitor records; each visitor's own vector is touched by its coroutine only.
struct Visitors {
    explicit Visitors(std::size_t count, std::size_t events) : latencies(count), emitted(events + 1)
    {
        for (auto& l : latencies) l.reserve(events);
    }

    std::vector<std::vector<float>> latencies;
    std::vector<std::atomic<std::int64_t>> emitted;
    std::atomic<int> ready{0};
    std::atomic<int> failed{0};
    std::atomic<std::int64_t> backlogEntries{0};
};

std::int64_t seqOf(std::string_view message)
{
    const auto at = message.find("\"seq\":");
    if (at == std::string_view::npos) return -1;
    std::int64_t seq = 0;
    for (std::size_t i = at + 6; i < message.size() && message[i] >= '0' && message[i] <= '9'; ++i)
        seq = seq * 10 + (message[i] - '0');
    return seq;
}

asio::awaitable<void> visitor(Visitors& shared, std::size_t index, int port, std::string target)
{
    try {
        auto executor = co_await asio::this_coro::executor;
        websocket::stream<tcp::socket> ws(executor);
        co_await ws.next_layer().async_connect(
            tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), asio::use_awaitable);
        co_await ws.async_handshake("127.0.0.1", target, asio::use_awaitable);
        beast::flat_buffer buffer;
        while (true) {
            co_await ws.async_read(buffer, asio::use_awaitable);
            const auto received = nowNs();
            std::string_view message(static_cast<const char*>(buffer.data().data()), buffer.size());
            if (message.find("\"type\":\"sentence\"") != std::string_view::npos) {
                const auto seq = seqOf(message);
                if (seq > 0 && static_cast<std::size_t>(seq) < shared.emitted.size()) {
                    const auto sent = shared.emitted[static_cast<std::size_t>(seq)].load();
                    shared.latencies[index].push_back(static_cast<float>(received - sent) / 1e6f);
                }
            } else if (message.find("\"type\":\"backlog\"") != std::string_view::npos) {
                std::int64_t entries = 0;
                for (auto at = message.find("\"seq\":"); at != std::string_view::npos;
                     at = message.find("\"seq\":", at + 1))
                    ++entries;
                shared.backlogEntries += entries;
                ++shared.ready;
            }
            buffer.consume(buffer.size());
        }
    } catch (const std::exception&) {
        ++shared.failed;
    }
}

// Two client threads; the visitors end when the object goes.
class ClientPool {
public:
    ClientPool() : work_(asio::make_work_guard(io_))
    {
        for (int i = 0; i < 2; ++i) threads_.emplace_back([this] { io_.run(); });
    }
    ~ClientPool()
    {
        io_.stop();
        for (auto& t : threads_) t.join();
    }
    void open(Visitors& shared, std::size_t count, int port, const std::string& target)
    {
        for (std::size_t i = 0; i < count; ++i) asio::co_spawn(io_, visitor(shared, i, port, target), asio::detached);
    }

private:
    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::vector<std::thread> threads_;
};

// `perf record` on the server while it lives, when KELVANE_BENCH_PROFILE names an output.
class Profile {
public:
    Profile(pid_t server, const std::string& suffix)
    {
        const char* out = std::getenv("KELVANE_BENCH_PROFILE");
        if (!out) return;
        const std::string file = std::string(out) + "." + suffix, target = std::to_string(server);
        pid_ = fork();
        if (pid_ == 0) {
            execlp("perf", "perf", "record", "-q", "-F", "1000", "--call-graph", "dwarf,16384", "-p", target.c_str(),
                   "-o", file.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Profile()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGINT);
        int status = 0;
        waitpid(pid_, &status, 0);
    }

private:
    pid_t pid_ = -1;
};

// The visitors stay off the server's two cores.
void keepOffServerCores()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return;
    CPU_CLR(0, &cpus);
    CPU_CLR(1, &cpus);
    if (CPU_COUNT(&cpus) > 0) sched_setaffinity(0, sizeof cpus, &cpus);
}

bool waitFor(const std::atomic<int>& value, int wanted, std::chrono::milliseconds limit)
{
    const auto end = Steady::now() + limit;
    while (value.load() < wanted) {
        if (Steady::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void statusCommand(ServerProcess& server)
{
    server.command(JSON{{"cmd", "status"},
                        {"live", true},
                        {"source", "de"},
                        {"languages", JSON::array({JSON{{"code", "en"}, {"name", "English"}}})}});
}

void Fanout(benchmark::State& state)
{
    keepOffServerCores();
    const auto visitors = static_cast<std::size_t>(state.range(0));
    constexpr std::size_t events = 100; // 20 a second for 5 s
    const fs::path folder = tempFolder();
    for (auto _ : state) {
        ServerProcess server(folder);
        statusCommand(server);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const long before = server.rssKiB();
        Visitors shared(visitors, events);
        ClientPool clients;
        clients.open(shared, visitors, server.port, "/ws?lang=en");
        if (!waitFor(shared.ready, static_cast<int>(visitors), std::chrono::seconds(30))) {
            state.SkipWithError("visitors did not all connect");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const long idle = server.rssKiB();

        const double cpuBefore = server.cpuSeconds();
        const std::string text(120, 't');
        {
            Profile profile(server.pid(), std::to_string(visitors));
            auto next = Steady::now();
            for (std::size_t seq = 1; seq <= events; ++seq) {
                std::this_thread::sleep_until(next);
                next += std::chrono::milliseconds(50);
                shared.emitted[seq] = nowNs();
                server.command(JSON{{"cmd", "translation"},
                                    {"seq", seq},
                                    {"language", "en"},
                                    {"text", std::to_string(seq) + " " + text}});
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        state.counters["server_cpu_s"] = server.cpuSeconds() - cpuBefore;

        std::vector<float> all;
        std::size_t lost = 0;
        for (const auto& l : shared.latencies) {
            all.insert(all.end(), l.begin(), l.end());
            lost += events - std::min(events, l.size());
        }
        std::sort(all.begin(), all.end());
        auto quantile = [&](double q) {
            return all.empty()
                       ? 0.0
                       : static_cast<double>(all[static_cast<std::size_t>(q * static_cast<double>(all.size() - 1))]);
        };
        state.counters["p50_ms"] = quantile(0.50);
        state.counters["p99_ms"] = quantile(0.99);
        state.counters["max_ms"] = all.empty() ? 0.0 : static_cast<double>(all.back());
        state.counters["lost"] = static_cast<double>(lost);
        state.counters["failed"] = shared.failed.load();
        state.counters["KiB_per_idle_visitor"] = static_cast<double>(idle - before) / static_cast<double>(visitors);
    }
    kelvane::bench::removeFolder(folder);
}
KELVANE_BENCHMARK(Fanout)->Arg(1000)->Arg(2000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void Reconnect(benchmark::State& state)
{
    keepOffServerCores();
    const auto visitors = static_cast<std::size_t>(state.range(0));
    const fs::path folder = tempFolder();
    for (auto _ : state) {
        ServerProcess server(folder);
        statusCommand(server);
        for (int seq = 1; seq <= 60; ++seq)
            server.command(JSON{{"cmd", "sentence"},
                                {"seq", seq},
                                {"text", "Satz " + std::to_string(seq) + " der Predigt, lang genug für eine Zeile."},
                                {"translations", JSON{{"en", "Sentence " + std::to_string(seq) + " of the sermon."}}}});
        Visitors shared(visitors, 0);
        ClientPool clients;
        const auto start = Steady::now();
        clients.open(shared, visitors, server.port, "/ws?lang=en&since=0");
        const bool all = waitFor(shared.ready, static_cast<int>(visitors), std::chrono::seconds(30));
        const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
        if (!all) {
            state.SkipWithError("visitors did not all get their backlog");
            break;
        }
        state.counters["all_backlogs_s"] = seconds;
        state.counters["backlog_entries_each"] =
            static_cast<double>(shared.backlogEntries.load()) / static_cast<double>(visitors);
        state.counters["failed"] = shared.failed.load();
    }
    kelvane::bench::removeFolder(folder);
}
KELVANE_BENCHMARK(Reconnect)->Arg(1000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
