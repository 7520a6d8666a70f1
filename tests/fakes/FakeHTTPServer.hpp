#pragma once

// A scriptable HTTP/1.1 server on 127.0.0.1 (port 0) for testing clients of outside
// services. It records every request and answers each with the next scripted response, or
// with what a handler returns; bodies can be streamed in chunks with delays and the
// connection can be dropped mid-stream. With Options{.tls = true} it speaks HTTPS with a
// certificate made at test time (trust certificatePEM() in the client).
//
//   FakeHTTPServer server({.tls = true});
//   server.enqueue({.status = 200, .headers = {{"content-type", "text/event-stream"}},
//                   .chunks = {{"event: a\ndata: 1\n\n"}, {"data: 2\n\n", 50ms}},
//                   .disconnectMidStream = false});
//   HTTPClient client({.trustedCaPem = server.certificatePEM()});
//   ... co_await client.open({.method = "POST", .url = server.url("/v1/messages")}) ...
//   ASSERT_TRUE(server.waitForRequests(1));
//   EXPECT_EQ(server.requests()[0].header("x-api-key"), "sk-test");
//
// Or answer by looking at the request:
//   server.setHandler([](const RecordedRequest& r) { return FakeResponse{.status = r.target == "/ok" ? 200 : 404}; });
//
// Without a scripted response or handler a request gets 599 "no scripted response". The
// server runs on its own thread; every method may be called from any thread. The
// destructor stops it and closes every connection.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fakes/TestCertificate.hpp"

namespace kelvane::test {

struct RecordedRequest {
    std::string method{};
    std::string target{}; // path and query as sent
    std::vector<std::pair<std::string, std::string>> headers{};
    std::string body{};
    // The TLS server name the client sent (SNI); empty over plain http or without SNI.
    std::string serverName{};

    // First value of a header, compared without regard to case; empty when absent.
    std::string header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
};

struct FakeChunk {
    std::string data{};
    // Waited before this chunk is sent.
    std::chrono::milliseconds delay{0};
};

struct FakeResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers{};
    // Sent whole with a Content-Length when `chunks` is empty.
    std::string body{};
    // When not empty: the body is sent with chunked transfer coding, one HTTP chunk each.
    std::vector<FakeChunk> chunks{};
    // Waited before the status line.
    std::chrono::milliseconds delayBeforeHeaders{0};
    // Close the connection after the last chunk without the terminating chunk.
    bool disconnectMidStream = false;
    // Close the connection instead of answering.
    bool disconnectWithoutAnswer = false;
};

class FakeHTTPServer {
public:
    struct Options {
        bool tls = false;
        // The certificate for tls; TestCertificate::loopback() when absent.
        std::optional<TestCertificate> certificate{};
    };
    using Handler = std::function<FakeResponse(const RecordedRequest&)>;
    // Looks at a request before the queue: a response answers it, nothing leaves it to the queue.
    using FirstLook = std::function<std::optional<FakeResponse>(const RecordedRequest&)>;

    FakeHTTPServer();
    explicit FakeHTTPServer(Options options);
    ~FakeHTTPServer();
    FakeHTTPServer(const FakeHTTPServer&) = delete;
    FakeHTTPServer& operator=(const FakeHTTPServer&) = delete;

    std::uint16_t port() const;
    // "http://127.0.0.1:<port>" or "https://…" followed by `path`.
    std::string url(std::string_view path = "") const;
    // The server's certificate (https), to trust in the client under test.
    const std::string& certificatePEM() const;

    // Answers the next request without a handler; responses are used in order.
    void enqueue(const FakeResponse& response);
    // Answers every request (takes precedence over enqueued responses). Runs on the server's thread.
    void setHandler(Handler handler);
    // Runs before the queue (not before a handler), on the server's thread.
    void setFirstLook(FirstLook firstLook);

    std::vector<RecordedRequest> requests() const;
    // Connections accepted so far (a client that keeps its connection alive opens one).
    std::size_t connectionsAccepted() const;
    // Waits (real time) until at least `count` requests arrived.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

    // Streamed answers (chunks) that ended because the client closed the connection.
    std::size_t streamsClosedByClient() const;
    bool waitForStreamsClosedByClient(std::size_t count,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // When the client was last seen closing a streamed answer.
    std::optional<std::chrono::steady_clock::time_point> lastStreamClosedByClient() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

} // namespace kelvane::test
