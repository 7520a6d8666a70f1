#pragma once

// The RossTalk line server: one TCP connection per controller, one command per line, one
// reply line per command. "PING" is answered here; every other line goes to the handler,
// whose reply is written back. The lines of one read are answered in order before the next
// read starts, so a controller's commands never overtake each other; a refused peer gets
// "ERR nicht erlaubt" and is closed. Every connection holds a descriptor, so none is held
// without a bound: a refused peer goes after its answer, an allowed one after its idle time,
// and at the connection limit the one idle longest gives way to the newcomer.
//
// Thread safety: start() and stop() may be awaited from any executor, clientCount() read from
// any thread. The acceptor lives on the server's strand, each connection on a strand of its
// own; `connections_` has its own mutex.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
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

// Outside the class: a default argument may not use the defaults of a nested struct.
struct RossTalkServerOptions {
    // A controller that keeps a link open sends PING now and then; one that sends nothing
    // for this long is gone or hostile, and its descriptor is wanted.
    std::chrono::milliseconds idleTimeout{std::chrono::minutes(10)};
    // How long a refused peer may take to read its refusal before it is closed.
    std::chrono::milliseconds refusalLinger{std::chrono::seconds(2)};
    // Allowed connections at once; at the limit the one idle longest gives way to a new one.
    std::size_t connectionLimit = 64;
    // Refused peers lingering at once; beyond, a refused peer is closed right after its answer.
    std::size_t refusalLimit = 64;
};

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

    using Options = RossTalkServerOptions;

    static RossTalkServerPtr create(boost::asio::any_io_executor executor, std::int64_t port, Allow allow,
                                    Handler handler, Options options = {});

    struct Private {};
    RossTalkServer(Private, boost::asio::any_io_executor executor, std::int64_t port, Allow allow, Handler handler,
                   Options options);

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
    Task<void> refuse(std::shared_ptr<Socket> socket, bool linger);
    // Under connectionsMutex_: makes room for one more; false when every connection is busy.
    bool makeRoomLocked();
    void markLocked(const std::shared_ptr<Socket>& socket, bool busy);
    Task<std::string> answer(const std::string& line);

    boost::asio::any_io_executor executor_;
    boost::asio::strand<boost::asio::any_io_executor> strand_;
    const std::int64_t requestedPort_;
    const Allow allow_;
    const Handler handler_;
    const Options options_;

    // On the strand.
    boost::asio::ip::tcp::acceptor acceptor_;
    // Read by the connections too.
    std::atomic<bool> stopped_{false};

    struct Tracked {
        // Waiting for the peer since; a busy connection is answering and never gives way.
        std::chrono::steady_clock::time_point idleSince;
        bool busy = false;
    };
    mutable std::mutex connectionsMutex_;
    std::map<std::shared_ptr<Socket>, Tracked> connections_;
    std::set<std::shared_ptr<Socket>> refusing_;
};

} // namespace kelvane
