#pragma once

#include <cstdint>

namespace kelvane {

// The token counts one request of the language model reports.
struct TokenUsage {
    std::int64_t input = 0;
    std::int64_t output = 0;
    // Input tokens read from the service's prompt cache.
    std::int64_t cacheRead = 0;
    // Input tokens written to the prompt cache.
    std::int64_t cacheWrite = 0;

    std::int64_t total() const { return input + output + cacheRead + cacheWrite; }

    bool operator==(const TokenUsage&) const = default;
};

} // namespace kelvane
