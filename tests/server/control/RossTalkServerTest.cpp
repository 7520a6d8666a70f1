/*
 * Talks to the RossTalk server and client over loopback TCP, with both ends in one io_context per
 * test. The rig's handler records each line and answers "OK " plus the line, so the replies show
 * the order and the record shows what got past the server. Tests read an exact number of bytes, CR
 * and LF included, which also keeps them in step with the server. Peers that stay silent or close
 * early are played by plain sockets.
 */
#include "server/control/RossTalkServer.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include "core/control/ControlError.hpp"
#include "server/control/RossTalkClient.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using asio::ip::tcp;

struct RossTalkRig {
    asio::io_context io;
    // The callbacks made below hold the rig's address, so it must stay in place and outlive the
    // server.
    std::vector<std::string> handled;
    bool allow = true;

    RossTalkServerPtr make(RossTalkServer::Options options = {})
    {
        return RossTalkServer::create(
            io.get_executor(), 0, [this](const ControlSender&) { return allow; },
            [this](std::string line) -> asio::awaitable<std::string> {
                handled.push_back(line);
                co_return "OK " + line;
            },
            options);
    }
};

asio::awaitable<tcp::socket> rossTalkConnect(int port)
{
    tcp::socket socket(co_await asio::this_coro::executor);
    // Completes when the system has set up the connection, which can be before the server has
    // accepted it. Tests that look at clientCount() or depend on the order of connections
    // therefore wait for a reply first.
    co_await socket.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), asio::use_awaitable);
    co_return socket;
}

// Reads exactly `n` bytes (or what comes before the peer closes).
asio::awaitable<std::string> rossTalkRead(tcp::socket& socket, std::size_t n)
{
    std::string data(n, '\0');
    boost::system::error_code ec;
    const std::size_t got =
        co_await asio::async_read(socket, asio::buffer(data), asio::redirect_error(asio::use_awaitable, ec));
    // An early end is no error here: the text is cut to the bytes that came, and ec is dropped.
    data.resize(got);
    co_return data;
}

// Reads until the server ends the connection: what came, and whether it was the server's end
// (not the guard that gives up on a server that keeps a peer for ever).
asio::awaitable<std::pair<std::string, bool>> rossTalkReadToEnd(tcp::socket& socket)
{
    asio::steady_timer guard(co_await asio::this_coro::executor, std::chrono::seconds(5));
    bool gaveUp = false;
    // Cancelling the guard calls this with an error, possibly when the coroutine's locals are
    // gone, so that path must not touch anything captured.
    guard.async_wait([&](boost::system::error_code ec) {
        if (ec) return;
        gaveUp = true;
        socket.cancel();
    });
    std::string data;
    boost::system::error_code ec;
    // With no stop condition this reads until an error, and an orderly close is the error eof.
    co_await asio::async_read(socket, asio::dynamic_buffer(data), asio::redirect_error(asio::use_awaitable, ec));
    guard.cancel();
    // A reset connection gives a different error and does not count as the server's end.
    co_return std::make_pair(data, !gaveUp && ec == asio::error::eof);
}

// A view: the tests hand literals and named strings (g++ 12 co_await temporaries, CONTRIBUTING.md).
asio::awaitable<void> rossTalkWrite(tcp::socket& socket, std::string_view bytes)
{
    // The buffer only points at the caller's bytes, which must stay alive until the write is done.
    co_await asio::async_write(socket, asio::buffer(bytes), asio::use_awaitable);
}

TEST(RossTalkServer, AnswersPingItselfAndEveryOtherLineInOrder)
{
    RossTalkRig rig;
    auto server = rig.make();
    test::runOn(rig.io, [&]() -> asio::awaitable<void> {
        const int port = co_await server->start();
        EXPECT_GT(port, 0);
        auto socket = co_await rossTalkConnect(port);
        // Case and surrounding blanks do not matter, and three replies of four bytes make 12.
        co_await rossTalkWrite(socket, "PING\r\nping\n \tPing \r\n");
        EXPECT_EQ(co_await rossTalkRead(socket, 12), "OK\r\nOK\r\nOK\r\n");
        co_await rossTalkWrite(socket, "start\r\nstop\r\n");
        EXPECT_EQ(co_await rossTalkRead(socket, 19), "OK start\r\nOK stop\r\n");
        // One line in two writes gives one reply. The two empty lines after it get none, as the
        // next bytes read are already the reply to the last line.
        co_await rossTalkWrite(socket, "sta");
        co_await rossTalkWrite(socket, "rt\n\r\n\r\na\rb\n");
        EXPECT_EQ(co_await rossTalkRead(socket, 10), "OK start\r\n");
        // The line keeps its lone CR; the reply that quotes it does not, so it stays one line.
        EXPECT_EQ(co_await rossTalkRead(socket, 8), "OK a b\r\n");
        EXPECT_EQ(server->clientCount(), 1u);
        co_await server->stop();
    }());
    // Neither the pings nor the empty lines reached the handler.
    EXPECT_EQ(rig.handled, (std::vector<std::string>{"start", "stop", "start", "a\rb"}));
    EXPECT_EQ(server->clientCount(), 0u);
}

TEST(RossTalkServer, RefusesAPeerTheFilterRefuses)
{
    RossTalkRig rig;
    rig.allow = false;
    auto server = rig.make();
    test::runOn(rig.io, [&]() -> asio::awaitable<void> {
        const int port = co_await server->start();
        auto socket = co_await rossTalkConnect(port);
        // The refused peer is told why in 19 bytes but is not counted as a client.
        EXPECT_EQ(co_await rossTalkRead(socket, 19), "ERR nicht erlaubt\r\n");
        EXPECT_EQ(server->clientCount(), 0u);
        co_await server->stop();
    }());
    EXPECT_TRUE(rig.handled.empty());
}

TEST(RossTalkServer, ClosesARefusedPeerThatSaysNothing)
{
    RossTalkRig rig;
    rig.allow = false;
    // A short linger lets the server give up soon on peers that neither send nor close.
    auto server = rig.make({.refusalLinger = std::chrono::milliseconds(200)});
    test::runOn(rig.io, [&]() -> asio::awaitable<void> {
        const int port = co_await server->start();
        // More silent peers than may linger at once: each is refused and closed.
        std::vector<tcp::socket> peers;
        // All 80 connect before the first one is read, so the refusals pile up.
        for (int i = 0; i < 80; ++i) peers.push_back(co_await rossTalkConnect(port));
        for (auto& peer : peers) {
            const auto [data, ended] = co_await rossTalkReadToEnd(peer);
            EXPECT_EQ(data, "ERR nicht erlaubt\r\n");
            EXPECT_TRUE(ended);
            // Otherwise a server that keeps its peers would cost five seconds of guard time for
            // each of the 80.
            if (!ended) break;
        }
        co_await server->stop();
    }());
}

TEST(RossTalkServer, ClosesAnIdleConnectionAndTheOldestIdleGivesWayToANewOne)
{
    RossTalkRig rig;
    {
        // This server has a scope of its own, so it is gone before the second one, with different
        // options, is made.
        auto server = rig.make({.idleTimeout = std::chrono::milliseconds(30)});
        test::runOn(rig.io, [&]() -> asio::awaitable<void> {
            const int port = co_await server->start();
            auto quiet = co_await rossTalkConnect(port);
            const auto [data, ended] = co_await rossTalkReadToEnd(quiet);
            EXPECT_EQ(data, "");
            EXPECT_TRUE(ended);
            co_await server->stop();
        }());
    }
    auto server = rig.make({.connectionLimit = 2});
    test::runOn(rig.io, [&]() -> asio::awaitable<void> {
        const int port = co_await server->start();
        auto oldest = co_await rossTalkConnect(port);
        // The reply shows that the server has taken this connection on before the next one opens,
        // which fixes who is the oldest.
        co_await rossTalkWrite(oldest, "PING\n");
        EXPECT_EQ(co_await rossTalkRead(oldest, 4), "OK\r\n");
        auto younger = co_await rossTalkConnect(port);
        co_await rossTalkWrite(younger, "PING\n");
        EXPECT_EQ(co_await rossTalkRead(younger, 4), "OK\r\n");
        auto newest = co_await rossTalkConnect(port);
        co_await rossTalkWrite(newest, "PING\n");
        EXPECT_EQ(co_await rossTalkRead(newest, 4), "OK\r\n");
        // Two connections are allowed, so the third pushes out the one idle longest. It is closed
        // without a message.
        const auto [data, ended] = co_await rossTalkReadToEnd(oldest);
        EXPECT_EQ(data, "");
        EXPECT_TRUE(ended);
        // The younger one must have survived and still be served.
        co_await rossTalkWrite(younger, "PING\n");
        EXPECT_EQ(co_await rossTalkRead(younger, 4), "OK\r\n");
        EXPECT_EQ(server->clientCount(), 2u);
        co_await server->stop();
    }());
}

TEST(RossTalkServer, ReportsAnOverlongLineAndReadsOn)
{
    RossTalkRig rig;
    auto server = rig.make();
    test::runOn(rig.io, [&]() -> asio::awaitable<void> {
        const int port = co_await server->start();
        auto socket = co_await rossTalkConnect(port);
        const std::string overlong(5000, 'x');
        // No line feed follows, so this is an unfinished line above the limit and not merely a
        // long one.
        co_await rossTalkWrite(socket, overlong);
        EXPECT_EQ(co_await rossTalkRead(socket, 19), "ERR Zeile zu lang\r\n");
        // The overlong part is already gone, so "yy" is a line of its own and the connection goes
        // on as usual.
        co_await rossTalkWrite(socket, "yy\nstop\n");
        EXPECT_EQ(co_await rossTalkRead(socket, 16), "OK yy\r\nOK stop\r\n");
        co_await server->stop();
    }());
}

TEST(RossTalkServer, AnswersAPeerThatClosesAtOnceAndStopClosesEveryConnection)
{
    RossTalkRig rig;
    auto server = rig.make();
    test::runOn(rig.io, [&]() -> asio::awaitable<void> {
        const int port = co_await server->start();
        auto closing = co_await rossTalkConnect(port);
        co_await rossTalkWrite(closing, "start\n");
        // Closes the sending side alone, so the peer can still read its reply.
        closing.shutdown(tcp::socket::shutdown_send);
        // Asks for more than the 10 bytes of the reply, so the read returns only when the server
        // has closed its side too.
        EXPECT_EQ(co_await rossTalkRead(closing, 100), "OK start\r\n");
        auto a = co_await rossTalkConnect(port);
        auto b = co_await rossTalkConnect(port);
        co_await rossTalkWrite(a, "PING\n");
        co_await rossTalkWrite(b, "PING\n");
        EXPECT_EQ(co_await rossTalkRead(a, 4), "OK\r\n");
        EXPECT_EQ(co_await rossTalkRead(b, 4), "OK\r\n");
        // The first connection has ended and is no longer counted.
        EXPECT_EQ(server->clientCount(), 2u);
        co_await server->stop();
        EXPECT_EQ(server->clientCount(), 0u);
        // Nothing is left to read: stop() has closed the connection from the server's side.
        EXPECT_EQ(co_await rossTalkRead(a, 1), "");
    }());
}

TEST(RossTalkServer, APortInUseFailsTheStart)
{
    RossTalkRig rig;
    auto first = rig.make();
    test::runOn(rig.io, [&]() -> asio::awaitable<void> {
        // The first server keeps the port while the second, built without the rig because that
        // asks for port 0, tries to take it.
        const int port = co_await first->start();
        auto second = RossTalkServer::create(rig.io.get_executor(), port, nullptr,
                                             [](std::string) -> asio::awaitable<std::string> { co_return ""; });
        bool failed = false;
        try {
            co_await second->start();
        } catch (const boost::system::system_error& e) {
            failed = e.code() == asio::error::address_in_use;
        }
        EXPECT_TRUE(failed);
        co_await first->stop();
    }());
}

// A peer that accepts and reads but never answers.
struct SilentPeer {
    tcp::acceptor acceptor;
    // Keeps accepted sockets open, since destroying one would close the connection and end the
    // silence.
    std::vector<std::shared_ptr<tcp::socket>> held;
    // Listens from here on, so a client can connect even before anyone accepts.
    explicit SilentPeer(asio::io_context& io) : acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {}
    int port() const { return acceptor.local_endpoint().port(); }
};

TEST(RossTalkClient, GetsTheReplyAndGivesUpOnASilentPeer)
{
    RossTalkRig rig;
    auto server = rig.make();
    SilentPeer silent(rig.io);
    test::runOn(rig.io, [&]() -> asio::awaitable<void> {
        const int port = co_await server->start();
        auto client = RossTalkClient::create(rig.io.get_executor(), "127.0.0.1", port);
        // The reply comes back without its line end.
        EXPECT_EQ(co_await client->send("PING", std::chrono::seconds(3)), "OK");
        co_await client->close();

        auto quiet = RossTalkClient::create(rig.io.get_executor(), "127.0.0.1", silent.port());
        // Shared with the accept handler, so the socket lives until the accept completes, whenever
        // that is.
        auto accepted = std::make_shared<tcp::socket>(rig.io);
        silent.acceptor.async_accept(
            *accepted, [&silent, accepted](boost::system::error_code) { silent.held.push_back(accepted); });
        std::string failure;
        try {
            // The connection succeeds and the line goes out; it is the 50 ms limit for the reply
            // that ends the call with a ControlError.
            co_await quiet->send("PING", std::chrono::milliseconds(50));
        } catch (const ControlError& e) {
            failure = e.message();
        }
        EXPECT_EQ(failure, "RossTalk antwortet nicht");
        co_await quiet->close();

        for (auto& s : silent.held) s->close();
        // Also ends an accept that might still be pending.
        silent.acceptor.close();
        co_await server->stop();
    }());
}

TEST(RossTalkClient, APeerThatClosesWithoutAReplyEndsTheConnection)
{
    asio::io_context io;
    SilentPeer peer(io);
    auto accepted = std::make_shared<tcp::socket>(io);
    peer.acceptor.async_accept(*accepted, [accepted](boost::system::error_code ec) {
        // Ends the sending direction at once without reading the request, so the client sees the
        // end of the stream instead of silence.
        if (!ec) accepted->shutdown(tcp::socket::shutdown_send, ec);
    });
    std::string failure;
    test::runOn(io, [&]() -> asio::awaitable<void> {
        auto client = RossTalkClient::create(io.get_executor(), "127.0.0.1", peer.port());
        try {
            co_await client->send("PING", std::chrono::seconds(3));
        } catch (const ControlError& e) {
            failure = e.message();
        }
        co_await client->close();
        peer.acceptor.close();
        accepted->close();
    }());
    // A different text from the one for a silent peer: the end is reported as such, not as a
    // timeout.
    EXPECT_EQ(failure, "Verbindung beendet");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
