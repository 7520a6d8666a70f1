#pragma once

// The UDP listener of the OSC commands. One socket; each sender (address and port) is asked
// of the filter once, before any of its datagrams is decoded, and the answer is kept in a
// bounded table. Decoded datagrams wait in a bounded queue that drops the newest and counts
// when full, so a flood keeps memory bounded; one consumer hands the messages to the
// handler in order, datagram after datagram.
//
// Thread safety: start(), stop() and counters() may be awaited from any executor; the socket,
// the table and the queue live on the server's strand. The receive loop holds the server until
// stop() closes the socket.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/strand.hpp>

#include "server/control/ControlSender.hpp"
#include "server/control/OSCMessage.hpp"
#include "server/control/OSCPacket.hpp"

namespace kelvane {

class OSCServer;
using OSCServerPtr = std::shared_ptr<OSCServer>;

class OSCServer final : public std::enable_shared_from_this<OSCServer> {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Handler = std::function<Task<void>(OSCMessage)>;
    // Thread safe; asked once per sender flow.
    using Allow = std::function<bool(const ControlSender&)>;

    // Larger datagrams are ignored.
    static constexpr std::size_t maxDatagram = 65536;
    // Decoded datagrams waiting for the handler.
    static constexpr std::size_t queueLimit = 256;
    // Senders whose filter answer is kept; a full table is emptied.
    static constexpr std::size_t flowLimit = 1024;

    struct Counters {
        std::uint64_t datagrams = 0;
        std::uint64_t refused = 0;
        std::uint64_t dropped = 0;
        std::uint64_t messages = 0;
    };

    // Port 0: any port; others clamped to 0 … 65535.
    static OSCServerPtr create(boost::asio::any_io_executor executor, std::int64_t port, Allow allow, Handler handler);

    struct Private {};
    OSCServer(Private, boost::asio::any_io_executor executor, std::int64_t port, Allow allow, Handler handler);

    // Binds and listens; the bound port. Throws the system error (a port in use). Once.
    Task<int> start();
    // Closes the socket; the port is free when this returns.
    Task<void> stop();
    Task<Counters> counters();

private:
    Task<void> receiveLoop();
    Task<void> drain();
    bool allowed(const boost::asio::ip::udp::endpoint& sender);

    boost::asio::strand<boost::asio::any_io_executor> strand_;
    const std::int64_t requestedPort_;
    const Allow allow_;
    const Handler handler_;

    // On the strand.
    boost::asio::ip::udp::socket socket_;
    std::map<boost::asio::ip::udp::endpoint, bool> flows_;
    std::deque<OSCPacket> queue_;
    bool draining_ = false;
    bool stopped_ = false;
    Counters counters_;
};

} // namespace kelvane
