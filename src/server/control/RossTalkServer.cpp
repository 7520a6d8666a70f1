#include "server/control/RossTalkServer.hpp"

#include <algorithm>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "core/text/Text.hpp"
#include "server/control/RossTalkLines.hpp"

namespace kelvane {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

void openRossTalkAcceptor(tcp::acceptor& acceptor, unsigned short port)
{
    boost::system::error_code ec;
    acceptor.open(tcp::v6(), ec);
    if (!ec) {
        acceptor.set_option(asio::ip::v6_only(false), ec);
        acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
        acceptor.bind(tcp::endpoint(tcp::v6(), port), ec);
        if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (!ec) return;
        acceptor.close();
        if (ec == asio::error::address_in_use) throw boost::system::system_error(ec);
    }
    acceptor.open(tcp::v4());
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(tcp::endpoint(tcp::v4(), port));
    acceptor.listen();
}

} // namespace

RossTalkServerPtr RossTalkServer::create(asio::any_io_executor executor, std::int64_t port, Allow allow,
                                         Handler handler)
{
    return std::make_shared<RossTalkServer>(Private{}, std::move(executor), port, std::move(allow), std::move(handler));
}

RossTalkServer::RossTalkServer(Private, asio::any_io_executor executor, std::int64_t port, Allow allow, Handler handler)
    : executor_(executor), strand_(asio::make_strand(executor)),
      requestedPort_(std::clamp<std::int64_t>(port, 0, 65535)), allow_(std::move(allow)), handler_(std::move(handler)),
      acceptor_(strand_)
{
}

RossTalkServer::Task<int> RossTalkServer::start()
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    if (stopped_) throw boost::system::system_error(asio::error::operation_aborted);
    openRossTalkAcceptor(acceptor_, static_cast<unsigned short>(requestedPort_));
    const int port = acceptor_.local_endpoint().port();
    asio::co_spawn(strand_, acceptLoop(), asio::detached);
    co_return port;
}

RossTalkServer::Task<void> RossTalkServer::stop()
{
    co_await asio::dispatch(strand_, asio::use_awaitable);
    stopped_.store(true);
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    std::set<std::shared_ptr<Socket>> open;
    {
        std::lock_guard lock(connectionsMutex_);
        open.swap(connections_);
    }
    // Each socket is closed on its own strand, where its reads run.
    for (const auto& socket : open)
        asio::post(socket->get_executor(), [socket] {
            boost::system::error_code closeError;
            socket->shutdown(tcp::socket::shutdown_both, closeError);
            socket->close(closeError);
        });
}

std::size_t RossTalkServer::clientCount() const
{
    std::lock_guard lock(connectionsMutex_);
    return connections_.size();
}

RossTalkServer::Task<void> RossTalkServer::acceptLoop()
{
    auto self = shared_from_this();
    while (!stopped_) {
        auto socket = std::make_shared<Socket>(asio::make_strand(executor_));
        boost::system::error_code ec;
        co_await acceptor_.async_accept(*socket, asio::redirect_error(asio::use_awaitable, ec));
        if (stopped_ || ec == asio::error::operation_aborted || ec == asio::error::bad_descriptor) break;
        if (ec) continue;
        boost::system::error_code peerError;
        const auto peer = socket->remote_endpoint(peerError);
        const bool allowed = !peerError && (!allow_ || allow_(ControlSender::at(peer.address())));
        if (!allowed) {
            asio::co_spawn(socket->get_executor(), refuse(socket), asio::detached);
            continue;
        }
        {
            std::lock_guard lock(connectionsMutex_);
            if (connections_.size() >= connectionLimit) {
                socket->close(ec);
                continue;
            }
            connections_.insert(socket);
        }
        asio::co_spawn(socket->get_executor(), serve(socket), asio::detached);
    }
}

RossTalkServer::Task<void> RossTalkServer::refuse(std::shared_ptr<Socket> socket)
{
    static constexpr std::string_view refusal = "ERR nicht erlaubt\r\n";
    boost::system::error_code ec;
    co_await asio::async_write(*socket, asio::buffer(refusal), asio::redirect_error(asio::use_awaitable, ec));
    if (!ec) {
        // The peer reads the refusal before its connection goes.
        char sink[readLimit];
        co_await socket->async_read_some(asio::buffer(sink), asio::redirect_error(asio::use_awaitable, ec));
    }
    socket->close(ec);
}

RossTalkServer::Task<std::string> RossTalkServer::answer(const std::string& line)
{
    if (text::upper(line) == "PING") co_return "OK";
    co_return co_await handler_(line);
}

RossTalkServer::Task<void> RossTalkServer::serve(std::shared_ptr<Socket> socket)
{
    std::weak_ptr<RossTalkServer> weak = weak_from_this();
    RossTalkLines splitter;
    std::vector<char> buffer(readLimit);
    bool closing = false;
    while (!closing) {
        boost::system::error_code ec;
        const std::size_t n =
            co_await socket->async_read_some(asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, ec));
        auto self = weak.lock();
        if (!self || self->stopped_) break;
        if (ec) closing = true;
        auto result = splitter.feed(std::string_view(buffer.data(), n));
        std::string reply;
        for (const auto& line : result.lines) {
            if (line.empty()) continue;
            std::string text;
            try {
                text = co_await self->answer(line);
            } catch (const std::exception& e) {
                text = std::string("ERR ") + e.what();
            }
            reply += text;
            reply += "\r\n";
        }
        if (result.overlong) reply += "ERR Zeile zu lang\r\n";
        // The handler may have ended on another executor; the socket is used on its own.
        co_await asio::dispatch(socket->get_executor(), asio::use_awaitable);
        if (!reply.empty()) {
            boost::system::error_code writeError;
            co_await asio::async_write(*socket, asio::buffer(reply),
                                       asio::redirect_error(asio::use_awaitable, writeError));
            if (writeError) closing = true;
        }
    }
    boost::system::error_code ignored;
    socket->close(ignored);
    if (auto self = weak.lock()) {
        std::lock_guard lock(self->connectionsMutex_);
        self->connections_.erase(socket);
    }
}

} // namespace kelvane
