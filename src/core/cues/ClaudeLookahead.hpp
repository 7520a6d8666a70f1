#pragma once

// The look-ahead on the Anthropic Messages API: a fast model, at most 400 output tokens, low
// effort, the stable prompt as a cached system block, a time-out of 6 s. The key is read for
// every request, so a key entered or removed while the service runs counts from the next one.
//
// Configure before sharing; concurrent asks share only the HTTP client and the key provider,
// which must be callable from any thread.

#include <chrono>
#include <optional>
#include <string>

#include "core/cues/ClaudeExchange.hpp"
#include "core/cues/LookaheadClient.hpp"
#include "core/http/HTTPClient.hpp"
#include "core/translation/ClaudeAPI.hpp"

namespace kelvane {

class ClaudeLookahead final : public LookaheadClient {
public:
    using KeyProvider = ClaudeExchange::KeyProvider;
    // Bytes of an error answer's body that the failure text quotes.
    static constexpr std::size_t errorExcerpt = 200;

    ClaudeLookahead(std::string model, std::string baseURL, KeyProvider apiKeyProvider, HTTPClient session);

    std::string name() const override { return "Claude"; }
    bool isAvailable() const override;
    // Never retries and never logs; the coordinator counts and logs failures. An answer without
    // a readable object is LookaheadAnswer::none with its usage, cost, latency and text.
    boost::asio::awaitable<LookaheadAnswer> ask(LookaheadRequest request) override;

    JSON body(const LookaheadRequest& request) const;

    std::string model;
    std::string baseURL;
    KeyProvider apiKeyProvider;
    HTTPClient session;
    int maxTokens = ClaudeAPI::lookaheadMaxTokens;
    std::chrono::milliseconds timeout = ClaudeAPI::lookaheadTimeout;
};

} // namespace kelvane
