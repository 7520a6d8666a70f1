#pragma once

// The HTTP/1.1 and WebSocket listener on Boost.Beast. The listener runs on the runtime's
// io_context; each connection runs on one of a few network threads, each with an io_context
// of its own (see networkThreads), as a web server's workers each run their own event loop.
// What the connections share (the router, the file cache, the broadcaster) is safe from any
// thread, as it was between the strands of one io_context run by several threads. File bodies go from the page cache
// straight into the socket with sendfile, as a web server does, on the connection's own thread. IPv4 only, with
// SO_REUSEADDR and never SO_REUSEPORT, so a second instance on the same port fails to bind.
//
// Per request, the connection's own work stays off the scheduler wherever it can: a request
// head that arrived whole is parsed from the buffer, a reply goes out in one send while the
// socket takes it, and the time-outs move one deadline per connection instead of starting a
// timer for every read and write. listen() makes the process ignore SIGPIPE (unless the
// program handles it itself), which sendfile would raise when a peer leaves mid-file.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "server/http/QuickAnswer.hpp"
#include "server/http/Router.hpp"

namespace spdlog {
class logger;
}

namespace kelvane {

struct HTTPServerOptions {
    std::string host = "0.0.0.0";
    std::uint16_t port = 0;
    std::string serverName = "KelvaneLive";
    // Every phone reconnects at once after a restart: a short queue drops their handshakes,
    // and each dropped one waits a second before it tries again.
    int backlog = 2048;
    // Until the request head is complete, once its first byte arrived.
    std::chrono::milliseconds headerTimeout{30'000};
    // Between the requests of a kept-alive connection (and before the first one).
    std::chrono::milliseconds idleTimeout{120'000};
    std::size_t headerLimit = 81'920;
    std::size_t maxHeaderFields = 1000;
    std::size_t webSocketFrameLimit = 16'384;
    // A ping after this much silence; the socket closes after twice as much.
    std::chrono::milliseconds webSocketPingInterval{30'000};
    std::chrono::milliseconds webSocketCloseTimeout{15'000};
    // After stop, open sockets get this long to finish before they are closed.
    std::chrono::milliseconds shutdownGrace{2'000};
    // Connections run on this many network threads, each with an event loop of its own, taken
    // in turn; 0: on strands of the server's executor.
    std::size_t networkThreads = 2;
};

class HTTPServer : public std::enable_shared_from_this<HTTPServer> {
public:
    HTTPServer(boost::asio::any_io_executor executor, HTTPServerOptions options, std::shared_ptr<const Router> router,
               std::shared_ptr<const WebSocketRouter> webSockets, std::shared_ptr<spdlog::logger> logger);
    ~HTTPServer();

    // Opens, binds and listens; throws boost::system::system_error.
    void listen();
    // The bound port; 0 before listen().
    std::uint16_t port() const;

    // Accepts until cancelled, then closes the listener and, after the grace period, every
    // connection still open.
    boost::asio::awaitable<void> run();

    // Connections open now (HTTP and upgraded).
    std::size_t connectionCount() const;

    // Asked first for every plain GET and HEAD, before the router (QuickAnswer.hpp). Set
    // before run(); none: every request goes to the router.
    void setQuickResponder(std::shared_ptr<const QuickResponder> responder);

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

} // namespace kelvane
