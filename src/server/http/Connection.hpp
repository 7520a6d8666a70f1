#pragma once

// One connection of the HTTP server, as the server's files share it: its socket, the thread
// or strand it runs on, and the one deadline of its time-outs.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/websocket.hpp>

#include "server/http/SocketFrameSink.hpp"

namespace kelvane::http_detail {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;
constexpr auto noThrow = asio::as_tuple(asio::use_awaitable);

// A connection's time-out is one deadline that every step moves by storing a time: no timer
// is started or cancelled per read or write. One watchdog timer follows the deadline lazily;
// it is set anew only when the deadline moves earlier than it is set for, and when it fires
// before the deadline it waits again for the rest. Everything here runs on the strand.
struct Connection : std::enable_shared_from_this<Connection> {
    using Clock = std::chrono::steady_clock;

    Connection(tcp::socket socket_, std::chrono::milliseconds recheck_, const asio::any_io_executor& runtime)
        : strand(socket_.get_executor()), socket(std::move(socket_)), runtimeWork(asio::make_work_guard(runtime)),
          watchdog(strand), recheck(recheck_)
    {
    }

    // The connection's own network thread, or its strand where the server has none.
    asio::any_io_executor strand;
    tcp::socket socket;
    // The runtime's io_context runs on until every connection has ended, as when the
    // connections' own operations were its work.
    asio::executor_work_guard<asio::any_io_executor> runtimeWork;
    // Over `socket`, which stays where it is, so the stream can go while the socket stays
    // open (see BeastWebSocket::readInBackground). The WebSocket keeps its own time-outs.
    std::unique_ptr<websocket::stream<tcp::socket&>> ws;
    // Writes from other threads end before the socket closes.
    std::weak_ptr<SocketFrameSink> frames;
    // Takes the connection off the server's list; set when it starts.
    std::function<void()> forget;
    // The serving task has handed the open connection to a reader without a task.
    bool handedOver = false;

    void expiresAfter(std::chrono::milliseconds timeout) { expiresAt(Clock::now() + timeout); }
    void expiresNever() { deadline_ = Clock::time_point::max(); }

    // Once upgraded, the connection has no deadline of its own any more.
    void stopWatching()
    {
        watching_ = false;
        deadline_ = Clock::time_point::max();
        watchdog.cancel();
    }

    void closeSocket()
    {
        if (auto sink = frames.lock()) sink->detach();
        boost::system::error_code ignored;
        socket.close(ignored);
    }

private:
    void expiresAt(Clock::time_point deadline)
    {
        deadline_ = deadline;
        if (watching_ && (!armed_ || deadline < armedFor_)) arm(deadline);
    }

    void arm(Clock::time_point at)
    {
        armed_ = true;
        armedFor_ = at;
        // A wait that this replaces completes as cancelled, and its generation is stale.
        watchdog.expires_at(at);
        watchdog.async_wait([weak = weak_from_this(), generation = ++generation_](boost::system::error_code ec) {
            auto self = weak.lock();
            if (!self || ec || generation != self->generation_) return;
            self->fired();
        });
    }

    void fired()
    {
        armed_ = false;
        if (!watching_) return;
        const auto now = Clock::now();
        // While a handler works there is no deadline; it is looked at again later.
        if (deadline_ == Clock::time_point::max())
            arm(now + recheck);
        else if (deadline_ > now)
            arm(deadline_);
        else
            closeSocket();
    }

    asio::steady_timer watchdog;
    std::chrono::milliseconds recheck;
    Clock::time_point deadline_ = Clock::time_point::max();
    Clock::time_point armedFor_{};
    std::uint64_t generation_ = 0;
    bool armed_ = false;
    bool watching_ = true;
};

} // namespace kelvane::http_detail
