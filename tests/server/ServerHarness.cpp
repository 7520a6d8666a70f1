#include "ServerHarness.hpp"

#include <sys/socket.h>

#include <future>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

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

void setReadTimeout(tcp::socket& socket, std::chrono::milliseconds wait)
{
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(wait.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((wait.count() % 1000) * 1000);
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

} // namespace

RunningServer::RunningServer(LiveServerTimings timings, int wantedPort)
    : webRoot(dir / "web"), hlsRoot(dir / "hls"), work_(asio::make_work_guard(io)), timings_(timings)
{
    std::filesystem::create_directories(webRoot);
    std::filesystem::create_directories(hlsRoot);
    for (int i = 0; i < 3; ++i) threads_.emplace_back([this] { io.run(); });
    std::optional<int> bound;
    server = startAnother(wantedPort, bound);
    port = bound.value_or(0);
}

RunningServer::RunningServer(Setup setup, LiveServerTimings timings)
    : webRoot(dir / "web"), hlsRoot(dir / "hls"), work_(asio::make_work_guard(io)), timings_(timings),
      setup_(std::move(setup))
{
    std::filesystem::create_directories(webRoot);
    std::filesystem::create_directories(hlsRoot);
    for (int i = 0; i < 3; ++i) threads_.emplace_back([this] { io.run(); });
    std::optional<int> bound;
    server = startAnother(0, bound);
    port = bound.value_or(0);
}

std::shared_ptr<LiveServer> RunningServer::startAnother(int wantedPort, std::optional<int>& bound)
{
    LiveServerConfig config(wantedPort, "127.0.0.1", webRoot, hlsRoot, controller, ServerLogLevel::critical);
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

HttpReply sendRaw(int port, const std::string& raw, bool headOnly)
{
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
    setReadTimeout(socket, std::chrono::milliseconds(10'000));
    asio::write(socket, asio::buffer(raw));
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    if (headOnly) parser.skip(true);
    http::read(socket, buffer, parser);
    HttpReply reply;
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

HttpReply get(int port, const std::string& target, const std::vector<std::string>& headers)
{
    return sendRaw(port, requestText("GET", target, headers, "", false));
}

HttpReply head(int port, const std::string& target) { return sendRaw(port, requestText("HEAD", target, {}, "", false), true); }

HttpReply post(int port, const std::string& target, const std::string& body, const std::vector<std::string>& headers)
{
    return sendRaw(port, requestText("POST", target, headers, body, true));
}

HttpReply upgrade(int port, const std::string& target, const std::vector<std::string>& headers, const std::string& host)
{
    std::string raw = "GET " + target + " HTTP/1.1\r\nHost: " + host +
                      "\r\nConnection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    for (const auto& h : headers) raw += h + "\r\n";
    return sendRaw(port, raw + "\r\n");
}

struct TestWebSocket::Impl {
    asio::io_context io;
    websocket::stream<tcp::socket> ws{io};
    bool closed = false;
};

TestWebSocket::TestWebSocket(int port, const std::string& target, const std::vector<std::string>& headers)
    : impl_(std::make_unique<Impl>())
{
    auto& socket = impl_->ws.next_layer();
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
    setReadTimeout(socket, std::chrono::milliseconds(5000));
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
    if (impl_->closed) return std::nullopt;
    setReadTimeout(impl_->ws.next_layer(), wait);
    beast::flat_buffer buffer;
    boost::system::error_code ec;
    impl_->ws.read(buffer, ec);
    if (ec == websocket::error::closed) {
        impl_->closed = true;
        return std::nullopt;
    }
    if (ec) return std::nullopt;
    return beast::buffers_to_string(buffer.data());
}

int TestWebSocket::closeCode() const { return impl_->ws.reason().code; }
std::string TestWebSocket::closeReason() const { return std::string(impl_->ws.reason().reason.c_str()); }

void TestWebSocket::send(const std::string& text)
{
    impl_->ws.text(true);
    impl_->ws.write(asio::buffer(text));
}

void TestWebSocket::close()
{
    boost::system::error_code ignored;
    impl_->ws.close(websocket::close_code::normal, ignored);
}

} // namespace kelvane::test
