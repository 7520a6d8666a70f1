/*
 * Slides a frame over the samples, scores each candidate lag by how well the frame matches a copy
 * of itself shifted by that lag, and turns the best lag of a voiced frame into a frequency.
 * pitchDot supplies both the energies and the correlation sums. Taking the median keeps a few
 * frames with an octave error from moving the result. Nothing is kept between calls.
 */
#include "core/speakers/PitchEstimator.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace kelvane::PitchEstimator {

namespace {

// Eight partial sums, so the products do not wait on one another; the sum stays in single
// precision.
float pitchDot(const float* a, const float* b, std::size_t n)
{
    float s[8] = {};
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (std::size_t k = 0; k < 8; ++k) s[k] += a[i + k] * b[i + k];
    float total = ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
    for (; i < n; ++i) total += a[i] * b[i];
    return total;
}

} // namespace

std::optional<double> medianF0(std::span<const float> samples, double sampleRate)
{
    if (!(sampleRate > 0)) return std::nullopt;
    const auto frame = static_cast<std::size_t>(sampleRate * frameSeconds);
    const auto hop = static_cast<std::size_t>(sampleRate * hopSeconds);
    const auto minLag = static_cast<std::size_t>(sampleRate / highestHz);
    const auto maxLag = static_cast<std::size_t>(sampleRate / lowestHz);
    // A zero hop would never advance, and a zero lag would match the frame with itself. At 16000
    // Hz the lags run from 50 to 228.
    if (frame == 0 || hop == 0 || maxLag < minLag || minLag < 1) return std::nullopt;
    std::vector<double> voiced;
    const float* x = samples.data();
    // Reserving maxLag samples past the frame keeps the reads at the largest lag inside the span.
    for (std::size_t start = 0; start + frame + maxLag <= samples.size(); start += hop) {
        const float* f = x + start;
        const float energy = pitchDot(f, f, frame);
        if (!(energy / static_cast<float>(frame) > minPower)) continue;
        // The lagged frame's energy slides along with the lag instead of being summed afresh.
        float lagged = pitchDot(f + minLag, f + minLag, frame);
        float best = 0;
        std::size_t bestLag = 0;
        for (std::size_t lag = minLag; lag <= maxLag; ++lag) {
            if (lag > minLag) {
                const float out = f[lag - 1];
                const float in = f[lag - 1 + frame];
                // Rounding can push the running sum below zero, which would make the square root
                // NaN.
                lagged = std::max(0.0f, lagged - out * out + in * in);
            }
            const float num = pitchDot(f, f + lag, frame);
            const float den = std::sqrt(energy * lagged);
            const float c = den < 1e-9f ? num / 1e-9f : num / den;
            // Strictly greater, so on a tie the shorter lag, and with it the higher pitch, stays.
            if (c > best) {
                best = c;
                bestLag = lag;
            }
        }
        if (best > voicedCorrelation && bestLag >= 1) voiced.push_back(sampleRate / static_cast<double>(bestLag));
    }
    if (voiced.size() < static_cast<std::size_t>(minVoicedFrames)) return std::nullopt;
    std::sort(voiced.begin(), voiced.end());
    // For an even count this is the upper of the two middle values: six values give the fourth.
    return voiced[voiced.size() / 2];
}

} // namespace kelvane::PitchEstimator
