#pragma once

// One whole-answer request of the look-ahead or the director to the Messages API, shared by
// both clients: the key read anew for the request, a time-out that closes the connection,
// the service's refusals as TranslationError, and the answer's texts and counts.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/http/HTTPClient.hpp"
#include "core/records/TokenUsage.hpp"

namespace kelvane {

struct ClaudeExchange {
    using KeyProvider = std::function<std::optional<std::string>()>;

    struct Reply {
        TokenUsage usage;
        // The texts of the "text" blocks, joined without separator.
        std::string text;
        // The "thinking" blocks, each trimmed, joined by a blank line; none when all are empty.
        std::optional<std::string> thinking;
        std::optional<std::int64_t> thinkingTokens;
        std::optional<std::string> stopReason;
        // Seconds from sending to having read the answer.
        double latency = 0;
    };

    // Fails with TranslationError: unavailable ("kein Schlüssel" without sending anything;
    // "HTTP <status>" for 429 and 5xx), badResponse ("HTTP <status>: " and the first
    // `excerptBytes` of the body; "kein JSON"), timeout (the connection is closed and a late
    // answer dropped), refused; a transport failure or unreadable JSON with its own error.
    static boost::asio::awaitable<Reply> send(HTTPClient session, std::string baseURL, KeyProvider apiKeyProvider,
                                              std::string body, std::chrono::milliseconds timeout,
                                              std::size_t excerptBytes);

    // Whether the provider has a key that is not empty.
    static bool hasKey(const KeyProvider& apiKeyProvider);

    ClaudeExchange() = delete;
};

} // namespace kelvane
