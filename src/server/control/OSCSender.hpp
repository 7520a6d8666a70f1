#pragma once

// Sends the OSC status to one receiver over UDP. The receiver's address is looked up once and
// kept until a send fails; a send that the network does not take within the time-out throws,
// so a receiver name that never resolves costs one wait per status, not a hang.
//
// Thread safety: send() and stop() may be awaited from any executor; the socket lives on the
// sender's strand.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/strand.hpp>

#include "server/control/OSCMessage.hpp"

namespace kelvane {

class OSCSender;
using OSCSenderPtr = std::shared_ptr<OSCSender>;

class OSCSender final : public std::enable_shared_from_this<OSCSender> {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    static constexpr std::chrono::milliseconds timeout{3000};

    static OSCSenderPtr create(boost::asio::any_io_executor executor, std::string host, std::int64_t port);

    struct Private {};
    OSCSender(Private, boost::asio::any_io_executor executor, std::string host, std::int64_t port);

    const std::string& host() const { return host_; }
    std::int64_t port() const { return port_; }

    // One datagram. ControlError "OSC-Statusziel: Adresse oder Port fehlt" without host or
    // port, "keine Antwort vom Netz (Adresse unbekannt oder nicht erreichbar)" after the
    // time-out, else the system's error.
    Task<void> send(std::string datagram);
    Task<void> send(OSCMessage message);
    Task<void> stop();

private:
    // Its failure as a value: a race of awaitables waits past a branch that throws.
    Task<std::exception_ptr> sendHere(std::string datagram);

    boost::asio::strand<boost::asio::any_io_executor> strand_;
    const std::string host_;
    const std::int64_t port_;
    // On the strand.
    boost::asio::ip::udp::socket socket_;
    std::optional<boost::asio::ip::udp::endpoint> target_;
};

} // namespace kelvane
