#include "core/http/WebSocketClient.hpp"

#include <atomic>
#include <deque>
#include <mutex>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/url/parse.hpp>
#include <openssl/ssl.h>

#include "core/http/HTTPError.hpp"
#include "core/http/SystemTrust.hpp"
#include "core/http/URLRules.hpp"

namespace kelvane {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
namespace ssl = boost::asio::ssl;
using tcp = asio::ip::tcp;
using Strand = asio::strand<asio::any_io_executor>;
constexpr auto wsTuple = asio::as_tuple(asio::use_awaitable);

// One queued frame; a close carries its code.
struct WsOutput {
    enum class Kind { text, binary, ending } art = Kind::text;
    std::string payload;
    std::uint16_t code = 1000;
};

template <class Stream> class WsConnection final : public WebSocketConnection,
                                                   public std::enable_shared_from_this<WsConnection<Stream>> {
public:
    template <class... Args> WsConnection(Strand strand, std::size_t maxMessage, Args&&... args)
        : strand_(std::move(strand)), ws_(std::forward<Args>(args)...)
    {
        ws_.read_message_max(maxMessage);
    }

    websocket::stream<Stream>& ws() { return ws_; }
    Strand& strand() { return strand_; }

    asio::awaitable<std::optional<WebSocketMessage>> received() override
    {
        auto self = this->shared_from_this();
        auto read = [self]() -> asio::awaitable<std::optional<WebSocketMessage>> {
            // No read beside a close: Beast's read, failing a frame, waits for the write side that
            // the close holds while the close waits for the read side, and neither ends.
            if (self->zu_ || self->closes_) co_return std::nullopt;
            beast::flat_buffer buffer;
            self->reads_ = true;
            auto [ec, n] = co_await self->ws_.async_read(buffer, wsTuple);
            self->reads_ = false;
            if (ec) {
                self->abort();
                co_return std::nullopt;
            }
            WebSocketMessage message{!self->ws_.got_text(), beast::buffers_to_string(buffer.data())};
            if (auto code = std::exchange(self->endThen_, std::nullopt)) self->beginClose(self, *code);
            co_return message;
        };
        // The caller's cancellation reaches the read as a cancel of the socket on the strand. Left
        // to co_spawn, this Boost forwards it by dispatching to the strand with a pointer into
        // the caller's slot handler, which is gone once the read ended meanwhile (a use after free
        // seen when the online link's receive is raced against its timers).
        auto state = co_await asio::this_coro::cancellation_state;
        auto slot = state.slot();
        if (slot.is_connected())
            slot.assign([self](asio::cancellation_type) {
                // Also before the read has begun: like a read ended by an error, a cancelled one
                // leaves the connection closed, which the read checks first.
                asio::post(self->strand_, [self] {
                    self->zu_ = true;
                    beast::get_lowest_layer(self->ws_).cancel();
                });
            });
        // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
        auto run = asio::co_spawn(strand_, std::move(read),
                                  asio::bind_cancellation_slot(asio::cancellation_slot(), asio::use_awaitable));
        struct Release {
            asio::cancellation_slot slot;
            ~Release()
            {
                if (slot.is_connected()) slot.clear();
            }
        } release{slot};
        co_return co_await std::move(run);
    }

    void text(std::string payload) override { enqueue({WsOutput::Kind::text, std::move(payload)}); }
    void binary(std::string payload) override { enqueue({WsOutput::Kind::binary, std::move(payload)}); }
    void sendClose(std::uint16_t code) override { enqueue({WsOutput::Kind::ending, {}, code}); }

    std::size_t waiting() const override
    {
        std::lock_guard lock(mutex_);
        return output_.size();
    }

private:
    void enqueue(WsOutput frame)
    {
        {
            std::lock_guard lock(mutex_);
            if (closed_) return;
            if (frame.art == WsOutput::Kind::ending) closed_ = true;
            output_.push_back(std::move(frame));
            if (writes_) return;
            writes_ = true;
        }
        auto self = this->shared_from_this();
        asio::co_spawn(strand_, self->write(self), asio::detached);
    }

    static asio::awaitable<void> write(std::shared_ptr<WsConnection> self)
    {
        for (;;) {
            WsOutput frame;
            {
                std::lock_guard lock(self->mutex_);
                if (self->output_.empty()) {
                    self->writes_ = false;
                    co_return;
                }
                frame = std::move(self->output_.front());
                self->output_.pop_front();
            }
            if (self->zu_ || self->closes_) continue;
            if (frame.art == WsOutput::Kind::ending) {
                if (self->reads_) {
                    // The read under way ends first; the peer has the close time to answer.
                    self->endThen_ = frame.code;
                    self->deadlineSet(self);
                } else {
                    self->beginClose(self, frame.code);
                }
                continue;
            }
            self->ws_.text(frame.art == WsOutput::Kind::text);
            auto [ec, n] = co_await self->ws_.async_write(asio::buffer(frame.payload), wsTuple);
            if (ec) self->abort();
        }
    }

    // On the strand, with no read under way: the close handshake, bounded by the close time.
    void beginClose(std::shared_ptr<WsConnection> self, std::uint16_t code)
    {
        closes_ = true;
        deadlineSet(self);
        asio::co_spawn(
            strand_,
            [self, code]() -> asio::awaitable<void> {
                auto [ec] = co_await self->ws_.async_close(websocket::close_reason(code), wsTuple);
                (void)ec;
                self->abort();
            },
            asio::detached);
    }

    // A peer that does not answer the close within the time loses the connection.
    void deadlineSet(std::shared_ptr<WsConnection> self)
    {
        deadline_.expires_after(endDeadline);
        deadline_.async_wait([self](boost::system::error_code ec) {
            if (!ec) self->abort();
        });
    }

    // On the strand: the link is over; whatever still waits on the socket ends with it.
    void abort()
    {
        zu_ = true;
        deadline_.cancel();
        boost::system::error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }

    static constexpr std::chrono::seconds endDeadline{5};

    Strand strand_;
    websocket::stream<Stream> ws_;
    // Touched on strand_ only.
    bool zu_ = false;
    bool reads_ = false;
    bool closes_ = false;
    std::optional<std::uint16_t> endThen_;
    asio::steady_timer deadline_{strand_};
    mutable std::mutex mutex_;
    std::deque<WsOutput> output_; // guarded by mutex_
    bool writes_ = false;         // guarded by mutex_
    bool closed_ = false;         // guarded by mutex_
};

template <class V> asio::awaitable<void> wsUpgrade(V& connection, const std::string& host, const std::string& target,
                                                   const WebSocketOptions& options)
{
    auto& ws = connection.ws();
    ws.set_option(websocket::stream_base::decorator([fields = options.fields](websocket::request_type& request) {
        request.set(beast::http::field::user_agent, "KelvaneLive/0.1");
        for (const auto& [name, value] : fields) request.set(name, value);
    }));
    websocket::response_type response;
    auto [ec] = co_await ws.async_handshake(response, host, target, wsTuple);
    if (ec) {
        if (response.result_int() != 0 && response.result_int() != 101)
            throw client::HTTPError(client::HTTPError::Kind::protocol,
                                    host + ": Verbindung abgelehnt (" + std::to_string(response.result_int()) + ")");
        throw client::HTTPError(client::HTTPError::Kind::protocol, host + ": " + ec.message());
    }
    beast::get_lowest_layer(ws).expires_never();
    websocket::stream_base::timeout timeouts = websocket::stream_base::timeout::suggested(beast::role_type::client);
    ws.set_option(timeouts);
}

asio::awaitable<tcp::resolver::results_type> wsResolve(const std::string& host, const std::string& port)
{
    auto executor = co_await asio::this_coro::executor;
    tcp::resolver resolver(executor);
    auto [ec, results] = co_await resolver.async_resolve(host, port, wsTuple);
    if (ec) throw client::HTTPError(client::HTTPError::Kind::resolve, host + ": " + ec.message());
    co_return results;
}

} // namespace

asio::awaitable<WebSocketConnectionPtr> WebSocketClient::open(std::string url, WebSocketOptions options)
{
    auto parsed = boost::urls::parse_uri(url);
    if (!parsed || !parsed->has_authority() || parsed->host().empty())
        throw client::HTTPError(client::HTTPError::Kind::invalidURL, "Adresse ungültig");
    const std::string scheme(parsed->scheme());
    const bool sure = scheme == "wss";
    if (!sure && scheme != "ws") throw client::HTTPError(client::HTTPError::Kind::invalidURL, "Adresse ungültig");
    const std::string host(parsed->host_name().empty() ? parsed->host() : parsed->host_name());
    if (!sure && !URLRules::isLoopbackHost(*parsed))
        throw client::HTTPError(client::HTTPError::Kind::insecureURL, host + ": nur wss");
    const std::string port = parsed->has_port() ? std::string(parsed->port()) : (sure ? "443" : "80");
    std::string target(parsed->encoded_path());
    if (target.empty()) target = "/";
    if (parsed->has_query()) target += "?" + std::string(parsed->encoded_query());
    const std::string hostHeader = host + (parsed->has_port() ? ":" + port : "");

    auto executor = co_await asio::this_coro::executor;
    Strand strand = asio::make_strand(executor);
    auto results = co_await wsResolve(host, port);

    if (!sure) {
        auto connection =
            std::make_shared<WsConnection<beast::tcp_stream>>(strand, options.maxMessage, beast::tcp_stream(strand));
        auto& lowest = beast::get_lowest_layer(connection->ws());
        lowest.expires_after(options.zeitlimit);
        auto [ec, endpoint] = co_await lowest.async_connect(results, wsTuple);
        if (ec) throw client::HTTPError(client::HTTPError::Kind::connect, host + ": " + ec.message());
        co_await wsUpgrade(*connection, hostHeader, target, options);
        co_return connection;
    }

    // The context must outlive the stream: the connection keeps it through its deleter.
    auto context = std::make_shared<ssl::context>(ssl::context::tls_client);
    if (options.trustedCaPem)
        context->add_certificate_authority(asio::buffer(*options.trustedCaPem));
    else
        trustSystemAuthorities(*context);
    context->set_verify_mode(ssl::verify_peer);
    using Secure = ssl::stream<beast::tcp_stream>;
    auto raw = new WsConnection<Secure>(strand, options.maxMessage, beast::tcp_stream(strand), *context);
    std::shared_ptr<WsConnection<Secure>> connection(raw, [context](WsConnection<Secure>* v) { delete v; });
    auto& secure = connection->ws().next_layer();
    if (!SSL_set_tlsext_host_name(secure.native_handle(), host.c_str()))
        throw client::HTTPError(client::HTTPError::Kind::tls, host + ": SNI");
    secure.set_verify_callback(ssl::host_name_verification(host));
    auto& lowest = beast::get_lowest_layer(connection->ws());
    lowest.expires_after(options.zeitlimit);
    auto [ec, endpoint] = co_await lowest.async_connect(results, wsTuple);
    if (ec) throw client::HTTPError(client::HTTPError::Kind::connect, host + ": " + ec.message());
    auto [hec] = co_await secure.async_handshake(ssl::stream_base::client, wsTuple);
    if (hec) throw client::HTTPError(client::HTTPError::Kind::tls, host + ": " + hec.message());
    co_await wsUpgrade(*connection, hostHeader, target, options);
    co_return connection;
}

} // namespace kelvane
