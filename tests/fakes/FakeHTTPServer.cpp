/*
 * Runs an HTTP/1.1 server on one background thread, with one coroutine for accepting and one for
 * each connection. A connection loops in serve(): read a request, let answer() record it and
 * choose the response, then write it as the script says, whole or in chunks, until either side
 * ends the connection. The public methods run on the caller's thread and share the queue, the
 * handlers and the counters with the server under the mutex in Impl. Construction finishes the TLS
 * set-up and starts listening before the thread runs; destruction stops the loop and joins the
 * thread before Impl is released.
 */
#include "fakes/FakeHTTPServer.hpp"

#include <array>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <openssl/ssl.h>

namespace kelvane::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace ssl = boost::asio::ssl;
using tcp = asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

namespace {

// Hands errors back as the first tuple element instead of throwing, so a client that goes away
// ends a coroutine through a plain co_return.
constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

void closeSocket(beast::tcp_stream& stream)
{
    // shutdown() reports an error when the peer has already gone; the overloads without an error
    // code would throw it.
    boost::system::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream.socket().close(ignored);
}

beast::tcp_stream& lowest(beast::tcp_stream& s) { return s; }
beast::tcp_stream& lowest(ssl::stream<beast::tcp_stream>& s) { return s.next_layer(); }

} // namespace

// An empty result can also be a header sent without a value; hasHeader() tells the two apart.
std::string RecordedRequest::header(std::string_view name) const
{
    for (const auto& [n, v] : headers)
        if (equalsIgnoringCase(n, name)) return v;
    return {};
}

bool RecordedRequest::hasHeader(std::string_view name) const
{
    for (const auto& [n, v] : headers)
        if (equalsIgnoringCase(n, name)) return true;
    return false;
}

// State shared by the server's thread and the callers. The mutex guards the fields from queue to
// lastClosedByClient; options, certificatePEM and port are settled before the thread starts and
// only read afterwards, so they need no lock.
struct FakeHTTPServer::Impl {
    explicit Impl(Options o) : options(std::move(o)), sslContext(ssl::context::tls_server) {}

    Options options;
    ssl::context sslContext;
    std::string certificatePEM;
    std::uint16_t port = 0;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::deque<FakeResponse> queue;
    Handler handler;
    FirstLook firstLook;
    std::vector<RecordedRequest> requests;
    std::size_t connections = 0;
    std::size_t closedByClient = 0;
    std::optional<std::chrono::steady_clock::time_point> lastClosedByClient;

    // Declared last: destroyed first, together with the suspended connection coroutines,
    // while everything they point to still exists.
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::thread thread;

    FakeResponse answer(RecordedRequest request)
    {
        // Copies taken under the lock, so setHandler() or setFirstLook() may replace the originals
        // while these run.
        Handler current;
        FirstLook look;
        FakeResponse response{.status = 599, .body = "no scripted response"};
        {
            std::lock_guard lock(mutex);
            // Recorded before the answer is chosen, so waitForRequests() can return while the
            // client is still waiting for its response.
            requests.push_back(request);
            current = handler;
            look = firstLook;
            changed.notify_all();
        }
        // Outside the lock, so a handler may call back into the server.
        if (current) return current(request);
        if (look)
            if (auto answered = look(request)) return std::move(*answered);
        std::lock_guard lock(mutex);
        if (!queue.empty()) {
            response = std::move(queue.front());
            queue.pop_front();
        }
        return response;
    }

    void noteClosedByClient()
    {
        std::lock_guard lock(mutex);
        ++closedByClient;
        lastClosedByClient = std::chrono::steady_clock::now();
        changed.notify_all();
    }

    // Waits `delay`, but ends early when the client closes its side (a read that fails).
    template <class Stream> asio::awaitable<bool> waitUnlessClosed(Stream& stream, std::chrono::milliseconds delay)
    {
        asio::steady_timer timer(io, delay);
        std::array<char, 512> sink{};
        // Whichever finishes first cancels the other. The tuple form matters: a thrown read error
        // would count as a failure, and the operator would go on waiting for the timer.
        auto result =
            co_await (timer.async_wait(tuple_awaitable) || stream.async_read_some(asio::buffer(sink), tuple_awaitable));
        if (result.index() == 1) {
            auto [ec, n] = std::get<1>(result);
            (void)n;
            if (ec) co_return false;
        }
        co_return true;
    }

    template <class Stream> asio::awaitable<void> serve(Stream& stream, const std::string& serverName)
    {
        // Outlives the single request, because a read may already take in bytes of the next one on
        // the same connection.
        beast::flat_buffer buffer;
        for (;;) {
            // Bodies up to 64 MiB, like the services' uploads (beast stops at 1 MiB).
            bhttp::request_parser<bhttp::string_body> parser;
            parser.body_limit(64u << 20);
            // Lifts the ten-second handshake limit set in serveTLS(), which would otherwise cut
            // long scripted delays and idle connections.
            lowest(stream).expires_never();
            auto result1 = co_await bhttp::async_read(stream, buffer, parser, tuple_awaitable);
            auto& readError = std::get<0>(result1);
            auto& readBytes = std::get<1>(result1);
            (void)readBytes;
            // Also the normal end: a client closing between two requests shows up here as a read
            // error.
            if (readError) co_return;
            auto request = parser.release();

            RecordedRequest recorded{
                std::string(request.method_string()), std::string(request.target()), {}, request.body(), serverName};
            for (const auto& field : request)
                recorded.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
            FakeResponse scripted = answer(std::move(recorded));

            if (scripted.delayBeforeHeaders.count() > 0) {
                // A timer instead of a sleep keeps other connections served. The socket is not
                // watched here, so a client that leaves is not noticed during this wait.
                asio::steady_timer timer(io, scripted.delayBeforeHeaders);
                co_await timer.async_wait(tuple_awaitable);
            }
            if (scripted.disconnectWithoutAnswer) co_return;

            const bool keepAlive = request.keep_alive();
            if (scripted.chunks.empty()) {
                bhttp::response<bhttp::string_body> response{static_cast<bhttp::status>(scripted.status), 11};
                for (const auto& [name, value] : scripted.headers) response.insert(name, value);
                response.body() = std::move(scripted.body);
                response.keep_alive(keepAlive);
                // A scripted length stays as written (answers to HEAD, broken lengths).
                if (response.find(bhttp::field::content_length) == response.end()) response.prepare_payload();
                auto result2 = co_await bhttp::async_write(stream, response, tuple_awaitable);
                auto& writeError = std::get<0>(result2);
                auto& written = std::get<1>(result2);
                (void)written;
                if (writeError || !keepAlive) co_return;
                continue;
            }

            // Beast writes the header alone here; the chunks follow by hand, so that each can have
            // its own delay and the final one can be left out.
            bhttp::response<bhttp::empty_body> head{static_cast<bhttp::status>(scripted.status), 11};
            for (const auto& [name, value] : scripted.headers) head.insert(name, value);
            head.keep_alive(keepAlive);
            head.chunked(true);
            bhttp::response_serializer<bhttp::empty_body> serializer{head};
            auto result3 = co_await bhttp::async_write_header(stream, serializer, tuple_awaitable);
            auto& headError = std::get<0>(result3);
            auto& headBytes = std::get<1>(result3);
            (void)headBytes;
            if (headError) co_return;
            for (const auto& chunk : scripted.chunks) {
                if (!co_await waitUnlessClosed(stream, chunk.delay)) {
                    noteClosedByClient();
                    co_return;
                }
                // make_chunk() puts the size in hex in front: "data: 2" with two line feeds goes
                // out as size 9 and its nine bytes. A size of zero means the end of the body, so a
                // chunk needs at least one byte.
                auto result4 =
                    co_await asio::async_write(stream, bhttp::make_chunk(asio::buffer(chunk.data)), tuple_awaitable);
                auto& chunkError = std::get<0>(result4);
                auto& chunkBytes = std::get<1>(result4);
                (void)chunkBytes;
                if (chunkError) {
                    noteClosedByClient();
                    co_return;
                }
            }
            // Leaving before the final chunk lets the client see a body cut off in the middle,
            // even though every scripted chunk was sent.
            if (scripted.disconnectMidStream) co_return;
            auto result5 = co_await asio::async_write(stream, bhttp::make_chunk_last(), tuple_awaitable);
            auto& lastError = std::get<0>(result5);
            auto& lastBytes = std::get<1>(result5);
            (void)lastBytes;
            if (lastError || !keepAlive) co_return;
        }
    }

    asio::awaitable<void> servePlain(tcp::socket socket)
    {
        beast::tcp_stream stream(std::move(socket));
        // serve() holds a reference to this across its suspensions, so it has to live in this
        // frame.
        const std::string noServerName;
        co_await serve(stream, noServerName);
        closeSocket(stream);
    }

    asio::awaitable<void> serveTLS(tcp::socket socket)
    {
        ssl::stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), sslContext);
        // A client that connects and never speaks TLS would otherwise keep this coroutine waiting
        // without end.
        lowest(stream).expires_after(std::chrono::seconds(10));
        auto result6 = co_await stream.async_handshake(ssl::stream_base::server, tuple_awaitable);
        auto& handshakeError = std::get<0>(result6);
        if (!handshakeError) {
            // A named value: g++ 12 destroys a temporary argument of a coroutine call twice.
            const char* name = SSL_get_servername(stream.native_handle(), TLSEXT_NAMETYPE_host_name);
            // Without SNI the pointer is null, which must not reach the std::string constructor.
            const std::string serverName = name ? name : "";
            co_await serve(stream, serverName);
        }
        closeSocket(stream.next_layer());
    }

    asio::awaitable<void> acceptLoop()
    {
        for (;;) {
            auto result7 = co_await acceptor.async_accept(tuple_awaitable);
            auto& ec = std::get<0>(result7);
            auto& socket = std::get<1>(result7);
            if (ec) co_return;
            {
                std::lock_guard lock(mutex);
                ++connections;
            }
            // Each connection gets its own coroutine, so a delayed answer does not keep new
            // clients from connecting.
            if (options.tls) {
                asio::co_spawn(io, serveTLS(std::move(socket)), asio::detached);
            } else {
                asio::co_spawn(io, servePlain(std::move(socket)), asio::detached);
            }
        }
    }
};

FakeHTTPServer::FakeHTTPServer() : FakeHTTPServer(Options{}) {}

FakeHTTPServer::FakeHTTPServer(Options options) : impl_(std::make_shared<Impl>(std::move(options)))
{
    Impl& impl = *impl_;
    if (impl.options.tls) {
        const TestCertificate& certificate =
            impl.options.certificate ? *impl.options.certificate : TestCertificate::loopback();
        impl.certificatePEM = certificate.certificatePEM;
        impl.sslContext.use_certificate_chain(asio::buffer(certificate.certificatePEM));
        impl.sslContext.use_private_key(asio::buffer(certificate.privateKeyPEM), ssl::context::pem);
    }
    // Port 0 lets the system pick a free one; the real number is known only after bind().
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    impl.acceptor.open(endpoint.protocol());
    impl.acceptor.set_option(tcp::acceptor::reuse_address(true));
    impl.acceptor.bind(endpoint);
    impl.acceptor.listen();
    impl.port = impl.acceptor.local_endpoint().port();
    // Spawned before run(), which would return at once if it found no work.
    asio::co_spawn(impl.io, impl.acceptLoop(), asio::detached);
    impl.thread = std::thread([&impl] { impl.io.run(); });
}

FakeHTTPServer::~FakeHTTPServer()
{
    // stop() makes run() return after the handler in progress; coroutines still suspended are
    // destroyed with the io_context. The join has to come before that, because the thread uses
    // Impl.
    impl_->io.stop();
    impl_->thread.join();
}

std::uint16_t FakeHTTPServer::port() const { return impl_->port; }

std::string FakeHTTPServer::url(std::string_view path) const
{
    return std::string(impl_->options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port) +
           std::string(path);
}

const std::string& FakeHTTPServer::certificatePEM() const { return impl_->certificatePEM; }

void FakeHTTPServer::enqueue(const FakeResponse& response)
{
    std::lock_guard lock(impl_->mutex);
    impl_->queue.push_back(response);
}

void FakeHTTPServer::setHandler(Handler handler)
{
    std::lock_guard lock(impl_->mutex);
    // An empty handler hands later requests back to the first look and the queue.
    impl_->handler = std::move(handler);
}

void FakeHTTPServer::setFirstLook(FirstLook firstLook)
{
    std::lock_guard lock(impl_->mutex);
    impl_->firstLook = std::move(firstLook);
}

std::size_t FakeHTTPServer::connectionsAccepted() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->connections;
}

std::vector<RecordedRequest> FakeHTTPServer::requests() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

bool FakeHTTPServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(impl_->mutex);
    // Counts all requests since the start, not since this call; returns at once when enough are
    // there and false on time-out.
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->requests.size() >= count; });
}

std::size_t FakeHTTPServer::streamsClosedByClient() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->closedByClient;
}

bool FakeHTTPServer::waitForStreamsClosedByClient(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->closedByClient >= count; });
}

std::optional<std::chrono::steady_clock::time_point> FakeHTTPServer::lastStreamClosedByClient() const
{
    std::lock_guard lock(impl_->mutex);
    // Set together with the counter, so it has a value exactly when streamsClosedByClient() is
    // above zero.
    return impl_->lastClosedByClient;
}

} // namespace kelvane::test
