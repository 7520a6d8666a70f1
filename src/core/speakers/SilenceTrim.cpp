/*
 * Finds where speech starts and ends from the peaks of short frames, then cuts or pads around it,
 * or takes time out of long pauses. analysis does the measuring for blockLayout, trim and
 * shortenPauses, using a loud and a soft threshold derived from the overall peak. Loud frames mark
 * the speech itself; soft ones extend it over quiet attacks and decays. When analysis finds
 * nothing loud enough, trim and shortenPauses return the input unchanged and blockLayout returns
 * nothing. Positions are counted partly in frames and partly in samples, so watch the unit when
 * changing a formula.
 */
#include "core/speakers/SilenceTrim.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvane::SilenceTrim {

namespace {

// These four count analysis frames of `fade` seconds, here 5 ms, so 50 frames are about 250 ms.
// Changing `fade` changes these durations too.
constexpr std::int64_t pauseDecayFrames = 50;
constexpr std::int64_t decayTailFrames = 8;
constexpr std::int64_t onsetGuardFrames = 6;
constexpr std::int64_t attackLookbackFrames = 30;

// Rounds to the nearest frame, so 0.25 s gives 50; negative and non-finite durations give 0.
std::int64_t framesOf(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0) return 0;
    return std::llround(seconds / fade);
}

std::int64_t truncated(double v) { return std::isfinite(v) ? static_cast<std::int64_t>(v) : 0; }
std::int64_t rounded(double v) { return std::isfinite(v) ? std::llround(v) : 0; }

// The fields a and b are frame indices of the first and last loud frame. lastLoudEnd, decayEnd and
// onset are sample indices, the two ends being exclusive.
struct Analysis {
    std::int64_t count = 0;
    std::int64_t frame = 1;
    std::vector<std::int32_t> peaks;
    Thresholds limits;
    std::int64_t a = 0;
    std::int64_t b = 0;
    std::int64_t lastLoudEnd = 0;
    std::int64_t decayEnd = 0;
    std::int64_t onset = 0;
};

std::optional<Analysis> analysis(std::span<const std::int16_t> samples, double sampleRate, double maxDecaySeconds)
{
    if (samples.empty() || !(sampleRate > 0)) return std::nullopt;
    std::int32_t peak = 0;
    // Widened before abs, because the magnitude of -32768 does not fit in 16 bits.
    for (std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<std::int32_t>(s)));
    Analysis r;
    r.limits = thresholds(peak);
    // Beyond this point at least one frame peak is above loud, which is why the two scans for a
    // and b need no bounds check. With the floor of 16, a peak of 16 or less ends here.
    if (r.limits.loud >= peak) return std::nullopt;
    r.count = static_cast<std::int64_t>(samples.size());
    r.frame = std::max<std::int64_t>(truncated(sampleRate * fade), 1);
    r.peaks = framePeaks(samples, r.frame);
    const auto& P = r.peaks;
    const auto frames = static_cast<std::int64_t>(P.size());
    r.a = 0;
    while (P[static_cast<std::size_t>(r.a)] <= r.limits.loud) ++r.a;
    r.b = frames - 1;
    while (P[static_cast<std::size_t>(r.b)] <= r.limits.loud) --r.b;
    // The last frame may be shorter than the others, so its end is limited to the sample count.
    r.lastLoudEnd = std::min(r.frame * (r.b + 1), r.count);
    r.decayEnd = r.lastLoudEnd;
    const std::int64_t searchEnd = std::min(frames - 1, r.b + framesOf(maxDecaySeconds));
    // Takes the last frame above soft within the window, so a brief dip does not end the decay
    // early.
    for (std::int64_t j = r.b + 1; j <= searchEnd; ++j)
        if (P[static_cast<std::size_t>(j)] > r.limits.soft) r.decayEnd = std::min(r.frame * (j + 1), r.count);
    const std::int64_t earliest = std::max<std::int64_t>(r.a - attackLookbackFrames, 0);
    std::int64_t f = r.a;
    // Walks back from the first loud frame to the nearest soft one, bridging up to two quiet
    // frames. From a = 40 with soft frames 39, 37 and 33 it stops at 37, as three quiet frames lie
    // before that.
    for (;;) {
        std::int64_t next = -1;
        for (std::int64_t k = f - 1; k >= f - 3 && k >= earliest; --k)
            if (P[static_cast<std::size_t>(k)] > r.limits.soft) {
                next = k;
                break;
            }
        if (next < 0) break;
        f = next;
    }
    r.onset = r.frame * f;
    return r;
}

// Rises from near 0 to near 1 for l from 0 to n - 1. The half-sample offset makes the curve
// symmetric, so the gains at l and n - 1 - l add up to 1. n must not be zero.
double raisedCosine(std::int64_t l, std::int64_t n)
{
    return 0.5 - 0.5 * std::cos((static_cast<double>(l) + 0.5) * std::numbers::pi / static_cast<double>(n));
}

std::int16_t scaledSample(std::int16_t x, double factor)
{
    return static_cast<std::int16_t>(std::clamp<double>(std::round(x * factor), -32768, 32767));
}

} // namespace

// A peak of 20000 gives loud 200 and soft 63. For a peak of 1000 both fall to the floor of 16.
Thresholds thresholds(std::int32_t peak)
{
    return Thresholds{
        std::max<std::int32_t>(absoluteFloor, static_cast<std::int32_t>(std::llround(peak * relativeThreshold))),
        std::max<std::int32_t>(absoluteFloor, static_cast<std::int32_t>(std::llround(peak * decayThreshold)))};
}

std::vector<std::int32_t> framePeaks(std::span<const std::int16_t> samples, std::int64_t frame)
{
    const auto size = static_cast<std::size_t>(std::max<std::int64_t>(frame, 1));
    std::vector<std::int32_t> peaks;
    peaks.reserve(samples.size() / size + 1);
    for (std::size_t i = 0; i < samples.size(); i += size) {
        std::int32_t p = 0;
        const std::size_t end = std::min(samples.size(), i + size);
        for (std::size_t k = i; k < end; ++k) p = std::max(p, std::abs(static_cast<std::int32_t>(samples[k])));
        peaks.push_back(p);
    }
    return peaks;
}

// Reports the borders that trim uses for Edges::block, so both formulas must change together. At
// 16000 Hz, an onset at 800 and a lead of 0.1 s give a start of -800.
std::optional<BlockLayout> blockLayout(std::span<const std::int16_t> samples, double sampleRate, double leadSeconds,
                                       double maxDecaySeconds)
{
    const auto r = analysis(samples, sampleRate, maxDecaySeconds);
    if (!r) return std::nullopt;
    return BlockLayout{r->onset - rounded(sampleRate * leadSeconds), r->decayEnd + rounded(sampleRate * blockFade),
                       r->onset, r->decayEnd};
}

std::vector<std::int16_t> trim(std::span<const std::int16_t> samples, double sampleRate, double leadSeconds,
                               double tailSeconds, double maxDecaySeconds, Edges edges)
{
    const std::vector<std::int16_t> input(samples.begin(), samples.end());
    const auto r = analysis(samples, sampleRate, maxDecaySeconds);
    if (!r) return input;
    const std::int64_t count = r->count;

    if (edges == Edges::short_) {
        // The tight cut measures its lead from the first loud frame, not from the softer onset.
        const std::int64_t start = r->frame * r->a - truncated(sampleRate * leadSeconds);
        // The later end wins. At 16000 Hz with a tail of 0.08 s, a loud end at 8000 and a decay
        // end at 9600 give 9280 and 10240, so the cut falls at 10240.
        const std::int64_t stop = std::max(r->lastLoudEnd + truncated(sampleRate * tailSeconds),
                                           r->decayEnd + truncated(sampleRate * decayTail));
        if (start <= 0 && stop >= count) return input;
        const std::int64_t from = std::max<std::int64_t>(start, 0);
        const std::int64_t to = std::min(stop, count);
        if (to <= from) return {};
        std::vector<std::int16_t> kept(input.begin() + from, input.begin() + to);
        const auto keptCount = static_cast<std::int64_t>(kept.size());
        // A side is faded only if something was cut there. Limiting each fade to half the kept
        // samples stops the two from overlapping.
        if (start > 0) {
            const std::int64_t n = std::min(truncated(sampleRate * fade), keptCount / 2);
            for (std::int64_t l = 0; l < n; ++l) {
                auto& x = kept[static_cast<std::size_t>(l)];
                x = static_cast<std::int16_t>(l * x / n);
            }
        }
        if (stop < count) {
            // The first limit keeps the fade behind the last loud frame, so the speech itself is
            // not turned down.
            const std::int64_t n = std::min({to - r->lastLoudEnd, keptCount / 2, truncated(sampleRate * fadeOut)});
            for (std::int64_t l = 0; l < n; ++l) {
                auto& x = kept[static_cast<std::size_t>(keptCount - 1 - l)];
                x = static_cast<std::int16_t>(l * x / n);
            }
        }
        return kept;
    }

    const std::int64_t leadSamples = rounded(sampleRate * leadSeconds);
    const std::int64_t pad = rounded(sampleRate * blockFade);
    const std::int64_t start = r->onset - leadSamples;
    const std::int64_t stop = r->decayEnd + pad;
    if (stop <= start) return {};
    // Starts as zeros, so the parts of the block that lie before or after the input stay silent.
    std::vector<std::int16_t> out(static_cast<std::size_t>(stop - start), 0);
    for (std::int64_t i = std::max<std::int64_t>(start, 0); i < std::min(stop, count); ++i)
        out[static_cast<std::size_t>(i - start)] = input[static_cast<std::size_t>(i)];
    const auto size = static_cast<std::int64_t>(out.size());
    // Limited to the lead, so the gain is back to full before the onset.
    const std::int64_t fadeIn = std::min({size, leadSamples, pad});
    for (std::int64_t l = 0; l < fadeIn; ++l) {
        auto& x = out[static_cast<std::size_t>(l)];
        x = scaledSample(x, raisedCosine(l, fadeIn));
    }
    // The pad begins at decayEnd, so a fade of that length leaves the decay before it untouched.
    const std::int64_t fadeOutLength = std::min(size, pad);
    for (std::int64_t l = 0; l < fadeOutLength; ++l) {
        auto& x = out[static_cast<std::size_t>(size - 1 - l)];
        x = scaledSample(x, raisedCosine(l, fadeOutLength));
    }
    return out;
}

AudioChunk trim(const AudioChunk& chunk)
{
    return AudioChunk{trim(chunk.samples, chunk.sampleRate, lead, tail, maxDecay, Edges::block), chunk.sampleRate,
                      chunk.time};
}

std::vector<std::int16_t> shortenPauses(std::span<const std::int16_t> samples, double sampleRate, double maxPause)
{
    const std::vector<std::int16_t> input(samples.begin(), samples.end());
    if (!(maxPause > 0)) return input;
    const auto r = analysis(samples, sampleRate, maxDecay);
    if (!r) return input;
    const auto& P = r->peaks;
    const auto peakAt = [&](std::int64_t i) { return P[static_cast<std::size_t>(i)]; };
    const std::int32_t loud = r->limits.loud;
    const std::int32_t soft = r->limits.soft;
    const std::int64_t F = r->frame;
    const std::int64_t count = r->count;
    // At least one frame, so a very small maxPause still leaves part of a pause.
    const std::int64_t maxFrames = std::max<std::int64_t>(framesOf(maxPause), 1);

    // Sample positions: cutStart to cutEnd is taken out, while soundEnd and onsetStart are the
    // limits that the cross-fade may not cross.
    struct Cut {
        std::int64_t cutStart, cutEnd, soundEnd, onsetStart;
    };
    std::vector<Cut> cuts;
    std::int64_t j = r->a;
    // Frame b is loud, so a quiet run that starts before it ends at b or earlier, and the inner
    // scan needs no bounds check.
    while (j <= r->b) {
        if (peakAt(j) > loud) {
            ++j;
            continue;
        }
        std::int64_t e = j;
        while (peakAt(e) <= loud) ++e;
        const std::int64_t run = e - j;
        if (run > maxFrames) {
            const std::int64_t excess = run - maxFrames;
            std::int64_t s = j;
            // Steps over the decay of the sound before the pause, so that it is not cut off.
            for (std::int64_t steps = 0; steps < pauseDecayFrames && s < e && peakAt(s) > soft; ++steps) ++s;
            const std::int64_t lo = std::min(s + decayTailFrames, e);
            std::int64_t h = lo;
            if (s + decayTailFrames < e) {
                // Steps back from the next loud frame over its soft attack; this is skipped when
                // the decay and its tail already fill the pause.
                h = e;
                for (std::int64_t steps = 0; steps < pauseDecayFrames && h > lo && peakAt(h - 1) > soft; ++steps) --h;
            }
            const std::int64_t hi = std::max(h - onsetGuardFrames, lo);
            const std::int64_t room = hi - lo;
            // If the protected edges leave less room than the excess, the pause stays longer than
            // maxPause.
            const std::int64_t cut = std::min(excess, room);
            if (cut > 0) {
                // Centres the cut in the free room. For quiet frames 200 to 380, a limit of 100,
                // lo = 218 and hi = 370, the room is 152 and the cut 80, so frames 254 to 334 go
                // and 100 remain.
                const std::int64_t first = lo + (room - cut) / 2;
                cuts.push_back(Cut{F * first, std::min(F * (first + cut), count), F * s, std::min(F * h, count)});
            }
        }
        j = e;
    }
    if (cuts.empty()) return input;

    const std::int64_t q = truncated(sampleRate * crossfade) / 2;
    std::vector<std::int16_t> out;
    out.reserve(input.size());
    std::int64_t g = 0;
    for (const Cut& c : cuts) {
        // f is half the cross-fade length, reduced until the fade stays clear of the sounds on
        // both sides, of the samples already used up to g, and of the input's end. Zero means a
        // plain join.
        const std::int64_t f = std::max<std::int64_t>(
            0, std::min({q, c.cutStart - std::max(c.soundEnd, g), c.onsetStart - c.cutEnd, count - c.cutEnd}));
        out.insert(out.end(), input.begin() + g, input.begin() + (c.cutStart - f));
        // Writes 2f samples that blend the surroundings of both cut edges. As copying stops f
        // before the cut and resumes f after it, the output loses exactly cutEnd - cutStart
        // samples.
        for (std::int64_t l = 0; l < 2 * f; ++l) {
            const double theta = (static_cast<double>(l) + 0.5) * std::numbers::pi / static_cast<double>(4 * f);
            // The squares of the two gains add up to 1, which holds the power steady for unrelated
            // signals. The gains themselves can add up to about 1.41, hence the clamp.
            const double v = std::cos(theta) * input[static_cast<std::size_t>(c.cutStart - f + l)] +
                             std::sin(theta) * input[static_cast<std::size_t>(c.cutEnd - f + l)];
            out.push_back(static_cast<std::int16_t>(std::clamp<double>(std::round(v), -32768, 32767)));
        }
        // Stays at or before this cut's onsetStart, so it cannot pass the start of the next cut.
        g = c.cutEnd + f;
    }
    out.insert(out.end(), input.begin() + g, input.end());
    return out;
}

AudioChunk shortenPauses(const AudioChunk& chunk, double maxPause)
{
    return AudioChunk{shortenPauses(chunk.samples, chunk.sampleRate, maxPause), chunk.sampleRate, chunk.time};
}

} // namespace kelvane::SilenceTrim
