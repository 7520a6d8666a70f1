#include "core/http/HTTPClient.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "core/http/HTTPError.hpp"
#include "fakes/FakeHTTPServer.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using test::FakeChunk;
using test::FakeHTTPServer;
using test::FakeResponse;
using test::runAwaitable;

client::HTTPError::Kind failureKind(const HTTPClient& client, HTTPRequest request)
{
    try {
        runAwaitable(client.fetch(std::move(request)));
    } catch (const client::HTTPError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "request did not fail";
    return client::HTTPError::Kind::protocol;
}

class HTTPClientTest : public ::testing::TestWithParam<bool> {
protected:
    HTTPClientTest()
        : server_(FakeHTTPServer::Options{.tls = GetParam()}),
          client_(GetParam() ? HTTPClientOptions{.trustedCaPem = server_.certificatePEM()} : HTTPClientOptions{})
    {
    }

    FakeHTTPServer server_;
    HTTPClient client_;
};

TEST_P(HTTPClientTest, SendsTheRequestAndReadsTheWholeAnswer)
{
    server_.enqueue({.status = 201, .headers = {{"X-Reply", "yes"}}, .body = "created"});
    HTTPRequest request{.method = "POST", .url = server_.url("/v1/messages?beta=1")};
    request.headers.add("x-api-key", "sk-test-123");
    request.headers.add("content-type", "application/json");
    request.body = R"({"a":1})";

    HTTPResponse response = runAwaitable(client_.fetch(request));

    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.headers.get("x-reply"), "yes");
    EXPECT_EQ(response.body, "created");
    EXPECT_FALSE(response.truncated);
    auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/v1/messages?beta=1");
    EXPECT_EQ(requests[0].header("x-api-key"), "sk-test-123");
    EXPECT_EQ(requests[0].header("content-type"), "application/json");
    EXPECT_EQ(requests[0].header("content-length"), "7");
    EXPECT_EQ(requests[0].header("host"), "127.0.0.1:" + std::to_string(server_.port()));
    EXPECT_FALSE(requests[0].header("user-agent").empty());
    EXPECT_EQ(requests[0].body, R"({"a":1})");
}

TEST_P(HTTPClientTest, StreamsTheBodyPieceByPiece)
{
    server_.enqueue({.headers = {{"content-type", "text/event-stream"}},
                     .chunks = {{"first"}, {"second", 150ms}, {"third", 20ms}}});
    runAwaitable([&]() -> asio::awaitable<void> {
        const HTTPRequest request1{.url = server_.url("/stream")};
        HTTPResponseReader reader = co_await client_.open(request1);
        EXPECT_EQ(reader.status(), 200);
        // The first piece is handed on while the server still holds back the rest.
        auto first = co_await reader.read();
        EXPECT_EQ(first, "first");
        EXPECT_FALSE(reader.finished());
        std::string rest;
        while (auto piece = co_await reader.read()) rest += *piece;
        EXPECT_EQ(rest, "secondthird");
        EXPECT_TRUE(reader.finished());
        auto got1 = co_await reader.read();
        EXPECT_EQ(got1, std::nullopt);
    }());
}

TEST_P(HTTPClientTest, ErrorBodiesAreReadUpTo64KiB)
{
    const std::string big(100 * 1024, 'x');
    server_.enqueue({.status = 500, .body = big});
    server_.enqueue({.status = 400, .chunks = {{std::string(40 * 1024, 'a')}, {std::string(40 * 1024, 'b')}}});
    runAwaitable([&]() -> asio::awaitable<void> {
        for (int i = 0; i < 2; ++i) {
            const HTTPRequest request2{.url = server_.url("/")};
            HTTPResponseReader reader = co_await client_.open(request2);
            std::string body = co_await reader.readAll();
            EXPECT_EQ(body.size(), HTTPResponseReader::errorBodyLimit);
            EXPECT_FALSE(reader.finished());
        }
    }());
    server_.enqueue({.status = 500, .body = big});
    HTTPResponse cut = runAwaitable(client_.fetch({.url = server_.url("/")}, 1000));
    EXPECT_EQ(cut.body, std::string(1000, 'x'));
    EXPECT_TRUE(cut.truncated);
}

TEST_P(HTTPClientTest, AnswersWithoutBody)
{
    server_.enqueue({.status = 204});
    server_.enqueue({.status = 200, .headers = {{"content-length", "5"}}});
    runAwaitable([&]() -> asio::awaitable<void> {
        const HTTPRequest request3{.url = server_.url("/")};
        HTTPResponseReader noContent = co_await client_.open(request3);
        EXPECT_EQ(noContent.status(), 204);
        auto got2 = co_await noContent.read();
        EXPECT_EQ(got2, std::nullopt);
        const HTTPRequest request4{.method = "HEAD", .url = server_.url("/")};
        HTTPResponseReader head = co_await client_.open(request4);
        EXPECT_EQ(head.status(), 200);
        auto got3 = co_await head.read();
        EXPECT_EQ(got3, std::nullopt);
    }());
}

TEST_P(HTTPClientTest, APeerThatDropsTheStreamIsAnError)
{
    server_.enqueue({.chunks = {{"partial"}}, .disconnectMidStream = true});
    server_.enqueue({.disconnectWithoutAnswer = true});
    runAwaitable([&]() -> asio::awaitable<void> {
        const HTTPRequest request5{.url = server_.url("/")};
        HTTPResponseReader reader = co_await client_.open(request5);
        auto got4 = co_await reader.read();
        EXPECT_EQ(got4, "partial");
        try {
            co_await reader.read();
            ADD_FAILURE() << "no error";
        } catch (const client::HTTPError& e) {
            EXPECT_EQ(e.kind(), client::HTTPError::Kind::closed) << e.what();
        }
    }());
    EXPECT_EQ(failureKind(client_, {.url = server_.url("/")}), client::HTTPError::Kind::closed);
}

TEST_P(HTTPClientTest, SilenceLongerThanTheIdleTimeoutEndsTheTransfer)
{
    server_.enqueue({.chunks = {{"a"}, {"b", 3000ms}}});
    server_.enqueue({.delayBeforeHeaders = 3000ms});
    runAwaitable([&]() -> asio::awaitable<void> {
        const HTTPRequest request6{.url = server_.url("/"), .idleTimeout = 100ms};
        HTTPResponseReader reader = co_await client_.open(request6);
        auto got5 = co_await reader.read();
        EXPECT_EQ(got5, "a");
        try {
            co_await reader.read();
            ADD_FAILURE() << "no time-out";
        } catch (const client::HTTPError& e) {
            EXPECT_EQ(e.kind(), client::HTTPError::Kind::timeout);
        }
    }());
    EXPECT_EQ(failureKind(client_, {.url = server_.url("/"), .idleTimeout = 100ms}), client::HTTPError::Kind::timeout);
    EXPECT_TRUE(server_.waitForStreamsClosedByClient(1));
}

// The consumer that goes away (its coroutine cancelled, or the reader dropped) closes the
// connection at once, so the server stops generating.
TEST_P(HTTPClientTest, CancellingTheReaderClosesTheConnection)
{
    server_.enqueue({.chunks = {{"a"}, {"never", 10'000ms}}});
    asio::io_context io;
    asio::cancellation_signal cancel;
    std::exception_ptr ended;
    bool done = false;
    // Named, so the captures outlive the coroutine that refers to them.
    auto consumer = [&]() -> asio::awaitable<void> {
        const HTTPRequest request7{.url = server_.url("/")};
        HTTPResponseReader reader = co_await client_.open(request7);
        co_await reader.read();
        co_await reader.read();
    };
    asio::co_spawn(io, consumer(), asio::bind_cancellation_slot(cancel.slot(), [&](std::exception_ptr e) {
                       ended = e;
                       done = true;
                   }));
    while (!done && server_.requests().empty()) io.run_one_for(10ms);
    ASSERT_TRUE(server_.waitForRequests(1));
    io.run_for(50ms); // the client now waits for the second chunk
    const auto cancelledAt = std::chrono::steady_clock::now();
    cancel.emit(asio::cancellation_type::terminal);
    io.run();
    ASSERT_TRUE(done);
    ASSERT_TRUE(ended);
    try {
        std::rethrow_exception(ended);
    } catch (const boost::system::system_error& e) {
        EXPECT_EQ(e.code(), asio::error::operation_aborted);
    }
    ASSERT_TRUE(server_.waitForStreamsClosedByClient(1, 1000ms));
    EXPECT_LT(*server_.lastStreamClosedByClient() - cancelledAt, 100ms);
}

TEST_P(HTTPClientTest, DroppingTheReaderClosesTheConnection)
{
    server_.enqueue({.chunks = {{"a"}, {"never", 10'000ms}}});
    std::chrono::steady_clock::time_point droppedAt;
    runAwaitable([&]() -> asio::awaitable<void> {
        {
            const HTTPRequest request8{.url = server_.url("/")};
            HTTPResponseReader reader = co_await client_.open(request8);
            auto got6 = co_await reader.read();
            EXPECT_EQ(got6, "a");
            droppedAt = std::chrono::steady_clock::now();
        }
    }());
    ASSERT_TRUE(server_.waitForStreamsClosedByClient(1, 1000ms));
    EXPECT_LT(*server_.lastStreamClosedByClient() - droppedAt, 100ms);
}

INSTANTIATE_TEST_SUITE_P(PlainAndTLS, HTTPClientTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "https" : "http"; });

TEST(HTTPClient, TLSSendsTheServerNameAndVerifiesTheCertificate)
{
    FakeHTTPServer server({.tls = true});
    server.enqueue({.body = "ok"});
    HTTPClient trusting({.trustedCaPem = server.certificatePEM()});
    const std::string byName = "https://localhost:" + std::to_string(server.port()) + "/";
    EXPECT_EQ(runAwaitable(trusting.fetch({.url = byName})).body, "ok");
    EXPECT_EQ(server.requests().at(0).serverName, "localhost");

    // The system CA store does not know the test certificate.
    EXPECT_EQ(failureKind(HTTPClient(), {.url = server.url("/")}), client::HTTPError::Kind::tls);
}

TEST(HTTPClient, TLSRefusesACertificateForAnotherHost)
{
    FakeHTTPServer server({.tls = true, .certificate = test::TestCertificate::generate({"elsewhere.invalid"})});
    HTTPClient client({.trustedCaPem = server.certificatePEM()});
    EXPECT_EQ(failureKind(client, {.url = server.url("/")}), client::HTTPError::Kind::tls);
    EXPECT_TRUE(server.requests().empty());
}

TEST(HTTPClient, RefusesRequestsThatWouldLeakOrBreak)
{
    FakeHTTPServer server;
    HTTPClient client;
    EXPECT_EQ(failureKind(client, {.url = "http://example.com/v1/messages"}), client::HTTPError::Kind::insecureURL);
    EXPECT_EQ(failureKind(client, {.url = "ftp://127.0.0.1/"}), client::HTTPError::Kind::invalidURL);
    EXPECT_EQ(failureKind(client, {.url = "no url"}), client::HTTPError::Kind::invalidURL);
    EXPECT_EQ(failureKind(client, {.method = "GET /x", .url = server.url("/")}),
              client::HTTPError::Kind::invalidRequest);
    HTTPRequest injected{.url = server.url("/")};
    injected.headers.add("x-api-key", "sk\r\nx-evil: 1");
    EXPECT_EQ(failureKind(client, injected), client::HTTPError::Kind::invalidRequest);
    HTTPRequest badName{.url = server.url("/")};
    badName.headers.add("x api key", "v");
    EXPECT_EQ(failureKind(client, badName), client::HTTPError::Kind::invalidRequest);
    EXPECT_TRUE(server.requests().empty());
}

TEST_P(HTTPClientTest, AKeepAliveClientSendsOneRequestAfterAnotherOnOneConnection)
{
    asio::io_context io;
    HTTPClientOptions options =
        GetParam() ? HTTPClientOptions{.trustedCaPem = server_.certificatePEM()} : HTTPClientOptions{};
    options.keepAlive = true;
    HTTPClient client(options);
    for (int i = 0; i < 3; ++i) server_.enqueue({.status = 200, .body = "eins" + std::to_string(i)});
    server_.enqueue({.status = 200, .chunks = {{"gestückelt"}}});
    server_.enqueue({.status = 200, .body = "danach"});
    for (int i = 0; i < 3; ++i) {
        HTTPRequest request{.method = "POST", .url = server_.url("/x")};
        request.body = "frage";
        EXPECT_EQ(test::runOn(io, client.fetch(request)).body, "eins" + std::to_string(i));
    }
    HTTPRequest chunked{.url = server_.url("/y")};
    EXPECT_EQ(test::runOn(io, client.fetch(chunked)).body, "gestückelt");
    EXPECT_EQ(test::runOn(io, client.fetch(chunked)).body, "danach");
    EXPECT_EQ(server_.connectionsAccepted(), 1u);
    EXPECT_FALSE(server_.requests()[0].header("connection") == "close");
}

TEST_P(HTTPClientTest, AKeptConnectionTheServerDroppedIsReplacedOnce)
{
    asio::io_context io;
    HTTPClientOptions options =
        GetParam() ? HTTPClientOptions{.trustedCaPem = server_.certificatePEM()} : HTTPClientOptions{};
    options.keepAlive = true;
    HTTPClient client(options);
    server_.enqueue({.status = 200, .body = "erste", .closeAfterAnswer = true});
    server_.enqueue({.status = 200, .body = "zweite"});
    HTTPRequest request{.url = server_.url("/x")};
    EXPECT_EQ(test::runOn(io, client.fetch(request)).body, "erste");
    EXPECT_EQ(test::runOn(io, client.fetch(request)).body, "zweite");
    EXPECT_EQ(server_.connectionsAccepted(), 2u);
    EXPECT_EQ(server_.requests().size(), 2u);
}

TEST_P(HTTPClientTest, AnAnswerNotReadToItsEndLeavesNoConnectionBehind)
{
    asio::io_context io;
    HTTPClientOptions options =
        GetParam() ? HTTPClientOptions{.trustedCaPem = server_.certificatePEM()} : HTTPClientOptions{};
    options.keepAlive = true;
    HTTPClient client(options);
    server_.enqueue({.status = 200, .chunks = {{std::string(50, 'x')}, {std::string(50, 'y'), 50ms}}});
    server_.enqueue({.status = 200, .body = "ok"});
    HTTPRequest request{.url = server_.url("/x")};
    EXPECT_TRUE(test::runOn(io, client.fetch(request, 10)).truncated);
    EXPECT_EQ(test::runOn(io, client.fetch(request)).body, "ok");
    EXPECT_EQ(server_.connectionsAccepted(), 2u);
}

TEST(HTTPClient, NoListenerIsAConnectError)
{
    std::uint16_t port = 0;
    {
        asio::io_context io;
        asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
        port = acceptor.local_endpoint().port();
    }
    EXPECT_EQ(failureKind(HTTPClient(), {.url = "http://127.0.0.1:" + std::to_string(port) + "/"}),
              client::HTTPError::Kind::connect);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
