#include "ServerHarness.hpp"

#include <future>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "fakes/FakeLiveSessionController.hpp"

namespace kelvane::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

LiveServerTimings fastTimings()
{
    LiveServerTimings t;
    t.statusDelay = std::chrono::milliseconds(250);
    t.visitorPing = std::chrono::milliseconds(15'000);
    t.shutdownGrace = std::chrono::milliseconds(100);
    t.webSocketCloseTimeout = std::chrono::milliseconds(500);
    return t;
}

namespace {

std::optional<int> waitForPort(asio::io_context& io, const std::shared_ptr<LiveServer>& server)
{
    auto future = asio::co_spawn(io, server->listeningPort(), asio::use_future);
    if (future.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return std::nullopt;
    return future.get();
}

} // namespace

RunningServer::RunningServer(LiveServerTimings timings, int wantedPort)
    : webRoot(dir / "web"), hlsRoot(dir / "hls"), controller(std::make_shared<FakeLiveSessionController>()),
      work_(asio::make_work_guard(io)), timings_(timings)
{
    std::filesystem::create_directories(webRoot);
    std::filesystem::create_directories(hlsRoot);
    for (int i = 0; i < 3; ++i) threads_.emplace_back([this] { io.run(); });
    std::optional<int> bound;
    server = startAnother(wantedPort, bound);
    port = bound.value_or(0);
}

RunningServer::RunningServer(Setup setup, LiveServerTimings timings)
    : webRoot(dir / "web"), hlsRoot(dir / "hls"), controller(std::make_shared<FakeLiveSessionController>()),
      work_(asio::make_work_guard(io)), timings_(timings), setup_(std::move(setup))
{
    std::filesystem::create_directories(webRoot);
    std::filesystem::create_directories(hlsRoot);
    for (int i = 0; i < 3; ++i) threads_.emplace_back([this] { io.run(); });
    std::optional<int> bound;
    server = startAnother(0, bound);
    port = bound.value_or(0);
}

ControllerRoles RunningServer::roles() const { return ControllerRoles::of(controller); }

void RunningServer::setTokens(std::map<std::string, Role> tokens) { controller->setTokens(std::move(tokens)); }

std::shared_ptr<LiveServer> RunningServer::startAnother(int wantedPort, std::optional<int>& bound)
{
    LiveServerConfig config(wantedPort, "127.0.0.1", webRoot, hlsRoot, roles(), ServerLogLevel::critical);
    config.timings = timings_;
    if (setup_.configure) setup_.configure(config);
    auto s = LiveServer::create(io.get_executor(), std::move(config));
    if (setup_.prepare) setup_.prepare(*s);
    s->run();
    bound = waitForPort(io, s);
    return s;
}

void RunningServer::stopServer()
{
    if (server) server->stop();
}

RunningServer::~RunningServer()
{
    stopServer();
    server.reset();
    // Lets the run end and the sockets close before the threads stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    work_.reset();
    io.stop();
    for (auto& t : threads_) t.join();
}

HTTPReply sendRaw(int port, const std::string& raw, bool headOnly)
{
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
    asio::write(socket, asio::buffer(raw));
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    if (headOnly) parser.skip(true);
    // Timed like the WebSocket client's reads: a socket receive time-out does not bound them.
    std::optional<boost::system::error_code> result;
    http::async_read(socket, buffer, parser, [&result](boost::system::error_code ec, std::size_t) { result = ec; });
    io.run_for(std::chrono::seconds(10));
    if (!result) throw std::runtime_error("keine Antwort in 10 s");
    if (*result) throw boost::system::system_error(*result);
    HTTPReply reply;
    auto& res = parser.get();
    reply.status = static_cast<int>(res.result_int());
    reply.reason = std::string(res.reason());
    for (const auto& f : res) {
        std::string name(f.name_string());
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        reply.headers[name] = std::string(f.value());
    }
    reply.body = res.body();
    return reply;
}

namespace {

std::string requestText(const std::string& method, const std::string& target, const std::vector<std::string>& headers,
                        const std::string& body, bool withBody)
{
    std::string raw = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    for (const auto& h : headers) raw += h + "\r\n";
    if (withBody) raw += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    raw += "\r\n" + body;
    return raw;
}

} // namespace

HTTPReply get(int port, const std::string& target, const std::vector<std::string>& headers)
{
    return sendRaw(port, requestText("GET", target, headers, "", false));
}

HTTPReply head(int port, const std::string& target)
{
    return sendRaw(port, requestText("HEAD", target, {}, "", false), true);
}

HTTPReply post(int port, const std::string& target, const std::string& body, const std::vector<std::string>& headers)
{
    return sendRaw(port, requestText("POST", target, headers, body, true));
}

HTTPReply put(int port, const std::string& target, const std::string& body, const std::vector<std::string>& headers)
{
    return sendRaw(port, requestText("PUT", target, headers, body, true));
}

HTTPReply upgrade(int port, const std::string& target, const std::vector<std::string>& headers, const std::string& host)
{
    std::string raw = "GET " + target + " HTTP/1.1\r\nHost: " + host +
                      "\r\nConnection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    for (const auto& h : headers) raw += h + "\r\n";
    return sendRaw(port, raw + "\r\n");
}

// The client runs its own io_context and reads asynchronously: a socket receive time-out
// does not bound Asio's blocking reads (it polls again after EAGAIN), so only a timed run of
// the context keeps a silent server from hanging a test. A read that outlives its wait goes
// on, and the next read() takes its message.
struct TestWebSocket::Impl {
    asio::io_context io;
    websocket::stream<tcp::socket> ws{io};
    bool closed = false;
    bool reading = false;
    bool readDone = false;
    boost::system::error_code readError;
    beast::flat_buffer buffer;

    // Runs the context until `done` holds or `limit` passes; whether it holds.
    template <class F> bool runUntil(F done, std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            io.restart();
            io.run_one_until(end);
        }
        return true;
    }
};

TestWebSocket::TestWebSocket(int port, const std::string& target, const std::vector<std::string>& headers)
    : impl_(std::make_unique<Impl>())
{
    auto& socket = impl_->ws.next_layer();
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
    impl_->ws.set_option(websocket::stream_base::decorator([headers](websocket::request_type& request) {
        for (const auto& h : headers) {
            const auto colon = h.find(':');
            request.set(h.substr(0, colon), h.substr(colon + 2));
        }
    }));
    impl_->ws.handshake("127.0.0.1", target);
}

bool TestWebSocket::lastWasBinary() const { return impl_->ws.got_binary(); }

TestWebSocket::~TestWebSocket()
{
    boost::system::error_code ignored;
    impl_->ws.next_layer().close(ignored);
}

std::optional<std::string> TestWebSocket::read(std::chrono::milliseconds wait)
{
    auto& d = *impl_;
    if (d.closed) return std::nullopt;
    if (!d.reading) {
        d.reading = true;
        d.readDone = false;
        d.buffer.clear();
        d.ws.async_read(d.buffer, [&d](boost::system::error_code ec, std::size_t) {
            d.readError = ec;
            d.readDone = true;
        });
    }
    if (!d.runUntil([&] { return d.readDone; }, wait)) return std::nullopt;
    d.reading = false;
    if (d.readError) {
        // Closed by the server, or broken: nothing more will come.
        d.closed = true;
        return std::nullopt;
    }
    return beast::buffers_to_string(d.buffer.data());
}

int TestWebSocket::closeCode() const { return impl_->ws.reason().code; }
std::string TestWebSocket::closeReason() const { return std::string(impl_->ws.reason().reason.c_str()); }

void TestWebSocket::send(const std::string& text)
{
    auto& d = *impl_;
    // Held by the handler, which may run after a write that outlived its wait.
    auto data = std::make_shared<std::string>(text);
    auto written = std::make_shared<bool>(false);
    d.ws.text(true);
    d.ws.async_write(asio::buffer(*data), [data, written](boost::system::error_code, std::size_t) { *written = true; });
    d.runUntil([&] { return *written; }, std::chrono::milliseconds(5000));
}

void TestWebSocket::close()
{
    auto& d = *impl_;
    auto done = std::make_shared<bool>(false);
    d.ws.async_close(websocket::close_code::normal, [done](boost::system::error_code) { *done = true; });
    d.runUntil([&] { return *done; }, std::chrono::milliseconds(2000));
}

std::vector<Sentence> numberedSentences(std::int64_t from, std::int64_t to)
{
    std::vector<Sentence> out;
    for (auto n = from; n <= to; ++n) {
        Sentence s(n, SourceLanguage::de(), "Satz " + std::to_string(n));
        s.translations["en"] = "Sentence " + std::to_string(n);
        out.push_back(s);
    }
    return out;
}

} // namespace kelvane::test
