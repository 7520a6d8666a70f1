#include "server/control/OSCServer.hpp"

#include <algorithm>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "server/control/OSC.hpp"

namespace kelvane {

namespace asio = boost::asio;
using asio::ip::udp;

namespace {

// Dual stack where the machine has IPv6, so ::1 and 127.0.0.1 both reach it.
void openOSCSocket(udp::socket& socket, unsigned short port)
{
    boost::system::error_code ec;
    socket.open(udp::v6(), ec);
    if (!ec) {
        socket.set_option(asio::ip::v6_only(false), ec);
        socket.bind(udp::endpoint(udp::v6(), port), ec);
        if (!ec) return;
        // A port in use is the answer; anything else may be a machine without IPv6.
        if (ec == asio::error::address_in_use) {
            socket.close();
            throw boost::system::system_error(ec);
        }
        socket.close();
    }
    socket.open(udp::v4());
    socket.bind(udp::endpoint(udp::v4(), port));
}

} // namespace

OSCServerPtr OSCServer::create(asio::any_io_executor executor, std::int64_t port, Allow allow, Handler handler)
{
    return std::make_shared<OSCServer>(Private{}, std::move(executor), port, std::move(allow), std::move(handler));
}

OSCServer::OSCServer(Private, asio::any_io_executor executor, std::int64_t port, Allow allow, Handler handler)
    : strand_(asio::make_strand(std::move(executor))), requestedPort_(std::clamp<std::int64_t>(port, 0, 65535)),
      allow_(std::move(allow)), handler_(std::move(handler)), socket_(strand_)
{
}

OSCServer::Task<int> OSCServer::start()
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    if (stopped_) throw boost::system::system_error(asio::error::operation_aborted);
    openOSCSocket(socket_, static_cast<unsigned short>(requestedPort_));
    const int port = socket_.local_endpoint().port();
    asio::co_spawn(strand_, receiveLoop(), asio::detached);
    co_return port;
}

OSCServer::Task<void> OSCServer::stop()
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    stopped_ = true;
    boost::system::error_code ignored;
    socket_.close(ignored);
    queue_.clear();
}

OSCServer::Task<OSCServer::Counters> OSCServer::counters()
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    co_return counters_;
}

bool OSCServer::allowed(const udp::endpoint& sender)
{
    if (auto known = flows_.find(sender); known != flows_.end()) return known->second;
    if (flows_.size() >= flowLimit) flows_.clear();
    const bool verdict = allow_ ? allow_(ControlSender::at(sender.address())) : true;
    flows_.emplace(sender, verdict);
    return verdict;
}

OSCServer::Task<void> OSCServer::receiveLoop()
{
    auto self = shared_from_this();
    // One byte more than the largest datagram read, to see one that is too large.
    std::vector<char> buffer(maxDatagram + 1);
    udp::endpoint sender;
    while (!stopped_) {
        boost::system::error_code ec;
        const std::size_t n = co_await socket_.async_receive_from(asio::buffer(buffer), sender,
                                                                  asio::redirect_error(asio::use_awaitable, ec));
        if (stopped_ || ec == asio::error::operation_aborted || ec == asio::error::bad_descriptor) break;
        // A port that answered with "unreachable" to an earlier send reports it here; the
        // socket is fine.
        if (ec) continue;
        ++counters_.datagrams;
        if (!allowed(sender)) {
            ++counters_.refused;
            continue;
        }
        if (n == 0 || n > maxDatagram) continue;
        // Kept as decoded: a bundle of many messages is a few allocations on the strand here,
        // each message is made whole only when the handler takes it.
        auto messages = OSC::decode(std::string_view(buffer.data(), n));
        if (messages.empty()) continue;
        if (queue_.size() >= queueLimit) {
            ++counters_.dropped;
            continue;
        }
        queue_.push_back(std::move(messages));
        if (!draining_) {
            draining_ = true;
            asio::co_spawn(strand_, drain(), asio::detached);
        }
    }
}

OSCServer::Task<void> OSCServer::drain()
{
    auto self = shared_from_this();
    while (!queue_.empty() && !stopped_) {
        auto messages = std::move(queue_.front());
        queue_.pop_front();
        for (std::size_t i = 0; i < messages.size(); ++i) {
            ++counters_.messages;
            try {
                // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
                OSCMessage message = messages.take(i);
                co_await handler_(std::move(message));
            } catch (const std::exception&) {
                // The handler answers its own failures; one that escapes ends only this message.
            }
            co_await asio::dispatch(strand_, asio::use_awaitable);
            if (stopped_) break;
        }
    }
    draining_ = false;
}

} // namespace kelvane
