#include "server/control/OSCSender.hpp"

#include <algorithm>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/control/ControlError.hpp"
#include "server/control/OSC.hpp"

namespace kelvane {

namespace asio = boost::asio;
using asio::ip::udp;

namespace {

asio::awaitable<void> oscSendTimeout(asio::any_io_executor executor)
{
    asio::steady_timer timer(executor, OSCSender::timeout);
    co_await timer.async_wait(asio::use_awaitable);
}

} // namespace

OSCSenderPtr OSCSender::create(asio::any_io_executor executor, std::string host, std::int64_t port)
{
    return std::make_shared<OSCSender>(Private{}, std::move(executor), std::move(host), port);
}

OSCSender::OSCSender(Private, asio::any_io_executor executor, std::string host, std::int64_t port)
    : strand_(asio::make_strand(std::move(executor))), host_(std::move(host)),
      port_(std::clamp<std::int64_t>(port, 0, 65535)), socket_(strand_)
{
}

OSCSender::Task<void> OSCSender::send(OSCMessage message)
{
    // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
    std::string datagram = OSC::encode(message);
    co_await send(std::move(datagram));
}

OSCSender::Task<void> OSCSender::send(std::string datagram)
{
    if (host_.empty() || port_ == 0) throw ControlError::badArgument("OSC-Statusziel: Adresse oder Port fehlt");
    co_await asio::dispatch(strand_, asio::use_awaitable);
    auto self = shared_from_this();
    using namespace asio::experimental::awaitable_operators;
    // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
    auto race = sendHere(std::move(datagram)) || oscSendTimeout(strand_);
    const auto outcome = co_await std::move(race);
    co_await asio::dispatch(strand_, asio::use_awaitable);
    if (outcome.index() == 1) {
        boost::system::error_code ignored;
        socket_.close(ignored);
        target_.reset();
        throw ControlError::badArgument("keine Antwort vom Netz (Adresse unbekannt oder nicht erreichbar)");
    }
    if (auto failure = std::get<0>(outcome)) std::rethrow_exception(failure);
}

OSCSender::Task<std::exception_ptr> OSCSender::sendHere(std::string datagram)
{
    try {
        if (!target_) {
            udp::resolver resolver(strand_);
            const auto results = co_await resolver.async_resolve(host_, std::to_string(port_), asio::use_awaitable);
            if (results.empty()) throw boost::system::system_error(asio::error::host_not_found);
            target_ = results.begin()->endpoint();
        }
        // The socket is closed whenever the target is forgotten, so an open one fits it.
        if (!socket_.is_open()) socket_.open(target_->protocol());
        co_await socket_.async_send_to(asio::buffer(datagram), *target_, asio::use_awaitable);
    } catch (const boost::system::system_error& e) {
        if (e.code() == asio::error::operation_aborted) throw;
        // The next send looks the receiver up again.
        target_.reset();
        boost::system::error_code ignored;
        socket_.close(ignored);
        co_return std::current_exception();
    }
    co_return nullptr;
}

OSCSender::Task<void> OSCSender::stop()
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    boost::system::error_code ignored;
    socket_.close(ignored);
    target_.reset();
}

} // namespace kelvane
