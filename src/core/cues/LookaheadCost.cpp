/*
 * Estimates calls and dollars for a stretch of speech: the tighter of two limits gives the calls,
 * and each kind of token is charged at its own rate for the chosen model.
 */
#include "core/cues/LookaheadCost.hpp"

#include <algorithm>
#include <cmath>

#include "core/translation/ClaudePrices.hpp"

namespace kelvane {

LookaheadCost::Estimate LookaheadCost::estimate(const LookaheadSettings& settings, std::int64_t stableTokens,
                                                double minutes)
{
    const double seconds = minutes * 60;
    // Intervals below 0.5 s count as two calls per second, so zero is never a divisor.
    const double byTime = settings.minInterval >= 0.5 ? seconds / settings.minInterval : 2 * seconds;
    const double byWords =
        seconds * wordsPerSecond / static_cast<double>(std::max<std::int64_t>(settings.minNewWords, 1));
    // For 60 minutes, 1.5 s and 8 words: 2400 by time, 1035 by words, so 1035 calls, 12 writes and
    // 1023 reads.
    const auto calls = static_cast<std::int64_t>(std::round(std::min(byTime, byWords)));
    const auto writes = static_cast<std::int64_t>(std::ceil(minutes / 5));
    const auto reads = std::max<std::int64_t>(calls - writes, 0);
    const auto price = ClaudePrices::price(settings.model);
    // The prices are per million tokens, hence the division.
    const double usd = (static_cast<double>(calls * volatileTokens) * price.input +
                        static_cast<double>(calls * outputTokens) * price.output +
                        static_cast<double>(reads * stableTokens) * price.cacheRead +
                        static_cast<double>(writes * stableTokens) * price.cacheWrite) /
                       1'000'000;
    return {calls, usd};
}

} // namespace kelvane
