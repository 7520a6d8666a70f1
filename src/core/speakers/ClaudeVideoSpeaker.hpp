#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/http/HTTPClient.hpp"
#include "core/speakers/VideoSpeakerClient.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The picture and text judge over the Anthropic Messages API: a fixed system prompt, a strict
// answer schema, pictures as Base64 JPEG image blocks, a short time-out. The system prompt and
// the last reference picture carry the cache marker, so successive questions about one speaker
// reuse the cached prefix. No retries: the session counts failures.
//
// Immutable while in use; `apiKeyProvider` is called once per request and per isAvailable(),
// from any thread, and its key is neither stored nor logged here.
class ClaudeVideoSpeaker final : public VideoSpeakerClient {
public:
    using KeyProvider = std::function<std::optional<std::string>()>;

    ClaudeVideoSpeaker(std::string model, std::string baseURL, KeyProvider apiKeyProvider, HTTPClient session);

    static constexpr std::chrono::seconds timeout{5};
    static constexpr int maxTokens = 200;

    static const std::string& pictureSystem();
    static const std::string& textSystem();
    static const JSON& pictureSchema();
    static const JSON& textSchema();

    JSON frameBody(const VideoFrameRequest& request) const;
    JSON textBody(const SpeakerTextRequest& request) const;

    std::string name() const override { return "Claude"; }
    bool isAvailable() const override;
    boost::asio::awaitable<VideoVerdict> frame(VideoFrameRequest request) override;
    boost::asio::awaitable<SpeakerTextExpectation> text(SpeakerTextRequest request) override;

    const std::string& model() const { return model_; }

    struct Reply {
        std::string text;
        TokenUsage usage;
        double latency = 0;
    };
    // A complete response body read as the service answers; throws TranslationError.
    static Reply readAnswer(int status, const std::string& body);

private:
    JSON body(const std::string& system, const JSON& schema, JSON content) const;
    boost::asio::awaitable<Reply> send(JSON body) const;

    std::string model_;
    std::string baseURL_;
    KeyProvider apiKeyProvider_;
    HTTPClient session_;
};

} // namespace kelvane
