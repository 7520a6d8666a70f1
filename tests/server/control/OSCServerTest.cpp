/*
 * Runs the OSC server and sender against each other over loopback UDP, with both ends and the test
 * coroutine on one io_context per test. UDP gives the sender no sign of arrival, so the tests
 * poll: a short timer wait suspends the coroutine, the server's handlers get to run, and then a
 * counter or a captured list is looked at. Port 0 leaves the choice to the system, and start()
 * returns the port to send to. Results are kept in locals outside the coroutine, which lets them
 * be checked after the server has stopped.
 */
#include "server/control/OSCServer.hpp"

#include <algorithm>

#include <boost/asio/io_context.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "core/control/ControlError.hpp"
#include "server/control/OSC.hpp"
#include "server/control/OSCSender.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using asio::ip::udp;

// Until `done` holds; each turn lets the loopback datagrams arrive.
asio::awaitable<void> oscWaitFor(std::function<bool()> done)
{
    asio::steady_timer timer(co_await asio::this_coro::executor);
    // Gives up after 2000 waits of at least 1 ms and returns just as it does on success, so the
    // caller has to check the condition again itself.
    for (int i = 0; i < 2000 && !done(); ++i) {
        timer.expires_after(std::chrono::milliseconds(1));
        co_await timer.async_wait(asio::use_awaitable);
    }
}

TEST(OSCServer, HandsDecodedMessagesOverInOrderAndFiltersSenders)
{
    asio::io_context io;
    std::vector<OSCMessage> received;
    std::vector<std::string> asked;
    // The callbacks hold the lists by reference; the lists are declared before the server and
    // therefore outlive it.
    auto server = OSCServer::create(
        io.get_executor(), 0,
        [&](const ControlSender& sender) {
            // Records one entry per question, which makes it visible how often the server asks the
            // filter.
            asked.push_back(*sender.hostText());
            return true;
        },
        [&](OSCMessage m) -> asio::awaitable<void> {
            received.push_back(std::move(m));
            co_return;
        });
    test::runOn(io, [&]() -> asio::awaitable<void> {
        const int port = co_await server->start();
        EXPECT_GT(port, 0);
        auto sender = OSCSender::create(io.get_executor(), "127.0.0.1", port);
        const std::vector<OSCMessage> bundle{{"/kelvanelive/scene/3", {}},
                                             {"/kelvanelive/language/en", {ControlArgument::integer(0)}}};
        // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
        std::string encoded = OSC::encodeBundle(bundle);
        // A string goes out as a ready datagram, so both messages of the bundle travel in one
        // packet; the garbage below uses the same way to send bytes that are no OSC.
        co_await sender->send(std::move(encoded));
        OSCMessage start{"/kelvanelive/start", {}};
        co_await sender->send(start);
        std::string garbage = "garbage";
        co_await sender->send(std::move(garbage));
        co_await oscWaitFor([&] { return received.size() >= 3; });
        co_await sender->stop();
        co_await server->stop();
    }());
    // Stops the test here on a wrong count, since the lines below index three elements.
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].address, "/kelvanelive/scene/3");
    EXPECT_EQ(received[1].address, "/kelvanelive/language/en");
    EXPECT_EQ(received[2].address, "/kelvanelive/start");
    // One flow, asked once.
    EXPECT_EQ(asked, std::vector<std::string>{"127.0.0.1"});
}

TEST(OSCServer, RefusedSendersAreNeverDecoded)
{
    asio::io_context io;
    int handled = 0;
    bool allow = false;
    auto server = OSCServer::create(
        io.get_executor(), 0, [&](const ControlSender&) { return allow; },
        [&](OSCMessage) -> asio::awaitable<void> {
            ++handled;
            co_return;
        });
    // Lives outside the coroutine so that the last snapshot can still be read once the server is
    // gone.
    OSCServer::Counters counters;
    test::runOn(io, [&]() -> asio::awaitable<void> {
        const int port = co_await server->start();
        auto sender = OSCSender::create(io.get_executor(), "127.0.0.1", port);
        const OSCMessage start{"/kelvanelive/start", {}};
        for (int i = 0; i < 5; ++i) co_await sender->send(start);
        asio::steady_timer turn(io);
        // Ends at the fifth refusal or after 2000 turns; with too few refusals the expectations
        // below fail instead of the test hanging.
        for (int i = 0; i < 2000 && counters.refused < 5; ++i) {
            turn.expires_after(std::chrono::milliseconds(1));
            co_await turn.async_wait(asio::use_awaitable);
            counters = co_await server->counters();
        }
        co_await server->stop();
    }());
    EXPECT_EQ(handled, 0);
    // Equal counts mean that no datagram got past the filter, and the 5 below shows that none was
    // lost or counted twice.
    EXPECT_EQ(counters.refused, counters.datagrams);
    EXPECT_EQ(counters.refused, 5u);
}

TEST(OSCServer, AFloodFillsTheBoundedQueueDropsTheRestAndKeepsTheOrder)
{
    asio::io_context io;
    // The first message holds the handler until the test opens the gate.
    asio::steady_timer gate(io, std::chrono::hours(1));
    std::vector<int> handled;
    // There is no filter here: nullptr lets the flood through to the queue.
    auto server = OSCServer::create(io.get_executor(), 0, nullptr, [&](OSCMessage m) -> asio::awaitable<void> {
        // The number after the three characters of "/x/" is the place in the sending order:
        // "/x/42" gives 42.
        handled.push_back(std::stoi(m.address.substr(3)));
        if (handled.size() == 1) {
            boost::system::error_code ec;
            // Cancelling the gate completes this wait with an error; redirect_error puts it into
            // ec, where a plain use_awaitable would throw out of the handler.
            co_await gate.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        }
    });
    OSCServer::Counters counters;
    test::runOn(io, [&]() -> asio::awaitable<void> {
        const int port = co_await server->start();
        // A plain socket with a synchronous send_to does not suspend the coroutine, so a whole
        // burst goes out between two turns.
        udp::socket flood(io, udp::endpoint(udp::v4(), 0));
        const udp::endpoint target(asio::ip::make_address("127.0.0.1"), port);
        asio::steady_timer turn(io);
        // In bursts the socket buffer takes, each followed by a turn for the receive loop, until the
        // queue has dropped: how many datagrams that takes depends on how often the loop got a turn
        // (a loaded machine's kernel drops some before they reach us).
        int sent = 0;
        // At most 200 bursts of 50; the first drop seen after a burst ends the loop early.
        while (sent < 10000) {
            for (int i = 0; i < 50; ++i, ++sent) {
                const std::string datagram = OSC::encode({"/x/" + std::to_string(sent), {}});
                flood.send_to(asio::buffer(datagram), target);
            }
            turn.expires_after(std::chrono::milliseconds(2));
            co_await turn.async_wait(asio::use_awaitable);
            counters = co_await server->counters();
            if (counters.dropped > 0) break;
        }
        // What is still in the socket buffer is read (and dropped) before the gate opens.
        for (int still = 0; still < 50 && counters.datagrams < static_cast<std::uint64_t>(sent);) {
            turn.expires_after(std::chrono::milliseconds(1));
            co_await turn.async_wait(asio::use_awaitable);
            const auto before = counters.datagrams;
            counters = co_await server->counters();
            still = counters.datagrams == before ? still + 1 : 0;
        }
        // Lets the held first handler finish, after which the queued messages follow.
        gate.cancel();
        // Each datagram carries one message, so received minus dropped is what the handler must
        // still see: 1200 received and 150 dropped leave 1050.
        for (int i = 0; i < 500 && handled.size() < counters.datagrams - counters.dropped; ++i) {
            turn.expires_after(std::chrono::milliseconds(1));
            co_await turn.async_wait(asio::use_awaitable);
        }
        co_await server->stop();
    }());
    EXPECT_GT(counters.dropped, 0u);
    // The one held, the full queue, nothing more.
    EXPECT_LE(handled.size(), OSCServer::queueLimit + 1);
    // Drops leave gaps but must not reorder: 0, 1, 2, 5 passes, 0, 2, 1 does not.
    EXPECT_TRUE(std::is_sorted(handled.begin(), handled.end()));
}

TEST(OSCServer, APortInUseFailsTheStart)
{
    asio::io_context io;
    // Stays open for the whole test, so the port is still bound when the server tries to take it.
    udp::socket taken(io, udp::endpoint(udp::v4(), 0));
    auto server = OSCServer::create(io.get_executor(), taken.local_endpoint().port(), nullptr,
                                    [](OSCMessage) -> asio::awaitable<void> { co_return; });
    bool failed = false;
    test::runOn(io, [&]() -> asio::awaitable<void> {
        try {
            co_await server->start();
        } catch (const boost::system::system_error& e) {
            // Another error code leaves this false, so the test asks for this failure and not just
            // for some failure.
            failed = e.code() == asio::error::address_in_use;
        }
    }());
    EXPECT_TRUE(failed);
}

TEST(OSCSender, RefusesAMissingHostOrPort)
{
    asio::io_context io;
    // One case lacks the host and the other the port. The first element spells out its type, from
    // which the bare braces of the second take theirs.
    for (auto [host, port] : {std::pair<std::string, int>{"", 9001}, {"127.0.0.1", 0}}) {
        // Stands outside the try: creating a sender with an incomplete target must succeed, and
        // the error comes with the first send.
        auto sender = OSCSender::create(io.get_executor(), host, port);
        std::string failure;
        test::runOn(io, [&]() -> asio::awaitable<void> {
            try {
                std::string x = "x";
                co_await sender->send(std::move(x));
            } catch (const ControlError& e) {
                failure = e.message();
            }
        }());
        EXPECT_EQ(failure, "OSC-Statusziel: Adresse oder Port fehlt");
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
