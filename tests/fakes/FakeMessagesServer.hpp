#pragma once

// A stand-in for the Anthropic Messages API on 127.0.0.1, on FakeHTTPServer: answers each
// request with the next scripted answer, a stream of server-sent events sent in chunks with
// chosen delays (and, if asked, a dropped connection), or a whole body with any status, and
// checks that every request is one the real service would take from us.
//
//   FakeMessagesServer server;
//   server.enqueueStream({{SSE::messageStart(100, 0, 0, 1)}, {SSE::textDelta(R"({"en":"Hi"})"), 50ms},
//                         {SSE::messageDelta("end_turn", 9) + SSE::messageStop()}});
//   ClaudeTranslator translator(executor, "claude-sonnet-5-5", server.baseURL(), key, HTTPClient{});
//   ...
//   EXPECT_EQ(server.problems(0, "sk-test"), std::vector<std::string>{});

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/FakeHTTPServer.hpp"

namespace kelvane::test {

// The event lines of the streamed answer, each a complete event ("event: …\ndata: …\n\n").
struct SSE {
    static std::string messageStart(std::int64_t input, std::int64_t cacheRead, std::int64_t cacheWrite,
                                    std::int64_t output);
    static std::string textDelta(std::string_view text);
    // Without a stop reason the "delta" carries none; without a count "usage" is left out.
    static std::string messageDelta(std::optional<std::string> stopReason, std::optional<std::int64_t> outputTokens);
    static std::string messageStop();
    static std::string error(std::string_view message);
    static std::string ping();
    // The text split into deltas of about `size` bytes, never inside a UTF-8 character (as the
    // real service sends them); a JSON escape written by the model may still be cut.
    static std::vector<std::string> deltas(std::string_view text, std::size_t size);
};

class FakeMessagesServer {
public:
    explicit FakeMessagesServer(FakeHTTPServer::Options options = {});

    // Root URL of the service, as the clients take it.
    std::string baseURL() const { return http_.url(); }
    FakeHTTPServer& http() { return http_; }

    void enqueueStream(std::vector<FakeChunk> chunks, bool disconnectMidStream = false);
    // A whole answer: a JSON error body, or a non-streamed message.
    void enqueueAnswer(int status, std::string body);

    std::vector<RecordedRequest> requests() const { return http_.requests(); }
    bool waitForRequests(std::size_t count) const { return http_.waitForRequests(count); }

    // What is wrong with request `index` as a Messages API call with `key`: method, path,
    // headers and a JSON object body. Empty when nothing is.
    std::vector<std::string> problems(std::size_t index, std::string_view key) const;

private:
    FakeHTTPServer http_;
};

} // namespace kelvane::test
