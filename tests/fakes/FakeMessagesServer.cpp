#include "fakes/FakeMessagesServer.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace kelvane::test {

namespace {

std::string event(std::string_view name, const nlohmann::json& data)
{
    return "event: " + std::string(name) + "\ndata: " + data.dump() + "\n\n";
}

} // namespace

std::string SSE::messageStart(std::int64_t input, std::int64_t cacheRead, std::int64_t cacheWrite, std::int64_t output)
{
    return event("message_start", {{"type", "message_start"},
                                   {"message",
                                    {{"id", "msg_fake"},
                                     {"type", "message"},
                                     {"role", "assistant"},
                                     {"content", nlohmann::json::array()},
                                     {"usage",
                                      {{"input_tokens", input},
                                       {"cache_read_input_tokens", cacheRead},
                                       {"cache_creation_input_tokens", cacheWrite},
                                       {"output_tokens", output}}}}}});
}

std::string SSE::textDelta(std::string_view text)
{
    return event("content_block_delta", {{"type", "content_block_delta"},
                                         {"index", 0},
                                         {"delta", {{"type", "text_delta"}, {"text", std::string(text)}}}});
}

std::string SSE::messageDelta(std::optional<std::string> stopReason, std::optional<std::int64_t> outputTokens)
{
    nlohmann::json data{{"type", "message_delta"}, {"delta", nlohmann::json::object()}};
    if (stopReason) data["delta"]["stop_reason"] = *stopReason;
    if (outputTokens) data["usage"] = {{"output_tokens", *outputTokens}};
    return event("message_delta", data);
}

std::string SSE::messageStop() { return event("message_stop", {{"type", "message_stop"}}); }

std::string SSE::error(std::string_view message)
{
    return event("error",
                 {{"type", "error"}, {"error", {{"type", "overloaded_error"}, {"message", std::string(message)}}}});
}

std::string SSE::ping() { return event("ping", {{"type", "ping"}}); }

std::vector<std::string> SSE::deltas(std::string_view text, std::size_t size)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = std::min(text.size(), i + size);
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        out.push_back(textDelta(text.substr(i, end - i)));
        i = end;
    }
    return out;
}

FakeMessagesServer::FakeMessagesServer(FakeHTTPServer::Options options) : http_(std::move(options)) {}

void FakeMessagesServer::enqueueStream(std::vector<FakeChunk> chunks, bool disconnectMidStream)
{
    FakeResponse response;
    response.status = 200;
    response.headers = {{"content-type", "text/event-stream"}, {"cache-control", "no-cache"}};
    response.chunks = std::move(chunks);
    response.disconnectMidStream = disconnectMidStream;
    http_.enqueue(std::move(response));
}

void FakeMessagesServer::enqueueAnswer(int status, std::string body)
{
    FakeResponse response;
    response.status = status;
    response.headers = {{"content-type", "application/json"}};
    response.body = std::move(body);
    http_.enqueue(std::move(response));
}

std::vector<std::string> FakeMessagesServer::problems(std::size_t index, std::string_view key) const
{
    std::vector<std::string> out;
    auto all = http_.requests();
    if (index >= all.size()) return {"no request " + std::to_string(index)};
    const RecordedRequest& r = all[index];
    if (r.method != "POST") out.push_back("method " + r.method);
    if (r.target != "/v1/messages") out.push_back("target " + r.target);
    if (r.header("content-type") != "application/json") out.push_back("content-type " + r.header("content-type"));
    if (r.header("anthropic-version") != "2026-10-21")
        out.push_back("anthropic-version " + r.header("anthropic-version"));
    if (r.header("x-api-key") != key) out.push_back("x-api-key differs");
    auto body = nlohmann::json::parse(r.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) out.push_back("body is no JSON object");
    return out;
}

} // namespace kelvane::test
