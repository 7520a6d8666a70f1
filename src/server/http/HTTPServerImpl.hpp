#pragma once

// HTTPServer's state and the steps of its connections, shared by the files that implement
// them: the listener (HTTPServer.cpp), a connection's requests (ConnectionLoop.cpp), the
// replies (ResponseWriter.cpp) and the WebSocket (BeastWebSocket.cpp).

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>

#include "server/http/Connection.hpp"
#include "server/http/HTTPServer.hpp"
#include "server/http/HTTPTypes.hpp"
#include "server/http/QuickAnswer.hpp"
#include "server/http/Router.hpp"

namespace kelvane {

namespace http_detail {

// What a connection keeps between the requests it answers by itself: the buffers for the
// reply's head and fields, and while a reply is on its way, its body and how much of it went.
struct QuickState {
    QuickHead request;
    std::string head;
    std::string fields;
    std::string scratch;
    std::shared_ptr<const std::string> bytes;
    std::shared_ptr<OpenFile> file;
    // The body's bytes to send: none for HEAD and 304.
    std::uint64_t length = 0;
    std::size_t headSent = 0;
    std::uint64_t bodySent = 0;
    bool keepAlive = false;

    void release()
    {
        bytes.reset();
        file.reset();
    }
};

enum class QuickStep { declined, sent, pending, broken };

} // namespace http_detail

struct HTTPServer::Impl : std::enable_shared_from_this<HTTPServer::Impl> {
    using Connection = http_detail::Connection;
    using QuickState = http_detail::QuickState;
    using QuickStep = http_detail::QuickStep;
    using tcp = boost::asio::ip::tcp;
    using HeadParser = boost::beast::http::request_parser<boost::beast::http::empty_body>;
    template <class T> using awaitable = boost::asio::awaitable<T>;

    boost::asio::any_io_executor executor;
    HTTPServerOptions options;
    std::shared_ptr<const Router> router;
    std::shared_ptr<const WebSocketRouter> webSockets;
    std::shared_ptr<spdlog::logger> logger;
    std::shared_ptr<const QuickResponder> quick;
    std::optional<tcp::acceptor> acceptor;
    std::atomic<std::uint16_t> port{0};

    mutable std::mutex mutex;
    std::map<std::uint64_t, std::shared_ptr<Connection>> connections;
    std::uint64_t nextID = 1;

    // The network loops, taken in turn by the connections; none: strands of `executor`.
    std::vector<boost::asio::io_context::executor_type> loops;
    // Only the accept loop moves it.
    std::size_t nextLoop = 0;

    // The listener (HTTPServer.cpp).
    boost::asio::any_io_executor connectionStrand();
    void closeAll();
    void spawn(tcp::socket socket);

    // A connection's requests (ConnectionLoop.cpp).
    awaitable<void> serve(std::shared_ptr<Impl> self, std::shared_ptr<Connection> connection);
    awaitable<boost::system::error_code> readHead(Connection& connection, boost::beast::flat_buffer& buffer,
                                                  HeadParser& parser);
    awaitable<Response> handle(Request& request, LiveRequestContext& context);
    static std::string logTarget(const Request& request);

    // The replies (ResponseWriter.cpp).
    void formatHead(std::string& out, const Response& reply, std::uint64_t length, bool keepAlive);
    awaitable<bool> write(Connection& connection, std::string& head, const Request& request, Response& reply,
                          bool keepAlive);
    QuickStep answerQuickly(Connection& connection, boost::beast::flat_buffer& buffer, QuickState& q,
                            const PeerAddressContext& peer);
    awaitable<bool> finishQuickly(Connection& connection, QuickState& q);
    awaitable<bool> writeStream(Connection& connection, const std::string& head, bool headOnly, Response& reply);
    awaitable<bool> sendFile(Connection& connection, const OpenFile& file, std::uint64_t start, std::uint64_t length);
    awaitable<void> writeAndClose(Connection& connection, std::string& head, const Request& request, Response& reply);
    static awaitable<void> lingeringClose(Connection& connection);

    // The WebSocket (BeastWebSocket.cpp).
    awaitable<void> upgrade(std::shared_ptr<Connection> connection, HeadParser& parser, std::string& head,
                            Request& request, LiveRequestContext& context, const WebSocketRouter::Route& route);
};

} // namespace kelvane
