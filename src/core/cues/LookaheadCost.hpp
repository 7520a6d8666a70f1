#pragma once

#include <cstdint>

#include "core/settings/LookaheadSettings.hpp"

namespace kelvane {

// What an hour of look-ahead costs, as the status page estimates it.
struct LookaheadCost {
    static constexpr double speechMinutes = 60.0;
    static constexpr double wordsPerSecond = 2.3;
    // Uncached input and output tokens of one call.
    static constexpr std::int64_t volatileTokens = 260;
    static constexpr std::int64_t outputTokens = 45;

    struct Estimate {
        std::int64_t calls = 0;
        double usd = 0;
        bool operator==(const Estimate&) const = default;
    };

    // Calls are limited by the least interval and by the new words each needs; the stable
    // text is written to the cache once per started five minutes and read by every other call.
    static Estimate estimate(const LookaheadSettings& settings, std::int64_t stableTokens, double minutes);

    LookaheadCost() = delete;
};

} // namespace kelvane
