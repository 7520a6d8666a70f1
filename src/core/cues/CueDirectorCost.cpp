/*
 * Prices a span of speech by counting calls, then charging fresh input, output, cache reads and
 * cache writes each at the model's own rate per million tokens.
 */
#include "core/cues/CueDirectorCost.hpp"

#include <algorithm>
#include <cmath>

#include "core/translation/ClaudePrices.hpp"

namespace kelvane {

CueDirectorCost::Estimate CueDirectorCost::estimate(std::string_view model, std::int64_t stableTokens, double minutes)
{
    const auto calls = static_cast<std::int64_t>(std::round(minutes * callsPerMinute));
    const auto writes = static_cast<std::int64_t>(std::ceil(minutes / 5));
    // Ten minutes give 70 calls, 2 writes and 68 reads; 0.05 minutes round to 0 calls but still 1
    // write, so the floor keeps reads from going negative.
    const auto reads = std::max<std::int64_t>(calls - writes, 0);
    const auto p = ClaudePrices::price(model);
    const double usd =
        (static_cast<double>(calls * volatileTokens) * p.input + static_cast<double>(calls * outputTokens) * p.output +
         static_cast<double>(reads * stableTokens) * p.cacheRead +
         static_cast<double>(writes * stableTokens) * p.cacheWrite) /
        1'000'000;
    return {calls, usd};
}

} // namespace kelvane
