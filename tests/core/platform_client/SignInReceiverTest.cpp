/*
 * Runs a SignInReceiver on its own io_context thread while the test plays the browser over
 * blocking loopback sockets. Requests that are not the callback get a 404 and leave the wait open;
 * a callback ends the wait with a code or a failure. Its connection then stays open until finish()
 * sends the redirect, so callbacks are sent from a second thread. The static helpers that cut out
 * the request line and detect the end of a head are checked directly, without sockets.
 */
#include "core/platform_client/SignInReceiver.hpp"

#include <future>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// The receiver on a thread of its own; the test is the browser, with plain blocking sockets.
struct Loopback {
    asio::io_context io;
    // Members are initialised in this order, so the thread enters io.run() before the receiver
    // exists. The guard keeps run() from returning for lack of work in the meantime.
    asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
    std::thread thread;
    std::string state = BrowserSignIn::randomness();
    std::shared_ptr<SignInReceiver> receiver = SignInReceiver::launch(io.get_executor(), state);

    Loopback() : thread([this] { io.run(); }) {}
    // The order matters: the guard must be released before the join, because run() does not return
    // while it is held and join() would block for ever.
    ~Loopback()
    {
        receiver->stopListening();
        receiver.reset();
        work.reset();
        thread.join();
    }

    // Runs the wait on the receiver's thread and hands its result, or its exception, to the test
    // thread through the future.
    std::future<std::optional<BrowserSignIn::Callback>> wait(std::chrono::milliseconds time)
    {
        return asio::co_spawn(io, receiver->wait(time), asio::use_future);
    }
};

// Writes the whole request, then reads until the other side closes. The end of the stream lands in
// `ec` instead of being thrown. The call therefore blocks for as long as the receiver holds the
// connection open.
std::string send(std::uint16_t port, const std::string& request)
{
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect({asio::ip::address_v4::loopback(), port});
    asio::write(socket, asio::buffer(request));
    std::string answer;
    boost::system::error_code ec;
    asio::read(socket, asio::dynamic_buffer(answer), ec);
    return answer;
}

std::string line(const std::string& target) { return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"; }

TEST(SignInReceiver, OneCallbackThenTheFinishPage)
{
    Loopback l;
    const auto port = l.receiver->port();
    ASSERT_NE(port, 0);
    ASSERT_NE(port, BrowserSignIn::blockedPort);
    auto result = l.wait(10s);

    // An idle connection (a browser's preconnect) does not hold the others up.
    asio::io_context idleIO;
    tcp::socket idle(idleIO);
    idle.connect({asio::ip::address_v4::loopback(), port});

    EXPECT_EQ(send(port, line("/favicon.ico")).substr(0, 22), "HTTP/1.1 404 Not Found");
    // State and code are right, but the trailing slash makes it another path. Like the wrong
    // method below, it must not use up the one callback.
    EXPECT_EQ(send(port, line("/anmeldung/?state=" + l.state + "&code=kfc_abc")).substr(0, 12), "HTTP/1.1 404");
    EXPECT_EQ(send(port, "POST /anmeldung?state=" + l.state + "&code=kfc_abc HTTP/1.1\r\n\r\n").substr(0, 12),
              "HTTP/1.1 404");

    std::promise<std::string> browser;
    // Needs a thread of its own: send() returns only after finish() has answered, and finish() is
    // called further down on the test thread.
    std::thread callback([&] { browser.set_value(send(port, line("/anmeldung?state=" + l.state + "&code=kfc_abc"))); });
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(result.get(), BrowserSignIn::Callback::code("kfc_abc"));

    // Held until the exchange is done; nothing more is accepted.
    asio::co_spawn(l.io, l.receiver->finish("https://konto.example/konto/app-anmelden/fertig"), asio::use_future).get();
    // Joined only after finish(), since the blocked send() ends with the redirect. The promise is
    // then already set and get() does not wait.
    callback.join();
    const std::string answer = browser.get_future().get();
    EXPECT_EQ(answer.substr(0, 22), "HTTP/1.1 303 See Other");
    EXPECT_NE(answer.find("Location: https://konto.example/konto/app-anmelden/fertig\r\n"), std::string::npos);
    // The finish page must not learn the address that carried the code.
    EXPECT_NE(answer.find("\r\nReferrer-Policy: no-referrer\r\n"), std::string::npos) << answer;
    EXPECT_NE(answer.find("\r\nCache-Control: no-store\r\n"), std::string::npos);
    // The answer ends with the blank line after the headers, so the redirect has no body.
    EXPECT_TRUE(answer.ends_with("\r\n\r\n"));
    asio::io_context late;
    tcp::socket socket(late);
    boost::system::error_code ec;
    // A refused connection shows that the port is closed once the callback has been served.
    socket.connect({asio::ip::address_v4::loopback(), port}, ec);
    EXPECT_TRUE(ec);
}

// A callback that fails the check still ends the wait: the sign-in is then not completed, and
// no code is ever taken from it.
TEST(SignInReceiver, AWrongStateIsAFailedCallback)
{
    Loopback l;
    auto result = l.wait(10s);
    // The state is missing altogether here, and that is reported the same way as one that does not
    // match.
    std::thread callback([&] { send(l.receiver->port(), line("/anmeldung?code=kfc_abc")); });
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(result.get(), BrowserSignIn::Callback::failure("state passt nicht"));
    asio::co_spawn(l.io, l.receiver->finish("https://k.example/fertig?ergebnis=fehler"), asio::use_future).get();
    callback.join();
}

// Sends `parts` one write each, ends its side of the stream when asked, and reads the answer
// to the end.
std::string piecewise(std::uint16_t port, const std::vector<std::string>& parts, bool end)
{
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect({asio::ip::address_v4::loopback(), port});
    // Without this the system may hold small writes back and join them. Together with the yield
    // below it makes separate arrival likely, though TCP does not promise it.
    socket.set_option(tcp::no_delay(true));
    for (const auto& part : parts) {
        asio::write(socket, asio::buffer(part));
        std::this_thread::yield();
    }
    // Closes the sending half only: the receiver sees the end of the stream, while the answer can
    // still be read.
    if (end) socket.shutdown(tcp::socket::shutdown_send);
    std::string answer;
    boost::system::error_code ec;
    asio::read(socket, asio::dynamic_buffer(answer), ec);
    return answer;
}

// Heads as plain clients send them are judged at once: one ending in LF LF, one in pieces, one
// cut short by the end of the stream.
TEST(SignInReceiver, HeadsEndingInLFOrInPiecesOrAtTheStreamsEndAreJudged)
{
    Loopback l;
    const auto port = l.receiver->port();
    EXPECT_EQ(piecewise(port, {"GET /favicon.ico HTTP/1.1\nHost: 127.0.0.1\n\n"}, false).substr(0, 12), "HTTP/1.1 404");
    // The cuts fall inside "HTTP/1.1" and between CR and LF, so the end of the head has to be
    // found across reads.
    EXPECT_EQ(piecewise(port, {"GET /favicon.ico HT", "TP/1.1\r\nHost: 127.0.0.1\r", "\n\r\n"}, false).substr(0, 12),
              "HTTP/1.1 404");
    EXPECT_EQ(piecewise(port, {"GET /favicon.ico HTTP/1.1"}, true).substr(0, 12), "HTTP/1.1 404");
    // A stream that ends without a single byte is answered too.
    EXPECT_EQ(piecewise(port, {}, true).substr(0, 12), "HTTP/1.1 404");

    // The wait starts only here; the four requests above were answered with nobody waiting.
    auto result = l.wait(10s);
    std::promise<std::string> browser;
    std::thread callback([&] {
        // The head has no line end at all; closing the sending side is what completes it, and the
        // code is still accepted.
        browser.set_value(piecewise(port, {"GET /anmeldung?state=" + l.state + "&code=kfc_lf HTTP/1.1"}, true));
    });
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(result.get(), BrowserSignIn::Callback::code("kfc_lf"));
    asio::co_spawn(l.io, l.receiver->finish("https://k.example/fertig"), asio::use_future).get();
    callback.join();
    EXPECT_EQ(browser.get_future().get().substr(0, 22), "HTTP/1.1 303 See Other");
}

TEST(SignInReceiver, TheRequestLineIsTheFirstNonEmptyLineOfTheHeadsStart)
{
    // One line without a break, longer than the 4096 bytes that requestRow keeps of it.
    const std::string lang(20000, 'a');
    // Pairs of raw head and expected first line. Leading CR and LF are skipped, as in the "/b"
    // case. The line ends at CR, LF, vertical tab, form feed, or the UTF-8 forms of U+0085, U+2028
    // and U+2029. A byte that is not valid UTF-8, such as 0xff, becomes U+FFFD, written ef bf bd.
    const struct {
        std::string head;
        std::string line;
    } cases[] = {
        {"GET /a HTTP/1.1\r\nHost: x\r\n\r\n", "GET /a HTTP/1.1"},
        {"\r\n\nGET /b HTTP/1.1\n\n", "GET /b HTTP/1.1"},
        {"GET /c\vX", "GET /c"},
        {"GET /d\fX", "GET /d"},
        {"GET /e\xc2\x85X", "GET /e"},
        {"GET /f\xe2\x80\xa8X", "GET /f"},
        {"GET /g\xe2\x80\xa9X", "GET /g"},
        {"GET /h\xff HTTP/1.1\r\n", "GET /h\xef\xbf\xbd HTTP/1.1"},
        {"", ""},
        {"\r\n\r\n", ""},
        {lang, lang.substr(0, 4096)},
    };
    for (const auto& fall : cases)
        EXPECT_EQ(SignInReceiver::requestRow(fall.head), fall.line) << fall.head.substr(0, 40);
    EXPECT_TRUE(SignInReceiver::headComplete("GET / HTTP/1.1\n\n"));
    EXPECT_TRUE(SignInReceiver::headComplete("GET / HTTP/1.1\r\n\r\n"));
    // One line end closes only the request line; the head needs an empty line after it.
    EXPECT_FALSE(SignInReceiver::headComplete("GET / HTTP/1.1\r\n"));
}

TEST(SignInReceiver, TimeOutAndStop)
{
    Loopback l;
    auto timedOut = l.wait(1ms);
    ASSERT_EQ(timedOut.wait_for(10s), std::future_status::ready);
    // Running out of time gives an empty optional, which differs from a failed callback: that one
    // holds a value.
    EXPECT_FALSE(timedOut.get());

    Loopback s;
    auto stopped = s.wait(1h);
    // Must end the pending wait at once; otherwise the check below would give up after 10 s, long
    // before the hour is over.
    s.receiver->stopListening();
    ASSERT_EQ(stopped.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(stopped.get());
}

TEST(SignInReceiver, ListensOnLoopbackOnly)
{
    Loopback l;
    asio::io_context io;
    tcp::socket socket(io);
    boost::system::error_code ec;
    // The wildcard address of the machine's other interfaces is not bound.
    tcp::acceptor other(io);
    other.open(tcp::v4());
    other.bind({asio::ip::address_v4::any(), l.receiver->port()}, ec);
    EXPECT_TRUE(ec) << "the port is bound on 127.0.0.1 only, yet binding it on 0.0.0.0 must clash";
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
