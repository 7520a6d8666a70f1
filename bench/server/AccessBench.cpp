// Costs of the server's access control, outside the test build:
//   access_bench gate          the online gate's work per request, in nanoseconds
//   access_bench serve PORT    a server on 127.0.0.1:PORT for wrk (bench/access.sh); with
//                              "range" a guest range is switched on that the peer is not in
//   access_bench logins N      N logins at once; checks the session file they leave

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <future>
#include <iostream>
#include <sstream>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>

#include "../BenchSupport.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeLiveSessionController.hpp"
#include "server/LiveServer.hpp"
#include "server/OnlineGate.hpp"

namespace asio = boost::asio;
using namespace kelvane;
using Steady = std::chrono::steady_clock;

namespace {

GuestNetSettings range()
{
    GuestNetSettings s;
    s.enabled = true;
    s.mode = "range";
    s.ranges = {"10.99.0.0/16", "172.20.0.0/16"};
    return s;
}

std::shared_ptr<GuestNetwork> quietGuest()
{
    return std::make_shared<GuestNetwork>([] { return AddressSnapshot{}; }, 3.0);
}

Request browserRequest(std::string target)
{
    Request r;
    r.target = std::move(target);
    r.headers = {{"Host", "192.168.1.10:8080"},
                 {"User-Agent", "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)"},
                 {"Accept", "*/*"},
                 {"Accept-Language", "de-DE,de;q=0.9"},
                 {"Accept-Encoding", "gzip, deflate"},
                 {"Connection", "keep-alive"},
                 {"Referer", "http://192.168.1.10:8080/"},
                 {"Sec-Fetch-Mode", "cors"}};
    return r;
}

int gate()
{
    asio::io_context io;
    LiveRequestContext context;
    context.remoteAddress = SocketAddress{asio::ip::make_address("192.168.1.57"), 50123};
    context.localAddress = SocketAddress{asio::ip::make_address("192.168.1.10"), 8080};
    Handler next = [](Request&, LiveRequestContext&) -> asio::awaitable<Response> { co_return Response(200); };

    struct Scenario {
        const char* name;
        std::vector<HTTPHeader> extra;
        const char* target;
        bool guestRange;
        bool gate;
    };
    const Scenario scenarios[] = {
        {"next handler alone (baseline)", {}, "/api/session", false, false},
        {"own network, separation off", {}, "/api/session", false, true},
        {"own network, two guest ranges on", {}, "/api/session", true, true},
        {"tunnel, allowed path",
         {{"Cf-Ray", "8a1b2c3d4e5f"}, {"Cf-Connecting-IP", "203.0.113.9"}},
         "/audio/de/stream.m3u8",
         false,
         true},
        {"tunnel, refused path (404)", {{"Cf-Ray", "8a1b2c3d4e5f"}}, "/api/status", false, true},
    };
    constexpr int rounds = 200'000;
    for (const auto& s : scenarios) {
        auto guest = quietGuest();
        if (s.guestRange) guest->apply(range());
        auto middleware = OnlineGate::middleware(guest);
        Request request = browserRequest(s.target);
        for (const auto& h : s.extra) request.headers.push_back(h);
        auto loop = [&]() -> asio::awaitable<double> {
            const auto start = Steady::now();
            for (int i = 0; i < rounds; ++i) {
                try {
                    if (s.gate)
                        co_await middleware(request, context, next);
                    else
                        co_await next(request, context);
                } catch (const HTTPError&) {
                }
            }
            co_return std::chrono::duration<double, std::nano>(Steady::now() - start).count() / rounds;
        };
        auto result = asio::co_spawn(io, loop(), asio::use_future);
        io.run();
        io.restart();
        std::printf("%-40s %8.0f ns per request\n", s.name, result.get());
    }
    return 0;
}

struct Server {
    asio::io_context io;
    std::shared_ptr<FakeLiveSessionController> controller = std::make_shared<FakeLiveSessionController>();
    std::shared_ptr<LiveServer> server;
    std::vector<std::thread> threads;
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
    int port = 0;

    Server(int wantedPort, const std::function<void(LiveServerConfig&)>& configure, int threadCount)
    {
        std::filesystem::path web = std::filesystem::temp_directory_path() / "kelvane-access-bench-web";
        std::filesystem::create_directories(web);
        LiveServerConfig config(wantedPort, "127.0.0.1", web, web, ControllerRoles::of(controller),
                                ServerLogLevel::critical);
        config.guestNetwork = quietGuest();
        configure(config);
        server = LiveServer::create(io.get_executor(), std::move(config));
        server->run();
        for (int i = 0; i < threadCount; ++i) threads.emplace_back([this] { io.run(); });
        auto bound = asio::co_spawn(io, server->listeningPort(), asio::use_future).get();
        port = bound.value_or(0);
    }
    ~Server()
    {
        server->stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        work.reset();
        io.stop();
        for (auto& t : threads) t.join();
    }
};

std::atomic<bool> stopping{false};

int serve(int port, bool guestRange)
{
    Server s(
        port,
        [&](LiveServerConfig& c) {
            if (guestRange) c.guestNetwork->apply(range());
        },
        2);
    if (s.port == 0) {
        std::cerr << "Server lauscht nicht\n";
        return 1;
    }
    std::printf("listening %d\n", s.port);
    std::fflush(stdout);
    std::signal(SIGINT, [](int) { stopping = true; });
    std::signal(SIGTERM, [](int) { stopping = true; });
    while (!stopping) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 0;
}

std::string loginOnce(int port)
{
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    const std::string body = R"({"password":"bench-pw"})";
    const std::string request = "POST /api/login HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    asio::write(socket, asio::buffer(request));
    std::string reply;
    boost::system::error_code ec;
    asio::read(socket, asio::dynamic_buffer(reply), ec);
    return reply;
}

int logins(int n)
{
    const auto folder = std::filesystem::temp_directory_path() / ("kelvane-access-bench-" + std::to_string(::getpid()));
    kelvane::bench::removeFolder(folder);
    const auto file = folder / "admin-sessions.json";
    int failed = 0;
    double wall = 0;
    double settled = 0;
    {
        Server s(0, [&](LiveServerConfig& c) { c.sessionsFile = file; }, 3);
        s.controller->setPasswords("bench-pw", "");
        std::vector<std::future<std::string>> replies;
        const auto start = Steady::now();
        for (int i = 0; i < n; ++i)
            replies.push_back(std::async(std::launch::async, [&] { return loginOnce(s.port); }));
        for (auto& r : replies)
            if (r.get().rfind("HTTP/1.1 200", 0) != 0) ++failed;
        wall = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
        s.server->sessions().waitUntilWritten();
        settled = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
    }
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const auto stored = LoginStore::decode(text.str());
    struct stat info{};
    ::stat(file.c_str(), &info);
    const bool valid =
        JSON::accept(text.str()) && static_cast<int>(stored.size()) == n && (info.st_mode & 0777) == 0600;
    std::printf("%d parallel logins: %d failed, all replies after %.1f ms, file complete after %.1f ms\n", n, failed,
                wall, settled);
    std::printf("session file: %zu sessions, mode %o, %s\n", stored.size(), info.st_mode & 0777,
                valid ? "valid" : "NOT VALID");
    kelvane::bench::removeFolder(folder);
    return valid && failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "gate") return gate();
    if (mode == "serve" && argc > 2) return serve(std::stoi(argv[2]), argc > 3 && std::string(argv[3]) == "range");
    if (mode == "logins") return logins(argc > 2 ? std::stoi(argv[2]) : 50);
    std::cerr << "access_bench gate | serve PORT [range] | logins [N]\n";
    return 2;
}
