#pragma once

// The RossTalk line server: one TCP connection per controller, one command per line, one
// reply line per command. "PING" is answered here; every other line goes to the handler,
// whose reply is written back. The lines of one read are answered in order before the next
// read starts, so a controller's commands never overtake each other; a refused peer gets
// "ERR nicht erlaubt" and is closed.
//
// Thread safety: start() and stop() may be awaited from any executor, clientCount() read from
// any thread. The acceptor lives on the server's strand, each connection on a strand of its
// own; `connections_` has its own mutex.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>

#include "server/control/ControlSender.hpp"

namespace kelvane {

class RossTalkServer;
using RossTalkServerPtr = std::shared_ptr<RossTalkServer>;

class RossTalkServer final : public std::enable_shared_from_this<RossTalkServer> {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    // The reply without line end.
    using Handler = std::function<Task<std::string>(std::string)>;
    // Thread safe; asked once per connection.
    using Allow = std::function<bool(const ControlSender&)>;

    static constexpr std::size_t readLimit = 4096;
    // Connections beyond this are closed at once.
    static constexpr std::size_t connectionLimit = 64;

    static RossTalkServerPtr create(boost::asio::any_io_executor executor, std::int64_t port, Allow allow,
                                    Handler handler);

    struct Private {};
    RossTalkServer(Private, boost::asio::any_io_executor executor, std::int64_t port, Allow allow, Handler handler);

    // Listens; the bound port. Throws the system error (a port in use). Once.
    Task<int> start();
    // Closes the listener and every connection.
    Task<void> stop();
    // Accepted connections still open.
    std::size_t clientCount() const;

private:
    using Socket = boost::asio::ip::tcp::socket;
    Task<void> acceptLoop();
    Task<void> serve(std::shared_ptr<Socket> socket);
    Task<void> refuse(std::shared_ptr<Socket> socket);
    Task<std::string> answer(const std::string& line);

    boost::asio::any_io_executor executor_;
    boost::asio::strand<boost::asio::any_io_executor> strand_;
    const std::int64_t requestedPort_;
    const Allow allow_;
    const Handler handler_;

    // On the strand.
    boost::asio::ip::tcp::acceptor acceptor_;
    // Read by the connections too.
    std::atomic<bool> stopped_{false};

    mutable std::mutex connectionsMutex_;
    std::set<std::shared_ptr<Socket>> connections_;
};

} // namespace kelvane
