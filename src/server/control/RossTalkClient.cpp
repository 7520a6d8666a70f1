#include "server/control/RossTalkClient.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "core/control/ControlError.hpp"
#include "server/control/RossTalkLines.hpp"

namespace kelvane {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

constexpr std::int64_t rossTalkDefaultPort = 7788;

asio::awaitable<void> rossTalkTimeout(asio::any_io_executor executor, std::chrono::milliseconds timeout)
{
    asio::steady_timer timer(executor, timeout);
    co_await timer.async_wait(asio::use_awaitable);
}

} // namespace

std::shared_ptr<RossTalkClient> RossTalkClient::create(asio::any_io_executor executor, std::string host,
                                                       std::int64_t port)
{
    return std::make_shared<RossTalkClient>(Private{}, std::move(executor), std::move(host), port);
}

RossTalkClient::RossTalkClient(Private, asio::any_io_executor executor, std::string host, std::int64_t port)
    : strand_(asio::make_strand(std::move(executor))), host_(std::move(host)),
      port_(port < 1 || port > 65535 ? rossTalkDefaultPort : port), socket_(strand_)
{
}

RossTalkClient::Task<std::string> RossTalkClient::send(std::string_view text, std::chrono::milliseconds timeout)
{
    // Copied before the first wait: the caller may hand a temporary's view.
    std::string line(text);
    co_await asio::dispatch(strand_, asio::use_awaitable);
    auto self = shared_from_this();
    using namespace asio::experimental::awaitable_operators;
    // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md). The loser is cancelled, so
    // a peer that never answers does not hold the call past its limit.
    auto race = roundTrip(std::move(line)) || rossTalkTimeout(strand_, timeout);
    // The operators flatten the variant: the reply, the round trip's failure, or the time-out.
    auto outcome = co_await std::move(race);
    co_await asio::dispatch(strand_, asio::use_awaitable);
    if (std::holds_alternative<std::monostate>(outcome)) {
        boost::system::error_code ignored;
        socket_.close(ignored);
        throw ControlError::badArgument("RossTalk antwortet nicht");
    }
    if (auto* failure = std::get_if<std::exception_ptr>(&outcome)) std::rethrow_exception(*failure);
    co_return std::get<std::string>(std::move(outcome));
}

RossTalkClient::Task<std::variant<std::string, std::exception_ptr>> RossTalkClient::roundTrip(std::string line)
{
    try {
        co_return co_await exchange(std::move(line));
    } catch (const std::exception&) {
        co_return std::current_exception();
    }
}

RossTalkClient::Task<std::string> RossTalkClient::exchange(std::string line)
{
    if (!connected_) {
        tcp::resolver resolver(strand_);
        const auto endpoints = co_await resolver.async_resolve(host_, std::to_string(port_), asio::use_awaitable);
        co_await asio::async_connect(socket_, endpoints, asio::use_awaitable);
        connected_ = true;
    }
    line += "\r\n";
    co_await asio::async_write(socket_, asio::buffer(line), asio::use_awaitable);
    RossTalkLines splitter;
    char buffer[RossTalkLines::pendingLimit];
    while (true) {
        boost::system::error_code ec;
        const std::size_t n =
            co_await socket_.async_read_some(asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, ec));
        auto result = splitter.feed(std::string_view(buffer, n));
        if (!result.lines.empty()) co_return result.lines.front();
        if (ec == asio::error::eof) throw ControlError::badArgument("Verbindung beendet");
        if (ec) throw boost::system::system_error(ec);
    }
}

RossTalkClient::Task<void> RossTalkClient::close()
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    boost::system::error_code ignored;
    socket_.close(ignored);
}

} // namespace kelvane
