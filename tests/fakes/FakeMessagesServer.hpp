#pragma once

// A stand-in for the Anthropic Messages API (version 2026-10-21) on 127.0.0.1, on
// FakeHTTPServer. It holds every request to the service's own rules first and answers a
// request that breaks one as the service does (400 invalid_request_error, 401, 404 with the
// documented error body), whatever was scripted. A valid request gets the next scripted
// answer:
//
// - a model message (enqueueMessage): text and thinking blocks, stop reason and usage, sent
//   the way the request asks for it: with "stream": true as the documented event stream
//   (message_start, content_block_start / _delta / _stop per block, thinking with its
//   signature delta, ping, message_delta with usage and stop reason, message_stop; if asked,
//   an error event mid-stream), otherwise as one message object;
// - a service error (enqueueError): the documented body with a request id, and retry-after
//   where the service sends one (429, 529);
// - raw bytes (enqueueStream, enqueueAnswer) for answers the service would never give, to
//   see the clients cope.
//
//   FakeMessagesServer server;
//   server.enqueueMessage(FakeMessage::text(R"({"en":"Hi"})").withUsage(100, 9));
//   ClaudeTranslator translator(executor, "claude-sonnet-5-5", server.baseURL(), key, HTTPClient{});
//   ...
//   EXPECT_EQ(server.problems(0, "sk-test"), std::vector<std::string>{});
//
// Answers scripted here go before those given to http().enqueue directly.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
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

    static std::string contentBlockStart(std::size_t index, std::string_view type);
    static std::string contentBlockStop(std::size_t index);
    static std::string thinkingDelta(std::size_t index, std::string_view thinking);
    static std::string signatureDelta(std::size_t index, std::string_view signature);
    // A text delta of block `index`.
    static std::string textDeltaAt(std::size_t index, std::string_view text);
};

// One answer of the model, as the service sends it back.
struct FakeMessage {
    struct Block {
        // "text" or "thinking".
        std::string type = "text";
        std::string text{};
        // Thinking blocks carry one; made up when empty.
        std::string signature{};
    };

    std::vector<Block> content{};
    std::string stopReason = "end_turn";
    std::int64_t inputTokens = 0;
    std::int64_t outputTokens = 0;
    // Absent: the usage object has no member for it.
    std::optional<std::int64_t> cacheRead{};
    std::optional<std::int64_t> cacheWrite{};
    // "output_tokens_details": {"thinking_tokens": …} when set.
    std::optional<std::int64_t> thinkingTokens{};

    // Streamed answers: deltas of about this many bytes, each after this wait.
    std::size_t deltaSize = 24;
    std::chrono::milliseconds deltaDelay{0};
    // Waited before the status line.
    std::chrono::milliseconds delayBeforeHeaders{0};
    // Streamed answers: an error event ("overloaded_error") after this many deltas, and no more.
    std::optional<std::size_t> errorAfterDeltas{};

    static FakeMessage text(std::string text);
    FakeMessage& thinking(std::string text, std::string signature = {});
    FakeMessage& alsoText(std::string text);
    FakeMessage& withUsage(std::int64_t input, std::int64_t output, std::optional<std::int64_t> cacheRead = {},
                           std::optional<std::int64_t> cacheWrite = {});
    FakeMessage& stop(std::string reason);
};

// An error answer of the service.
struct FakeError {
    int status = 529;
    // The documented error type ("overloaded_error", "rate_limit_error", …).
    std::string type = "overloaded_error";
    std::string message = "Overloaded";
    // Seconds, as the retry-after header.
    std::optional<int> retryAfter{};

    static FakeError overloaded(std::optional<int> retryAfter = {});
    static FakeError rateLimited(int retryAfter);
    static FakeError server(int status = 500);
};

class FakeMessagesServer {
public:
    static constexpr std::string_view version = "2026-10-21";
    // The largest max_tokens of the current models.
    static constexpr std::int64_t maxOutputTokens = 128000;

    explicit FakeMessagesServer(FakeHTTPServer::Options options = {});
    ~FakeMessagesServer();
    FakeMessagesServer(const FakeMessagesServer&) = delete;
    FakeMessagesServer& operator=(const FakeMessagesServer&) = delete;

    // Root URL of the service, as the clients take it.
    std::string baseURL() const { return http_.url(); }
    FakeHTTPServer& http() { return http_; }

    void enqueueMessage(FakeMessage message);
    void enqueueError(FakeError error);
    // Raw answers, sent as they are.
    void enqueueStream(std::vector<FakeChunk> chunks, bool disconnectMidStream = false);
    // A whole answer: a JSON error body, or a non-streamed message.
    void enqueueAnswer(int status, std::string body);
    // Any raw response (a dropped connection, a late answer).
    void enqueueRaw(FakeResponse response);

    std::vector<RecordedRequest> requests() const { return http_.requests(); }
    bool waitForRequests(std::size_t count) const { return http_.waitForRequests(count); }
    // Requests the service would have refused, with the reason it gives.
    std::vector<std::string> refusals() const;

    // What is wrong with request `index` as a Messages API call with `key`: method, path,
    // headers, and the body against the version's rules. Empty when nothing is.
    std::vector<std::string> problems(std::size_t index, std::string_view key) const;

    // The rules a request body breaks (the texts the service gives), empty for a good one.
    static std::vector<std::string> bodyProblems(std::string_view body);

    // The documented error body of the service.
    static std::string errorBody(std::string_view type, std::string_view message, std::string_view requestID);

    struct Script;

private:
    FakeHTTPServer http_;
    std::shared_ptr<Script> script_;
};

} // namespace kelvane::test
