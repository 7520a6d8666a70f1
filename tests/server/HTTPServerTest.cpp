#include "server/http/HTTPServer.hpp"

#include <fcntl.h>
#include <linux/sockios.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include "ServerHarness.hpp"
#include "server/http/FrameSink.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using tcp = asio::ip::tcp;

// The name of the calling thread, as the system shows it.
std::string threadName()
{
    char name[32] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    return name;
}

// Keeps what the server logs, for reading from the test thread.
class CaptureSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::string text()
    {
        std::lock_guard lock(mutex_);
        return text_;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override
    {
        spdlog::memory_buf_t formatted;
        formatter_->format(msg, formatted);
        text_.append(formatted.data(), formatted.size());
    }
    void flush_() override {}

private:
    std::string text_;
};

// The platform layer alone, with a route that reads its body up to 1 MiB.
class HTTPServerTest : public ::testing::Test {
protected:
    HTTPServerTest() : work_(asio::make_work_guard(io_))
    {
        auto& router = router_;
        router->post("/echo", [this](Request& request, LiveRequestContext&) -> asio::awaitable<Response> {
            ++handled;
            auto body = co_await request.collectBody(1'048'576);
            Response r(200);
            r.body = std::to_string(body.size());
            co_return r;
        });
        router->get("/slow", [](Request&, LiveRequestContext&) -> asio::awaitable<Response> {
            asio::steady_timer t(co_await asio::this_coro::executor, 150ms);
            co_await t.async_wait(asio::use_awaitable);
            co_return Response(200);
        });
        router->get("/fail", [](Request&, LiveRequestContext&) -> asio::awaitable<Response> {
            throw std::runtime_error("kaputt");
            co_return Response(200);
        });
        router->get("/header", [](Request& request, LiveRequestContext&) -> asio::awaitable<Response> {
            Response r(200);
            r.set("X-Note", std::string(request.header("x-say").value_or("")) + "\r\nX-Injected: 1");
            co_return r;
        });
        // A sparse file far larger than the socket buffers, sent with sendfile.
        const auto big = dir_ / "big.bin";
        {
            std::ofstream out(big, std::ios::binary);
        }
        std::filesystem::resize_file(big, bigFileSize);
        router->get("/file", [big](Request&, LiveRequestContext&) -> asio::awaitable<Response> {
            Response r(200);
            const int fd = ::open(big.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) throw std::runtime_error("open");
            r.file = std::make_shared<OpenFile>(fd, bigFileSize);
            co_return r;
        });
        // Small files sent from their descriptor: the head goes out with the first bytes, and
        // alone when there are none.
        const auto small = dir_ / "small.bin";
        std::ofstream(small, std::ios::binary) << "twenty bytes of file";
        const auto empty = dir_ / "empty.bin";
        std::ofstream(empty, std::ios::binary).flush();
        for (const auto& [route, file] : {std::pair{"/smallfile", small}, std::pair{"/emptyfile", empty}}) {
            router->get(route, [file](Request&, LiveRequestContext&) -> asio::awaitable<Response> {
                Response r(200);
                const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0) throw std::runtime_error("open");
                r.file = std::make_shared<OpenFile>(fd, std::filesystem::file_size(file));
                co_return r;
            });
        }
        // Which thread answers: the connection's network thread.
        router->get("/thread", [](Request&, LiveRequestContext&) -> asio::awaitable<Response> {
            Response r(200);
            r.set("X-Thread", threadName());
            co_return r;
        });
        // Sockets that join one hub, to which the test sends from its own thread, as the
        // fan-out does from the broadcaster's.
        sockets_->add(
            "/hub", [](Request&, LiveRequestContext&) -> asio::awaitable<bool> { co_return true; },
            [this](WebSocket& socket, Request&, LiveRequestContext&) -> asio::awaitable<void> {
                {
                    std::lock_guard lock(hubMutex_);
                    hub_.push_back(socket.frames());
                    hubThreads_.insert(threadName());
                }
                while (co_await socket.read(1024)) {}
            });
        // Reads until the peer closes.
        sockets_->add(
            "/ws", [](Request&, LiveRequestContext&) -> asio::awaitable<bool> { co_return true; },
            [](WebSocket& socket, Request&, LiveRequestContext&) -> asio::awaitable<void> {
                while (co_await socket.read(1024)) {}
            });
        HTTPServerOptions options;
        options.host = "127.0.0.1";
        options.headerTimeout = 300ms;
        options.idleTimeout = 600ms;
        port = serve(options, stop_);
        for (int i = 0; i < 2; ++i) threads_.emplace_back([this] { io_.run(); });
    }
    ~HTTPServerTest() override
    {
        // The signals belong to the accept loops' strand; waited for, so the servers see them
        // before the stop.
        std::promise<void> stopped;
        asio::post(accepts_, [this, &stopped] {
            stop_.emit(asio::cancellation_type::terminal);
            stopOther_.emit(asio::cancellation_type::terminal);
            stopped.set_value();
        });
        stopped.get_future().wait();
        work_.reset();
        io_.stop();
        for (auto& t : threads_) t.join();
    }

    // Raw exchange: everything the server sends until it closes or `wait` passes. Read
    // asynchronously on a timed run: a socket receive time-out does not bound Asio's
    // blocking reads.
    std::string exchange(const std::string& raw, std::chrono::milliseconds wait = 2000ms)
    {
        return exchangeWith(port, raw, wait);
    }
    // With `halfClose` the sending side is shut after the request, as a client does that has
    // nothing more to send and waits for the answer.
    std::string exchangeWith(unsigned short to, const std::string& raw, std::chrono::milliseconds wait = 2000ms,
                             bool halfClose = false)
    {
        asio::io_context io;
        tcp::socket socket(io);
        socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), to));
        asio::write(socket, asio::buffer(raw));
        if (halfClose) socket.shutdown(tcp::socket::shutdown_send);
        std::string out;
        std::array<char, 4096> buf{};
        std::function<void()> readMore = [&] {
            socket.async_read_some(asio::buffer(buf), [&](boost::system::error_code ec, std::size_t n) {
                if (ec) return;
                out.append(buf.data(), n);
                readMore();
            });
        };
        readMore();
        io.run_for(wait);
        return out;
    }

    std::string exchangeHalfClosed(const std::string& raw, std::chrono::milliseconds wait = 2000ms)
    {
        return exchangeWith(port, raw, wait, true);
    }

    // A second server on the same routes with other time-outs.
    unsigned short serveAlso(HTTPServerOptions options) { return serve(std::move(options), stopOther_); }
    // A second server whose time-outs are short, so a test of one waits only for that one.
    unsigned short serveWithTimeOuts(std::chrono::milliseconds header, std::chrono::milliseconds idle)
    {
        HTTPServerOptions options;
        options.host = "127.0.0.1";
        options.headerTimeout = header;
        options.idleTimeout = idle;
        return serveAlso(options);
    }

    unsigned short serve(HTTPServerOptions options, asio::cancellation_signal& stop)
    {
        auto server = std::make_shared<HTTPServer>(io_.get_executor(), options, router_, sockets_,
                                                   std::make_shared<spdlog::logger>("t", log));
        server->listen();
        asio::co_spawn(accepts_, server->run(), asio::bind_cancellation_slot(stop.slot(), asio::detached));
        servers_.push_back(server);
        return server->port();
    }

    static constexpr std::uint64_t bigFileSize = 64ull * 1024 * 1024;

    test::TempDir dir_;
    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    // Two threads run `io_`: a signal emitted on the other one while an accept loop is between
    // two accepts would reach no operation, and the loop would wait for the next connection for
    // ever. The program emits its stop on the loop's strand too.
    asio::strand<asio::io_context::executor_type> accepts_ = asio::make_strand(io_);
    asio::cancellation_signal stop_;
    asio::cancellation_signal stopOther_;
    std::shared_ptr<Router> router_ = std::make_shared<Router>();
    std::shared_ptr<WebSocketRouter> sockets_ = std::make_shared<WebSocketRouter>();
    std::vector<std::shared_ptr<HTTPServer>> servers_;
    std::vector<std::thread> threads_;
    std::mutex hubMutex_;
    std::vector<FrameSinkPtr> hub_;
    std::set<std::string> hubThreads_;
    std::atomic<int> handled{0};
    unsigned short port = 0;
    std::shared_ptr<CaptureSink> log = std::make_shared<CaptureSink>();
};

// How many threads of this process carry a network thread's name.
std::size_t networkThreadsAlive()
{
    std::size_t n = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.starts_with("kelvane-net")) ++n;
    }
    return n;
}

// The value of a field in a reply's head, or empty.
std::string fieldOf(const std::string& reply, const std::string& name)
{
    const auto at = reply.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "";
    const auto from = at + name.size() + 4;
    return reply.substr(from, reply.find("\r\n", from) - from);
}

// A raw client whose reads are bounded in time; keeps what arrives, or only counts it.
class RawClient {
public:
    explicit RawClient(unsigned short port, bool keep = true) : socket_(io_), keep_(keep)
    {
        socket_.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        // Each piece leaves at once instead of waiting for the server's acknowledgement.
        socket_.set_option(tcp::no_delay(true));
    }

    void send(std::string_view raw) { asio::write(socket_, asio::buffer(raw.data(), raw.size())); }
    // Bytes that have arrived and wait to be read.
    int waiting()
    {
        int n = 0;
        return ::ioctl(socket_.native_handle(), FIONREAD, &n) == 0 ? n : 0;
    }
    // True once the server's side has acknowledged every byte sent, within `wait`.
    bool acknowledged(std::chrono::milliseconds wait = 2000ms)
    {
        return test::eventually(
            [this] {
                int unacknowledged = 0;
                return ::ioctl(socket_.native_handle(), SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
            },
            wait);
    }

    // Reads until `done` holds, the server closes or `wait` passes; true when `done` holds.
    bool pump(const std::function<bool()>& done, std::chrono::milliseconds wait)
    {
        const auto until = std::chrono::steady_clock::now() + wait;
        io_.restart();
        if (!reading_) readMore();
        while (!done() && !closed && std::chrono::steady_clock::now() < until) io_.run_one_for(10ms);
        return done();
    }
    bool pumpUntil(std::string_view text, std::chrono::milliseconds wait = 2000ms)
    {
        return pump([&] { return received.find(text) != std::string::npos; }, wait);
    }
    // True when the server closed the connection within `wait`.
    bool pumpToEnd(std::chrono::milliseconds wait)
    {
        return pump([this] { return closed; }, wait);
    }

    std::string received;
    std::uint64_t count = 0;
    bool closed = false;

private:
    void readMore()
    {
        reading_ = true;
        socket_.async_read_some(asio::buffer(buffer_), [this](boost::system::error_code ec, std::size_t n) {
            reading_ = false;
            if (ec) {
                closed = true;
                return;
            }
            count += n;
            if (keep_) received.append(buffer_.data(), n);
            readMore();
        });
    }

    asio::io_context io_;
    tcp::socket socket_;
    bool keep_;
    bool reading_ = false;
    std::array<char, 65536> buffer_{};
};

std::size_t occurrences(const std::string& text, std::string_view what)
{
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string postWith(std::size_t length, const std::string& extra = "")
{
    return "POST /echo HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " + std::to_string(length) + "\r\n" +
           extra + "\r\n";
}

TEST_F(HTTPServerTest, BodyAtTheLimitIsReadOneMoreByteIs413AtOnce)
{
    auto ok = exchange(postWith(1'048'576) + std::string(1'048'576, 'b'));
    EXPECT_NE(ok.find("HTTP/1.1 200 OK"), std::string::npos);
    EXPECT_NE(ok.find("\r\n\r\n1048576"), std::string::npos);
    // The body is never sent: the refusal comes from the header alone.
    auto refused = exchange(postWith(1'048'577));
    EXPECT_EQ(refused.rfind("HTTP/1.1 413 Content Too Large\r\n", 0), 0u) << refused;
    EXPECT_NE(refused.find("Server: KelvaneLive"), std::string::npos);
}

TEST_F(HTTPServerTest, ChunkedBodiesAreCountedWhileRead)
{
    std::string chunked = "POST /echo HTTP/1.1\r\nHost: x\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 17; ++i) chunked += "10000\r\n" + std::string(65536, 'c') + "\r\n";
    chunked += "0\r\n\r\n";
    auto r = exchange(chunked);
    EXPECT_EQ(r.rfind("HTTP/1.1 413 Content Too Large", 0), 0u) << r.substr(0, 80);
    auto small = exchange("POST /echo HTTP/1.1\r\nHost: x\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "5\r\nhello\r\n0\r\n\r\n");
    EXPECT_NE(small.find("\r\n\r\n5"), std::string::npos);
}

TEST_F(HTTPServerTest, MalformedChunksAre400AndClose)
{
    const std::string head = "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (const std::string body : {"zz\r\nhello\r\n0\r\n\r\n", "-5\r\nhello\r\n0\r\n\r\n",
                                   "ffffffffffffffffff\r\nhello\r\n0\r\n\r\n", "5\r\nhelloXX0\r\n\r\n"}) {
        const auto r = exchange(head + body + "GET /header HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_EQ(r.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << body << "\n" << r;
        EXPECT_NE(r.find("Connection: close\r\n"), std::string::npos);
        EXPECT_EQ(occurrences(r, "HTTP/1.1 "), 1u) << r;
    }
}

TEST_F(HTTPServerTest, AmbiguousFramingOrHostIs400AndClose)
{
    const std::vector<std::string> heads{
        // Framed by the length behind a proxy that takes the list for chunked, or the reverse.
        "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked, identity\r\nContent-Length: 5\r\n\r\n",
        "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: xchunked\r\nContent-Length: 5\r\n\r\n",
        "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n",
        "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: identity\r\n\r\n",
        "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: identity\r\n\r\n",
        "GET /header HTTP/1.1\r\n\r\n",
        "GET /header HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n",
    };
    for (const auto& head : heads) {
        const auto r = exchange(head + "hello" + "GET /header HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_EQ(r.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << head << "\n" << r;
        EXPECT_NE(r.find("Connection: close\r\n"), std::string::npos) << head;
        EXPECT_EQ(occurrences(r, "HTTP/1.1 "), 1u) << r;
    }
    EXPECT_EQ(handled.load(), 0);
    // HTTP/1.0 has no Host to require; a plain chunked body is read.
    EXPECT_EQ(exchange("GET /header HTTP/1.0\r\n\r\n").rfind("HTTP/1.1 200 OK", 0), 0u);
    EXPECT_NE(exchange("POST /echo HTTP/1.1\r\nHost: x\r\nConnection: close\r\nTransfer-Encoding: Chunked\r\n\r\n"
                       "2\r\nhi\r\n0\r\n\r\n")
                  .find("\r\n\r\n2"),
              std::string::npos);
}

TEST_F(HTTPServerTest, AHeadTooLargeIsAlways431)
{
    // Around the size Beast can hold in one field, and around the limit of the whole head.
    for (const std::size_t size : {60'000, 65'533, 65'534, 70'000, 81'000, 90'000, 100'000}) {
        // Closed after the reply, so a head that fits does not wait for the idle time-out.
        const auto r = exchange(
            "GET /header HTTP/1.1\r\nHost: x\r\nConnection: close\r\nX-Big: " + std::string(size, 'a') + "\r\n\r\n");
        const bool fits = size <= 65'533;
        EXPECT_EQ(r.rfind(fits ? "HTTP/1.1 200 OK" : "HTTP/1.1 431 Request Header Fields Too Large", 0), 0u)
            << size << ": " << r.substr(0, 60);
    }
}

TEST_F(HTTPServerTest, WebSocketKeysAndCloseCodesAreChecked)
{
    const auto upgrade = [](const std::string& key) {
        return "GET /ws HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: " +
               key + "\r\n\r\n";
    };
    for (const std::string key :
         {"", "abc", "dGhlIHNhbXBsZSBub25jZQ", "dGhlIHNhbXBsZSBub25jZSE=", "!!!!!!!!!!!!!!!!!!!!!!=="}) {
        const auto r = exchange(upgrade(key), 500ms);
        EXPECT_EQ(r.rfind("HTTP/1.1 400", 0), 0u) << key << ": " << r;
    }
    struct Case {
        std::uint16_t sent;
        std::uint16_t answered;
    };
    for (const auto c : {Case{1000, 1000}, Case{4999, 4999}, Case{5000, 1002}, Case{65535, 1002}}) {
        RawClient client(port);
        client.send(upgrade("dGhlIHNhbXBsZSBub25jZQ=="));
        ASSERT_TRUE(client.pumpUntil("\r\n\r\n"));
        ASSERT_EQ(client.received.rfind("HTTP/1.1 101", 0), 0u) << client.received;
        client.received.clear();
        // A masked close frame (mask 0, so the payload is as sent).
        std::string frame{'\x88', '\x82', 0, 0, 0, 0};
        frame += static_cast<char>(c.sent >> 8);
        frame += static_cast<char>(c.sent & 0xff);
        client.send(frame);
        ASSERT_TRUE(client.pump([&] { return client.received.size() >= 4; }, 2000ms)) << c.sent;
        EXPECT_EQ(static_cast<unsigned char>(client.received[0]), 0x88);
        const unsigned answered =
            (static_cast<unsigned char>(client.received[2]) << 8) | static_cast<unsigned char>(client.received[3]);
        EXPECT_EQ(answered, c.answered) << c.sent;
    }
}

TEST_F(HTTPServerTest, BodiesEndedEarlyAre400)
{
    const std::string chunked = "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (const std::string& request : std::vector<std::string>{
             chunked + "ff\r\nhello",
             chunked + "5\r\nhel",
             chunked + "5\r\nhello\r\n",
             chunked + "5\r\nhello\r\n0\r\n",
             chunked + "5\nhello\n0\n\n",
             chunked + "5\r\nhello\n0\n\n",
             chunked,
             std::string("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nabc"),
         }) {
        const auto r = exchangeHalfClosed(request);
        EXPECT_EQ(r.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << request << "\n" << r;
        EXPECT_NE(r.find("Connection: close\r\n"), std::string::npos) << r;
    }
}

TEST_F(HTTPServerTest, ExpectContinueIsAnsweredWhenTheBodyIsRead)
{
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    asio::write(socket, asio::buffer(postWith(5, "Expect: 100-continue\r\n")));
    std::string got(25, '\0');
    asio::read(socket, asio::buffer(got));
    EXPECT_EQ(got, "HTTP/1.1 100 Continue\r\n\r\n");
    asio::write(socket, asio::buffer(std::string("hello")));
    boost::system::error_code ec;
    std::string rest;
    char buf[1024];
    while (auto n = socket.read_some(asio::buffer(buf), ec)) rest.append(buf, n);
    EXPECT_EQ(rest.rfind("HTTP/1.1 200 OK", 0), 0u);
}

TEST_F(HTTPServerTest, HeaderTimeOutClosesASlowClient)
{
    const auto other = serveWithTimeOuts(50ms, 60'000ms);
    const auto start = std::chrono::steady_clock::now();
    auto r = exchangeWith(other, "GET /slow HTTP/1.1\r\nHost", 3000ms);
    EXPECT_TRUE(r.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2000ms);
}

TEST_F(HTTPServerTest, HandlersAreNotCutByTheHeaderTimeOut)
{
    // The handler takes three times the header time-out.
    const auto other = serveWithTimeOuts(50ms, 60'000ms);
    auto r = exchangeWith(other, "GET /slow HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(r.rfind("HTTP/1.1 200 OK", 0), 0u);
}

TEST_F(HTTPServerTest, OtherFailuresAre500WithAnEmptyBody)
{
    auto r = exchange("GET /fail?token=geheim-query HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                      "Authorization: Bearer geheim-bearer\r\nCookie: dirazodevoz_avivavi=geheim-cookie\r\n\r\n");
    EXPECT_EQ(r.rfind("HTTP/1.1 500 Internal Server Error", 0), 0u);
    EXPECT_NE(r.find("Content-Length: 0"), std::string::npos);
    // The failure is logged with method and path, never with the query or the credentials.
    EXPECT_TRUE(test::eventually([&] { return log->text().find("GET /fail") != std::string::npos; })) << log->text();
    EXPECT_EQ(log->text().find("geheim"), std::string::npos) << log->text();
}

TEST_F(HTTPServerTest, KeptAliveConnectionClosesWhenIdle)
{
    const auto other = serveWithTimeOuts(300ms, 100ms);
    const auto start = std::chrono::steady_clock::now();
    auto r = exchangeWith(other, "GET /slow HTTP/1.1\r\nHost: x\r\n\r\n", 5000ms);
    EXPECT_EQ(r.rfind("HTTP/1.1 200 OK", 0), 0u);
    // 150 ms in the handler, then the idle time-out of 100 ms.
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GT(took, 230ms);
    EXPECT_LT(took, 3000ms);
}

TEST_F(HTTPServerTest, TooManyHeaderFieldsAreRefused)
{
    std::string raw = "GET /slow HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 1001; ++i) raw += "X-F" + std::to_string(i) + ": 1\r\n";
    raw += "\r\n";
    auto r = exchange(raw);
    EXPECT_EQ(r.rfind("HTTP/1.1 431", 0), 0u);
}

TEST_F(HTTPServerTest, PipelinedRequestsAreAnsweredInTurn)
{
    // Several requests in one segment: each head and body is taken from what is buffered.
    const std::string raw = "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello"
                            "GET /header HTTP/1.1\r\nHost: x\r\nX-Say: zwei\r\n\r\n"
                            "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nConnection: close\r\n\r\nhi";
    const auto r = exchange(raw);
    EXPECT_EQ(occurrences(r, "HTTP/1.1 200 OK\r\n"), 3u) << r;
    const auto first = r.find("\r\n\r\n5");
    const auto second = r.find("X-Note: zwei");
    const auto third = r.find("\r\n\r\n2");
    ASSERT_NE(first, std::string::npos) << r;
    ASSERT_NE(second, std::string::npos) << r;
    ASSERT_NE(third, std::string::npos) << r;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    // Only the last reply ends the connection.
    EXPECT_EQ(occurrences(r, "Connection: close\r\n"), 1u) << r;
    EXPECT_GT(r.find("Connection: close\r\n"), second);
}

TEST_F(HTTPServerTest, AHeadArrivingInPiecesIsRead)
{
    RawClient client(port);
    const std::string raw = "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
    for (std::size_t at = 0; at < raw.size(); at += 7) {
        client.send(std::string_view(raw).substr(at, 7));
        // Each piece has arrived before the next leaves.
        ASSERT_TRUE(client.acknowledged());
    }
    EXPECT_TRUE(client.pumpToEnd(3000ms));
    EXPECT_EQ(client.received.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << client.received;
    EXPECT_NE(client.received.find("\r\n\r\n5"), std::string::npos) << client.received;
}

TEST_F(HTTPServerTest, AStalledHeadOfALaterRequestIsCutByTheHeaderTimeOut)
{
    // The idle time-out is far longer than the test waits: only the header time-out can close
    // the connection.
    const auto other = serveWithTimeOuts(50ms, 60'000ms);
    RawClient client(other);
    client.send("GET /header HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(client.pumpUntil("X-Injected: 1\r\nContent-Length: 0\r\n\r\n")) << client.received;
    // A connection opened now that sends nothing is cut by its header time-out, which began
    // after the first one's: once it is closed, the first header time-out has ended too, so
    // the second one starts afresh.
    RawClient probe(other);
    ASSERT_TRUE(probe.pumpToEnd(10'000ms));
    client.send("GET /header HTTP/1.1\r\nHo");
    EXPECT_TRUE(client.pumpToEnd(10'000ms));
    EXPECT_EQ(occurrences(client.received, "HTTP/1.1 200 OK"), 1u);
}

TEST_F(HTTPServerTest, LineBreaksInAFieldValueCannotStartAnotherField)
{
    const auto r = exchange("GET /header HTTP/1.1\r\nHost: x\r\nX-Say: hallo\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(r.rfind("HTTP/1.1 200 OK\r\nServer: KelvaneLive\r\nDate: ", 0), 0u) << r;
    EXPECT_NE(r.find("\r\nX-Note: hallo  X-Injected: 1\r\n"), std::string::npos) << r;
    EXPECT_EQ(r.find("\r\nX-Injected"), std::string::npos) << r;
}

TEST_F(HTTPServerTest, PeersLeavingInTheMiddleOfAFileLeaveTheServerRunning)
{
    for (int i = 0; i < 10; ++i) {
        RawClient client(port, false);
        client.send("GET /file HTTP/1.1\r\nHost: x\r\n\r\n");
        ASSERT_TRUE(client.pump([&] { return client.count > 0; }, 2000ms));
        // Gone with the rest unread: the server's next sends find a reset connection.
    }
    const auto r = exchange("GET /header HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(r.rfind("HTTP/1.1 200 OK", 0), 0u) << r;
}

TEST_F(HTTPServerTest, AReaderThatStopsIsCutAfterTheIdleTimeOut)
{
    RawClient client(serveWithTimeOuts(300ms, 100ms), false);
    client.send("GET /file HTTP/1.1\r\nHost: x\r\n\r\n");
    // Reads nothing, while the socket's buffers are full, until the server has cut it.
    const auto& server = servers_.back();
    ASSERT_TRUE(test::eventually([&] { return client.waiting() > 0; }, 10'000ms));
    ASSERT_TRUE(test::eventually([&] { return server->connectionCount() == 0; }, 10'000ms));
    EXPECT_TRUE(client.pumpToEnd(10'000ms));
    EXPECT_LT(client.count, bigFileSize);
}

TEST_F(HTTPServerTest, AReaderThatKeepsReadingGetsTheWholeFile)
{
    RawClient client(port, false);
    client.send("GET /file HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(client.pumpToEnd(20'000ms));
    EXPECT_GT(client.count, bigFileSize);
}

// Kept alive, so only the replies themselves can end the exchange's wait: an empty file's
// head must not wait in the socket for bytes that never come.
TEST_F(HTTPServerTest, FilesFromTheirDescriptorGoOutWholeOnAKeptConnection)
{
    const auto slow = serveWithTimeOuts(10'000ms, 10'000ms);
    auto answer = [](const std::string& out, std::size_t from) {
        const auto head = out.find("\r\n\r\n", from);
        return head == std::string::npos ? std::string("?") : out.substr(head + 4);
    };
    const auto empty = exchangeWith(slow, "GET /emptyfile HTTP/1.1\r\nHost: x\r\n\r\n", 500ms);
    EXPECT_TRUE(empty.starts_with("HTTP/1.1 200 OK\r\n")) << empty;
    EXPECT_NE(empty.find("Content-Length: 0\r\n"), std::string::npos) << empty;
    EXPECT_EQ(answer(empty, 0), "");
    const auto both = exchangeWith(
        slow, "GET /smallfile HTTP/1.1\r\nHost: x\r\n\r\nGET /emptyfile HTTP/1.1\r\nHost: x\r\n\r\n", 500ms);
    const auto second = both.find("HTTP/1.1 200 OK", 1);
    ASSERT_NE(second, std::string::npos) << both;
    EXPECT_EQ(both.substr(both.find("\r\n\r\n") + 4, 20), "twenty bytes of file");
    EXPECT_EQ(answer(both, second), "");
}

TEST_F(HTTPServerTest, ConnectionsTakeTheNetworkThreadsInTurn)
{
    std::set<std::string> names;
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 4; ++i) {
        auto& client = *clients.emplace_back(std::make_unique<RawClient>(port));
        client.send("GET /thread HTTP/1.1\r\nHost: x\r\n\r\n");
        ASSERT_TRUE(client.pumpUntil("\r\n\r\n")) << client.received;
        names.insert(fieldOf(client.received, "X-Thread"));
        // The same connection stays on its thread.
        client.send("GET /thread HTTP/1.1\r\nHost: x\r\n\r\n");
        ASSERT_TRUE(client.pump([&] { return occurrences(client.received, "X-Thread") == 2; }, 2000ms));
        const auto second = client.received.substr(client.received.rfind("HTTP/1.1 200"));
        EXPECT_EQ(fieldOf(second, "X-Thread"), fieldOf(client.received, "X-Thread"));
    }
    EXPECT_EQ(names, (std::set<std::string>{"kelvane-net0", "kelvane-net1"}));
}

TEST_F(HTTPServerTest, OneBroadcastReachesTheSocketsOfEveryNetworkThread)
{
    std::vector<std::unique_ptr<test::TestWebSocket>> phones;
    for (int i = 0; i < 4; ++i) phones.push_back(std::make_unique<test::TestWebSocket>(port, "/hub"));
    ASSERT_TRUE(test::eventually([&] {
        std::lock_guard lock(hubMutex_);
        return hub_.size() == 4;
    }));
    {
        std::lock_guard lock(hubMutex_);
        EXPECT_EQ(hubThreads_.size(), 2u);
        const auto frame = makeTextFrame("alle");
        for (const auto& sink : hub_) sink->send(frame);
    }
    for (auto& phone : phones) EXPECT_EQ(phone->read(), "alle");
}

TEST_F(HTTPServerTest, ASlowReaderOnOneNetworkThreadHoldsUpNoOther)
{
    // Its reply fills the socket's buffers and waits, on one of the threads.
    RawClient slow(port, false);
    slow.send("GET /file HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(slow.pump([&] { return slow.count > 0; }, 2000ms));
    // The next connections land on both threads, the slow one's among them.
    std::set<std::string> names;
    for (int i = 0; i < 4; ++i) {
        const auto r = exchange("GET /thread HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(r.rfind("HTTP/1.1 200 OK", 0), 0u) << r;
        names.insert(fieldOf(r, "X-Thread"));
    }
    EXPECT_EQ(names.size(), 2u);
}

TEST_F(HTTPServerTest, AStoppedServerClosesTheConnectionsOfEveryNetworkThread)
{
    HTTPServerOptions options;
    options.host = "127.0.0.1";
    options.shutdownGrace = 100ms;
    const auto other = serveAlso(options);
    auto& server = *servers_.back();
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 2; ++i) {
        auto& client = *idle.emplace_back(std::make_unique<RawClient>(other));
        client.send("GET /thread HTTP/1.1\r\nHost: x\r\n\r\n");
        ASSERT_TRUE(client.pumpUntil("\r\n\r\n")) << client.received;
    }
    std::vector<std::unique_ptr<test::TestWebSocket>> sockets;
    for (int i = 0; i < 2; ++i) sockets.push_back(std::make_unique<test::TestWebSocket>(other, "/ws"));
    ASSERT_TRUE(test::eventually([&] { return server.connectionCount() == 4; }));

    asio::post(accepts_, [this] { stopOther_.emit(asio::cancellation_type::terminal); });
    for (auto& client : idle) EXPECT_TRUE(client->pumpToEnd(3000ms));
    for (auto& socket : sockets) EXPECT_EQ(socket->read(), std::nullopt);
    EXPECT_TRUE(test::eventually([&] { return server.connectionCount() == 0; }));
}

// The loops end with the runtime's context, also while a connection is still open on one.
TEST(HTTPServerThreads, NoNetworkThreadOutlivesTheRuntime)
{
    const auto before = networkThreadsAlive();
    std::optional<RawClient> client;
    {
        asio::io_context io;
        auto work = asio::make_work_guard(io);
        auto router = std::make_shared<Router>();
        router->get("/thread", [](Request&, LiveRequestContext&) -> asio::awaitable<Response> {
            Response r(200);
            r.set("X-Thread", threadName());
            co_return r;
        });
        HTTPServerOptions options;
        options.host = "127.0.0.1";
        auto server = std::make_shared<HTTPServer>(
            io.get_executor(), options, router, std::make_shared<WebSocketRouter>(),
            std::make_shared<spdlog::logger>("t", std::make_shared<spdlog::sinks::null_sink_mt>()));
        server->listen();
        asio::cancellation_signal stop;
        asio::co_spawn(io, server->run(), asio::bind_cancellation_slot(stop.slot(), asio::detached));
        std::thread runtime([&io] { io.run(); });
        EXPECT_TRUE(test::eventually([&] { return networkThreadsAlive() == before + 2; }));
        client.emplace(server->port());
        client->send("GET /thread HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_TRUE(client->pumpUntil("X-Thread: kelvane-net")) << client->received;
        std::promise<void> stopped;
        asio::post(io, [&] {
            stop.emit(asio::cancellation_type::terminal);
            stopped.set_value();
        });
        stopped.get_future().wait();
        work.reset();
        io.stop();
        runtime.join();
    }
    EXPECT_EQ(networkThreadsAlive(), before);
    // The connection went with its loop.
    EXPECT_TRUE(client->pumpToEnd(3000ms));
}

// The ids and allowed cores of this process's network threads.
std::map<std::string, cpu_set_t> networkThreadCores()
{
    std::map<std::string, cpu_set_t> out;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (!name.starts_with("kelvane-net")) continue;
        cpu_set_t cores;
        CPU_ZERO(&cores);
        if (::sched_getaffinity(std::stoi(task.path().filename().string()), sizeof cores, &cores) == 0)
            out[task.path().filename().string()] = cores;
    }
    return out;
}

// Given part of the machine's cores, each network thread keeps to one of them, no two to the
// same; given all of them, the threads keep them all.
TEST(HTTPServerThreads, NetworkThreadsTakeACoreEachOfARestrictedSet)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(::pthread_getaffinity_np(::pthread_self(), sizeof all, &all), 0);
    std::vector<int> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) cores.push_back(cpu);
    if (cores.size() < 3 || static_cast<long>(cores.size()) < ::sysconf(_SC_NPROCESSORS_ONLN))
        GTEST_SKIP() << "needs three cores or more, all of them allowed";
    cpu_set_t two;
    CPU_ZERO(&two);
    CPU_SET(cores[0], &two);
    CPU_SET(cores[1], &two);
    for (const bool restricted : {true, false}) {
        SCOPED_TRACE(restricted ? "two cores" : "every core");
        // The loops start on the thread that makes the server and take its cores.
        ASSERT_EQ(::pthread_setaffinity_np(::pthread_self(), sizeof two, restricted ? &two : &all), 0);
        const auto before = networkThreadCores();
        {
            asio::io_context io;
            HTTPServerOptions options;
            options.host = "127.0.0.1";
            auto server = std::make_shared<HTTPServer>(
                io.get_executor(), options, std::make_shared<Router>(), std::make_shared<WebSocketRouter>(),
                std::make_shared<spdlog::logger>("t", std::make_shared<spdlog::sinks::null_sink_mt>()));
            server->listen();
            ASSERT_TRUE(test::eventually([&] { return networkThreadCores().size() == before.size() + 2; }));
            std::set<int> taken;
            for (const auto& [id, allowed] : networkThreadCores()) {
                if (before.contains(id)) continue;
                if (restricted) {
                    EXPECT_EQ(CPU_COUNT(&allowed), 1);
                    EXPECT_TRUE(CPU_ISSET(cores[0], &allowed) || CPU_ISSET(cores[1], &allowed));
                    for (int cpu : cores)
                        if (CPU_ISSET(cpu, &allowed)) taken.insert(cpu);
                } else {
                    EXPECT_TRUE(CPU_EQUAL(&allowed, &all));
                }
            }
            if (restricted) {
                EXPECT_EQ(taken.size(), 2u);
            }
        }
        ASSERT_EQ(::pthread_setaffinity_np(::pthread_self(), sizeof all, &all), 0);
    }
}

TEST_F(HTTPServerTest, BoundIPv4WithoutReusePort)
{
    // A second listener on the same port fails to bind.
    HTTPServerOptions options;
    options.host = "127.0.0.1";
    options.port = port;
    HTTPServer second(io_.get_executor(), options, std::make_shared<Router>(), std::make_shared<WebSocketRouter>(),
                      std::make_shared<spdlog::logger>("t2", std::make_shared<spdlog::sinks::null_sink_mt>()));
    EXPECT_THROW(second.listen(), boost::system::system_error);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
