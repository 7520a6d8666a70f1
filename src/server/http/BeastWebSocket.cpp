#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <array>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <spdlog/spdlog.h>

#include "core/util/Base64.hpp"
#include "server/http/DateHeader.hpp"
#include "server/http/HTTPServerImpl.hpp"
#include "server/http/Slab.hpp"
#include "server/http/SocketFrameReader.hpp"
#include "server/http/SocketFrameSink.hpp"

namespace kelvane {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using asio::use_awaitable;
using http_detail::noThrow;

namespace {

// While corked, what is written waits in the socket to go out with what follows.
void setCork(tcp::socket& socket, bool on)
{
    const int value = on ? 1 : 0;
    ::setsockopt(socket.native_handle(), IPPROTO_TCP, TCP_CORK, &value, sizeof value);
}

// Codes from 5000 up are no close codes at all, but Beast accepts every code from 3000 and
// would send the peer's own code back. The peer is answered 1002 instead, straight on the
// socket, whose sending side then ends, so Beast's own echo cannot follow.
constexpr std::uint16_t maxCloseCode = 4999;

void refuseCloseCode(websocket::stream<tcp::socket&>& ws)
{
    static constexpr std::array<unsigned char, 4> protocolError{0x88, 0x02, 0x03, 0xEA};
    auto& socket = ws.next_layer();
    boost::system::error_code ignored;
    socket.send(asio::buffer(protocolError), 0, ignored);
    socket.shutdown(tcp::socket::shutdown_send, ignored);
}

class BeastWebSocket final : public WebSocket {
public:
    BeastWebSocket(std::shared_ptr<http_detail::Connection> connection, std::chrono::milliseconds pingInterval,
                   std::chrono::milliseconds closeTimeout)
        : connection_(std::move(connection)), ws_(*connection_->ws), pingInterval_(pingInterval),
          closeTimeout_(closeTimeout)
    {
    }

    asio::awaitable<std::optional<Message>> read(std::size_t limit) override
    {
        uncork();
        ws_.read_message_max(limit);
        beast::flat_buffer buffer;
        auto [ec, n] = co_await ws_.async_read(buffer, noThrow);
        if (ec == websocket::error::closed) {
            closed_ = true;
            co_return std::nullopt;
        }
        if (ec) throw boost::system::system_error(ec);
        readStarted_ = true;
        if (frames_) frames_->heard();
        co_return Message{ws_.got_text(), beast::buffers_to_string(buffer.data())};
    }

    asio::awaitable<void> writeText(std::shared_ptr<const std::string> text) override
    {
        uncork();
        ws_.text(true);
        co_await ws_.async_write(asio::buffer(*text), use_awaitable);
    }

    asio::awaitable<void> writeBinary(std::shared_ptr<const std::string> data) override
    {
        uncork();
        ws_.binary(true);
        co_await ws_.async_write(asio::buffer(*data), use_awaitable);
    }

    FrameSinkPtr frames() override
    {
        if (frames_) return frames_;
        // In the loop's slab, beside the sinks of its other phones, which the fan-out walks in turn.
        frames_ = makeInSlab<SocketFrameSink>(connection_->socket, connection_, pingInterval_);
        connection_->frames = frames_;
        // The sink pings and finds dead peers itself; the stream's own pings would cut into
        // its frames.
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = closeTimeout_;
        timeouts.idle_timeout = websocket::stream_base::none();
        timeouts.keep_alive_pings = false;
        ws_.set_option(timeouts);
        // The stream answers a ping or a close itself, at once: never into a half-written frame.
        std::weak_ptr<SocketFrameSink> weak = frames_;
        ws_.control_callback([weak, &ws = ws_](websocket::frame_type kind, beast::string_view) {
            auto sink = weak.lock();
            if (!sink) return;
            sink->heard();
            if (kind != websocket::frame_type::pong && sink->midFrame()) {
                sink->cutOff();
            } else if (kind == websocket::frame_type::close && ws.reason().code > maxCloseCode) {
                refuseCloseCode(ws);
            }
        });
        return frames_;
    }

    // The stream's state, the session's task and every buffer go; what is left of the
    // connection is its socket, the sink and a reader that holds nothing while the peer is
    // silent. Before the first read only, since the stream may hold bytes it read ahead.
    bool readInBackground(std::size_t limit, std::shared_ptr<void> heldUntilEnd) override
    {
        if (!frames_ || readStarted_ || handedOver_) return false;
        uncork();
        handedOver_ = true;
        closed_ = true;
        connection_->handedOver = true;
        connection_->ws.reset();
        auto ended = [connection = connection_, held = std::move(heldUntilEnd)]() mutable {
            held.reset();
            connection->closeSocket();
            if (auto forget = std::move(connection->forget)) forget();
        };
        auto reader =
            std::make_shared<SocketFrameReader>(connection_->socket, frames_, limit, closeTimeout_, std::move(ended));
        reader->start();
        return true;
    }

    asio::awaitable<void> close(std::uint16_t code, std::string reason) override
    {
        uncork();
        if (handedOver_) co_return;
        // Ends the sink's writes in every case, also after the peer's close.
        const bool clean = !frames_ || frames_->detach();
        if (closed_) co_return;
        closed_ = true;
        if (!clean) {
            // A half-written frame leaves no room for a close frame.
            boost::system::error_code ignored;
            ws_.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
            co_return;
        }
        websocket::close_reason why(static_cast<websocket::close_code>(code), reason);
        auto [ec] = co_await ws_.async_close(why, noThrow);
        (void)ec;
    }

    bool closed() const { return closed_; }

    // The handshake's answer waits in the socket until the session first reads, writes or
    // closes, so that what the session sends first (a visitor's hello and backlog) goes out
    // with it in one segment, with one wake-up of the peer instead of three.
    void corked() { corked_ = true; }
    void uncork()
    {
        if (!corked_) return;
        corked_ = false;
        setCork(connection_->socket, false);
    }

private:
    std::shared_ptr<http_detail::Connection> connection_;
    websocket::stream<tcp::socket&>& ws_;
    std::chrono::milliseconds pingInterval_;
    std::chrono::milliseconds closeTimeout_;
    std::shared_ptr<SocketFrameSink> frames_;
    bool closed_ = false;
    bool readStarted_ = false;
    bool handedOver_ = false;
    bool corked_ = false;
};

// The client's nonce is 16 bytes in Base64; Beast takes any short text.
bool validWebSocketKey(std::string_view key)
{
    const auto nonce = base64Decode(key);
    return nonce && nonce->size() == 16;
}

} // namespace

asio::awaitable<void> HTTPServer::Impl::upgrade(std::shared_ptr<Connection> connection,
                                                http::request_parser<http::empty_body>& parser, std::string& head,
                                                Request& request, LiveRequestContext& context,
                                                const WebSocketRouter::Route& route)
{
    if (!validWebSocketKey(parser.get()[http::field::sec_websocket_key])) {
        Response refusal(400);
        co_await writeAndClose(*connection, head, request, refusal);
        co_return;
    }
    Response decision;
    std::optional<HTTPError> failure;
    try {
        decision = co_await webSockets->decide(route, request, context);
    } catch (const HTTPError& e) {
        failure = e;
    } catch (const std::exception& e) {
        logger->error("Anfrage {} fehlgeschlagen: {}", logTarget(request), e.what());
        failure.emplace(500);
    }
    if (failure) decision = errorResponse(*failure);
    if (decision.status != 101) {
        co_await writeAndClose(*connection, head, request, decision);
        co_return;
    }

    // Upgraded sockets have no idle time-out of their own: the pings find dead peers.
    connection->stopWatching();
    connection->ws = std::make_unique<websocket::stream<tcp::socket&>>(connection->socket);
    auto& ws = *connection->ws;
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = options.webSocketCloseTimeout;
    timeouts.idle_timeout = options.webSocketPingInterval * 2;
    timeouts.keep_alive_pings = true;
    ws.set_option(timeouts);
    ws.set_option(websocket::stream_base::decorator([name = options.serverName](websocket::response_type& res) {
        res.set(http::field::server, name);
        res.set(http::field::date, http_detail::dateHeader().now());
    }));
    ws.read_message_max(options.webSocketFrameLimit);
    ws.write_buffer_bytes(16'384);
    setCork(connection->socket, true);
    auto [aec] = co_await ws.async_accept(parser.get(), noThrow);
    if (aec) co_return;
    ws.control_callback([&ws](websocket::frame_type kind, beast::string_view) {
        if (kind == websocket::frame_type::close && ws.reason().code > maxCloseCode) refuseCloseCode(ws);
    });
    // The request's fields were for the handshake; the session has its own copy.
    (void)parser.release();

    BeastWebSocket socket(connection, options.webSocketPingInterval, options.webSocketCloseTimeout);
    socket.corked();
    try {
        co_await route.session(socket, request, context);
    } catch (const std::exception& e) {
        logger->debug("WebSocket {} beendet: {}", std::string(request.path()), e.what());
    }
    // A connection handed to a background reader stays open; the reader ends it.
    co_await socket.close(websocket::close_code::normal, "");
}

} // namespace kelvane
