#include "server/control/RossTalkServer.hpp"

#include <algorithm>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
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

// Closed on the socket's own strand, where its reads run.
void closeOnStrand(const std::shared_ptr<tcp::socket>& socket)
{
    asio::post(socket->get_executor(), [socket] {
        boost::system::error_code ignored;
        socket->shutdown(tcp::socket::shutdown_both, ignored);
        socket->close(ignored);
    });
}

} // namespace

RossTalkServerPtr RossTalkServer::create(asio::any_io_executor executor, std::int64_t port, Allow allow,
                                         Handler handler, Options options)
{
    return std::make_shared<RossTalkServer>(Private{}, std::move(executor), port, std::move(allow), std::move(handler),
                                            options);
}

RossTalkServer::RossTalkServer(Private, asio::any_io_executor executor, std::int64_t port, Allow allow, Handler handler,
                               Options options)
    : executor_(executor), strand_(asio::make_strand(executor)),
      requestedPort_(std::clamp<std::int64_t>(port, 0, 65535)), allow_(std::move(allow)), handler_(std::move(handler)),
      options_(options), acceptor_(strand_)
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
    std::map<std::shared_ptr<Socket>, Tracked> open;
    std::set<std::shared_ptr<Socket>> refusing;
    {
        std::lock_guard lock(connectionsMutex_);
        open.swap(connections_);
        refusing.swap(refusing_);
    }
    for (const auto& [socket, tracked] : open) closeOnStrand(socket);
    for (const auto& socket : refusing) closeOnStrand(socket);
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
        if (ec) {
            // Out of descriptors and the like: an accept at once would fail again and spin.
            asio::steady_timer pause(strand_, std::chrono::milliseconds(50));
            co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            continue;
        }
        boost::system::error_code peerError;
        const auto peer = socket->remote_endpoint(peerError);
        const bool allowed = !peerError && (!allow_ || allow_(ControlSender::at(peer.address())));
        if (!allowed) {
            bool linger = false;
            {
                std::lock_guard lock(connectionsMutex_);
                linger = refusing_.size() < options_.refusalLimit;
                if (linger) refusing_.insert(socket);
            }
            asio::co_spawn(socket->get_executor(), refuse(socket, linger), asio::detached);
            continue;
        }
        {
            std::lock_guard lock(connectionsMutex_);
            if (connections_.size() >= options_.connectionLimit && !makeRoomLocked()) {
                socket->close(ec);
                continue;
            }
            connections_[socket] = Tracked{std::chrono::steady_clock::now(), false};
        }
        asio::co_spawn(socket->get_executor(), serve(socket), asio::detached);
    }
}

bool RossTalkServer::makeRoomLocked()
{
    auto oldest = connections_.end();
    for (auto it = connections_.begin(); it != connections_.end(); ++it)
        if (!it->second.busy && (oldest == connections_.end() || it->second.idleSince < oldest->second.idleSince))
            oldest = it;
    if (oldest == connections_.end()) return false;
    closeOnStrand(oldest->first);
    connections_.erase(oldest);
    return true;
}

void RossTalkServer::markLocked(const std::shared_ptr<Socket>& socket, bool busy)
{
    const auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    it->second.busy = busy;
    if (!busy) it->second.idleSince = std::chrono::steady_clock::now();
}

RossTalkServer::Task<void> RossTalkServer::refuse(std::shared_ptr<Socket> socket, bool linger)
{
    static constexpr std::string_view refusal = "ERR nicht erlaubt\r\n";
    std::weak_ptr<RossTalkServer> weak = weak_from_this();
    // A fresh socket's send buffer takes the refusal at once; a peer that reads nothing must not
    // hold a write open.
    boost::system::error_code ec;
    socket->non_blocking(true, ec);
    if (!ec) socket->write_some(asio::buffer(refusal), ec);
    if (!ec) socket->shutdown(tcp::socket::shutdown_send, ec);
    if (!ec && linger) {
        // The peer sees the end of the stream after the refusal; waiting a while for its own end
        // keeps a close with unread data from resetting the refusal away.
        asio::steady_timer deadline(socket->get_executor(), options_.refusalLinger);
        deadline.async_wait([socket](boost::system::error_code timerError) {
            if (timerError) return;
            boost::system::error_code ignored;
            socket->close(ignored);
        });
        char sink[512];
        while (!ec) co_await socket->async_read_some(asio::buffer(sink), asio::redirect_error(asio::use_awaitable, ec));
        deadline.cancel();
    }
    socket->close(ec);
    if (auto self = weak.lock()) {
        std::lock_guard lock(self->connectionsMutex_);
        self->refusing_.erase(socket);
    }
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
    asio::steady_timer idle(socket->get_executor());
    while (!closing) {
        boost::system::error_code ec;
        {
            auto self = weak.lock();
            if (!self) break;
            std::lock_guard lock(self->connectionsMutex_);
            self->markLocked(socket, false);
            idle.expires_after(self->options_.idleTimeout);
        }
        idle.async_wait([socket](boost::system::error_code timerError) {
            if (timerError) return;
            boost::system::error_code ignored;
            socket->shutdown(tcp::socket::shutdown_both, ignored);
            socket->close(ignored);
        });
        const std::size_t n =
            co_await socket->async_read_some(asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, ec));
        idle.cancel();
        auto self = weak.lock();
        if (!self || self->stopped_) break;
        {
            std::lock_guard lock(self->connectionsMutex_);
            self->markLocked(socket, true);
        }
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
            // A reply often quotes the line, and a lone CR or LF taken over from it would end the
            // reply early for a controller and make the rest read as the next command's answer.
            std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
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
