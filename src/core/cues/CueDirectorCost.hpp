#pragma once

#include <cstdint>
#include <string_view>

namespace kelvane {

// What the director costs for a span of speech, as the status page estimates it.
struct CueDirectorCost {
    static constexpr double callsPerMinute = 7.0;
    static constexpr std::int64_t volatileTokens = 900;
    static constexpr std::int64_t outputTokens = 400;

    struct Estimate {
        std::int64_t calls = 0;
        double usd = 0;
        bool operator==(const Estimate&) const = default;
    };

    // The stable prompt is written to the cache once per started five minutes and read by
    // every other call.
    static Estimate estimate(std::string_view model, std::int64_t stableTokens, double minutes);

    CueDirectorCost() = delete;
};

} // namespace kelvane
