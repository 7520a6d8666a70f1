/*
 * Quiets breaths and lengthens abrupt endings in synthesized speech. For breaths, detect measures
 * short overlapping frames, gathers runs of quiet unvoiced ones and keeps the runs whose length,
 * level and zero crossings fit; apply then turns those sample ranges down with soft edges. For
 * endings, endLevel tells how loud the sound still is just before it stops, and extend replaces
 * the last moment with a decaying tail built from the 30 ms before it. Levels are relative to the
 * loudest part of the given samples, so the same sound can be judged differently in another
 * excerpt.
 */
#include "core/speakers/SpeechShaping.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvane {

namespace {

using Range = std::pair<std::int64_t, std::int64_t>;

// Largest normalised autocorrelation of `a` over lags [minLag, maxLag); 0 when none.
double bestCorrelation(const std::vector<double>& a, std::int64_t minLag, std::int64_t maxLag)
{
    // Lags stay below half the window, so more than half of it still overlaps. Dividing by the
    // energy of both stretches makes the result independent of loudness: an exact repeat gives 1.
    const auto n = static_cast<std::int64_t>(a.size());
    double best = 0;
    for (std::int64_t k = minLag; k < std::min(n / 2, maxLag); ++k) {
        double num = 0, e1 = 0, e2 = 0;
        for (std::int64_t l = 0; l < n - k; ++l) {
            num += a[l] * a[l + k];
            e1 += a[l] * a[l];
            e2 += a[l + k] * a[l + k];
        }
        if (e1 * e2 == 0) continue;
        best = std::max(best, num / std::sqrt(e1 * e2));
    }
    return best;
}

// Needs two passes, since levels are in dB relative to the loudest frame: the first gathers
// energies, the second compares them with the maximum. Input shorter than one frame gives no
// frames.
std::vector<BreathSoftener::Frame> analysisBreathFrames(std::span<const std::int16_t> x, double rate, std::int64_t hop,
                                                        std::int64_t frame)
{
    std::vector<BreathSoftener::Frame> frames;
    const auto count = static_cast<std::int64_t>(x.size());
    if (count < frame) return frames;
    // Voicing is tested on every f-th sample, near 12 kHz. At 48 kHz f is 4, and lags 30 to 170
    // cover pitches from 400 down to about 70 Hz.
    const auto f = std::max<std::int64_t>(static_cast<std::int64_t>(std::round(rate / 12000)), 1);
    const auto minLag = std::max<std::int64_t>(static_cast<std::int64_t>(rate / f / 400), 1);
    const auto maxLag = std::max<std::int64_t>(static_cast<std::int64_t>(rate / f / 70), minLag + 1);
    std::vector<double> energies;
    for (std::int64_t start = 0; start + frame <= count; start += hop) {
        double e = 0;
        std::int64_t crossings = 0;
        for (std::int64_t i = start; i < start + frame; ++i) {
            e += static_cast<double>(x[i]) * x[i];
            if (i > start && ((x[i] < 0) != (x[i - 1] < 0))) ++crossings;
        }
        energies.push_back(e / static_cast<double>(frame));
        frames.push_back({0, static_cast<double>(crossings) / static_cast<double>(frame), false});
    }
    // The 1e-9 keeps the division and the logarithm finite for digital silence.
    const double ref = std::max(*std::max_element(energies.begin(), energies.end()), 1e-9);
    for (std::size_t j = 0; j < frames.size(); ++j) {
        auto& fr = frames[j];
        fr.db = 10 * std::log10(std::max(energies[j], 1e-9) / ref);
        // The correlation is costly, so it runs only at levels a breath can have. Louder frames
        // keep voiced false, which is why speechLike in detect accepts them by level alone.
        if (fr.db < BreathSoftener::minLevelDB || fr.db > BreathSoftener::maxLevelDB) continue;
        std::vector<double> a;
        const auto start = static_cast<std::int64_t>(j) * hop;
        for (std::int64_t i = 0; i < frame / f; ++i) a.push_back(x[start + i * f]);
        fr.voiced = bestCorrelation(a, minLag, maxLag) >= BreathSoftener::voicedStrength;
    }
    return frames;
}

// Least-squares slope, here in dB per second; fewer than two points give 0.
double slope(const std::vector<std::pair<double, double>>& points)
{
    if (points.size() < 2) return 0;
    double mt = 0, md = 0;
    for (auto [t, d] : points) {
        mt += t;
        md += d;
    }
    mt /= static_cast<double>(points.size());
    md /= static_cast<double>(points.size());
    double num = 0, den = 0;
    for (auto [t, d] : points) {
        num += (t - mt) * (d - md);
        den += (t - mt) * (t - mt);
    }
    return den == 0 ? 0 : num / den;
}

} // namespace

// Frames of 30 ms start every 10 ms, so one frame index stands for 0.01 s in the tests below.
std::vector<Range> BreathSoftener::detect(std::span<const std::int16_t> x, double rate)
{
    std::vector<Range> out;
    if (!(rate > 0)) return out;
    const auto hop = std::max<std::int64_t>(static_cast<std::int64_t>(rate * 0.01), 1);
    const auto frame = std::max<std::int64_t>(static_cast<std::int64_t>(rate * 0.03), 2);
    const auto frames = analysisBreathFrames(x, rate, hop, frame);
    const auto n = static_cast<std::int64_t>(frames.size());
    auto candidate = [&](std::int64_t i) {
        return frames[i].db >= minLevelDB && frames[i].db <= maxLevelDB && !frames[i].voiced;
    };
    auto speechLike = [&](std::int64_t i) {
        return frames[i].db > maxLevelDB || (frames[i].db >= minLevelDB && frames[i].voiced);
    };
    const auto count = static_cast<std::int64_t>(x.size());
    std::int64_t i = 0;
    while (i < n) {
        if (!candidate(i)) {
            ++i;
            continue;
        }
        const std::int64_t u = i;
        // The run reaches from u to its last candidate e. One or two frames below the minimum
        // level are bridged and a third ends the run; a loud or voiced frame ends it at once. As e
        // moves only on candidates, trailing quiet frames stay outside.
        std::int64_t e = u;
        for (std::int64_t k = u + 1; k < n; ++k) {
            if (candidate(k)) {
                e = k;
            } else if (frames[k].db < minLevelDB && k - e <= 2) {
                continue;
            } else {
                break;
            }
        }
        std::vector<double> levels;
        for (std::int64_t k = u; k <= e; ++k) levels.push_back(frames[k].db);
        std::vector<double> sorted = levels;
        std::sort(sorted.begin(), sorted.end());
        const auto runFrames = static_cast<std::int64_t>(sorted.size());
        // The 80th percentile gives the run's level without letting one loud frame rule it: with
        // 20 frames it is sorted[16].
        const double p80 = sorted[std::min<std::size_t>(sorted.size() - 1, static_cast<std::size_t>(runFrames * 0.8))];
        // Only frames within 10 dB of p80 enter the slope and the zero-crossing median, so a faint
        // onset or end doesn't distort them.
        std::vector<std::pair<double, double>> sustained;
        std::vector<double> zcs;
        for (std::int64_t k = u; k <= e; ++k)
            if (frames[k].db >= std::max(p80 - 10, minLevelDB)) {
                sustained.emplace_back(static_cast<double>(k) * 0.01, frames[k].db);
                zcs.push_back(frames[k].zc);
            }
        std::sort(zcs.begin(), zcs.end());
        const double zc = zcs.empty() ? 0 : zcs[zcs.size() / 2];
        // Takes at least 18 frames, 15 of them sustained, and a level falling no faster than 40 dB
        // per second. The 1e-9 lets a count that just meets its limit pass despite rounding.
        const bool breath = p80 >= minAudibleDB && static_cast<double>(runFrames) * 0.01 >= minSeconds - 1e-9 &&
                            static_cast<double>(sustained.size()) * 0.01 >= sustainedSeconds - 1e-9 &&
                            slope(sustained) >= minSlope && zc >= minZeroCrossing && zc <= maxZeroCrossing;
        if (breath) {
            // Each frame stands for the 10 ms around its centre. At 16 kHz a run from frame 10 to
            // 30 covers samples 1760 up to 5120.
            std::int64_t start = u * hop + frame / 2 - hop / 2;
            std::int64_t end = e * hop + frame / 2 + hop / 2;
            // Next to speech 50 ms stay untouched, so the edge of a word isn't turned down with
            // the breath.
            if (u > 0 && speechLike(u - 1)) start += static_cast<std::int64_t>(rate * protect);
            if (e + 1 < n && speechLike(e + 1)) end -= static_cast<std::int64_t>(rate * protect);
            start = std::max<std::int64_t>(start, 0);
            end = std::min(end, count);
            // A shorter range has no room for both ramps.
            if (end - start >= static_cast<std::int64_t>(2 * rate * ramp)) out.emplace_back(start, end);
        }
        i = e + 1;
    }
    return out;
}

std::vector<std::int16_t> BreathSoftener::apply(std::span<const std::int16_t> x, double rate, double reduction)
{
    std::vector<std::int16_t> out(x.begin(), x.end());
    const auto ranges = detect(x, rate);
    if (ranges.empty()) return out;
    // 18 dB gives g of about 0.126. The weight w is 0 at both edges and 1 from 30 ms inwards, so
    // the gain glides from 1 to g and back without a click. A reduction of 0 or more keeps the
    // gain at most 1, and the result within 16 bits.
    const double g = std::pow(10, -reduction / 20);
    const auto r = std::max<std::int64_t>(static_cast<std::int64_t>(rate * ramp), 1);
    for (auto [s, e] : ranges)
        for (std::int64_t k = s; k < e; ++k) {
            const std::int64_t d = std::min(k - s, e - 1 - k);
            const double w = d >= r ? 1 : 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(d) / r);
            out[k] = static_cast<std::int16_t>(std::round((1 - (1 - g) * w) * x[k]));
        }
    return out;
}

AudioChunk BreathSoftener::apply(const AudioChunk& chunk)
{
    return AudioChunk{BreathSoftener::apply(chunk.samples, chunk.sampleRate), chunk.sampleRate, chunk.time};
}

std::optional<VoiceTail::EndLevel> VoiceTail::endLevel(std::span<const std::int16_t> x, double rate)
{
    const auto count = static_cast<std::int64_t>(x.size());
    if (count == 0 || count <= static_cast<std::int64_t>(rate * 0.05)) return std::nullopt;
    std::int32_t peak = 0;
    for (auto s : x) peak = std::max(peak, std::abs(static_cast<std::int32_t>(s)));
    if (peak < 65) return std::nullopt;
    // Sound ends at the last sample above this floor, 70 dB under the peak. With a peak of 20000,
    // trailing samples up to 6 are passed over as silence.
    const double floor = peak * std::pow(10, -3.5);
    std::int64_t last = -1;
    for (std::int64_t i = count - 1; i >= 0; --i)
        if (std::abs(static_cast<std::int32_t>(x[i])) > floor) {
            last = i;
            break;
        }
    if (last < 0) return std::nullopt;
    const std::int64_t from = std::max<std::int64_t>(last - static_cast<std::int64_t>(rate * 0.015), 0);
    const std::int64_t to = std::max(from + 1, last - static_cast<std::int64_t>(rate * 0.005));
    std::int32_t m = 0;
    for (std::int64_t i = from; i < std::min(to, count); ++i)
        m = std::max(m, std::abs(static_cast<std::int32_t>(x[i])));
    return EndLevel{20 * std::log10(std::max(m, 1) / static_cast<double>(peak)), last + 1};
}

// An ending that has already sunk to abruptLevel is returned as it is. Otherwise the result is the
// input up to the splice, the tail, and one zero for each sample after the end, so trailing
// silence keeps its length. At 16 kHz the defaults add about 1232 samples.
std::vector<std::int16_t> VoiceTail::extend(std::span<const std::int16_t> x, double rate, double length, double decay)
{
    std::vector<std::int16_t> unchanged(x.begin(), x.end());
    if (!(rate > 0)) return unchanged;
    const auto level = endLevel(x, rate);
    if (!level || level->level <= abruptLevel) return unchanged;
    const std::int64_t end = level->end;
    const std::int64_t splice = std::max<std::int64_t>(end - static_cast<std::int64_t>(rate * 0.003), 0);
    const auto window = static_cast<std::int64_t>(rate * 0.03);
    const auto maxLag = static_cast<std::int64_t>(rate / 70);
    const auto minLag = static_cast<std::int64_t>(rate / 400);
    // The pitch search and the grains read 30 ms back from the splice; shorter input can't supply
    // that.
    if (window + maxLag >= splice) return unchanged;

    // Compares the window before the splice with itself, shifted by each lag; the best lag becomes
    // the pitch period.
    double best = -1;
    std::int64_t period = 0;
    for (std::int64_t lag = minLag; lag <= maxLag; ++lag) {
        double num = 0, e1 = 0, e2 = 0;
        for (std::int64_t j = splice - window; j < splice - lag; ++j) {
            num += static_cast<double>(x[j]) * x[j + lag];
            e1 += static_cast<double>(x[j]) * x[j];
            e2 += static_cast<double>(x[j + lag]) * x[j + lag];
        }
        const double c = e1 * e2 == 0 ? 0 : num / std::sqrt(e1 * e2);
        if (c > best) {
            best = c;
            period = lag;
        }
    }

    const auto n = static_cast<std::int64_t>(rate * length);
    const auto fade = static_cast<std::int64_t>(rate * 0.02);
    // The exponential never reaches 0, so the last 20 ms are also ramped down linearly; a bare cut
    // would click.
    auto envelope = [&](std::int64_t j) {
        const double e = std::exp(-static_cast<double>(j) / (rate * decay));
        return j < n - fade ? e : e * static_cast<double>(n - j) / static_cast<double>(std::max<std::int64_t>(fade, 1));
    };
    std::vector<double> tail(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), 0.0);
    if (best >= voicedCorrelation && period > 0) {
        // Repeats the last period before the splice: with a period of 100, j = 0 to 99 read it
        // through and j = 100 starts over.
        for (std::int64_t j = 0; j < n; ++j) tail[j] = envelope(j) * x[splice - period + (j % period)];
    } else {
        // Without a clear pitch, half-overlapping Hann grains are taken from changing places in
        // the window, as repeating one stretch would buzz. Their weights add up to 1: with g =
        // 128, sample 32 gets 0.5 from the grain at -64 and 0.5 from the one at 0.
        std::int64_t g = static_cast<std::int64_t>(rate * 0.008);
        if (g < 9) g = 8;
        // A fixed start state gives the same tail for the same input.
        std::uint32_t state = 12345;
        for (std::int64_t pos = -g / 2; pos < n; pos += std::max<std::int64_t>(g / 2, 1)) {
            state = state * 1664525u + 1013904223u;
            const std::int64_t offset = static_cast<std::int64_t>(state >> 8) % std::max<std::int64_t>(window - g, 1);
            const std::int64_t source = splice - window + offset;
            for (std::int64_t i = 0; i < g; ++i) {
                const std::int64_t at = pos + i;
                if (at < 0 || at >= n || source + i < 0 || source + i >= static_cast<std::int64_t>(x.size())) continue;
                const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / g);
                tail[at] += hann * x[source + i];
            }
        }
        for (std::int64_t j = 0; j < n; ++j) tail[j] *= envelope(j);
    }
    if (n > 0) {
        const double d = n < 3 ? 1 : static_cast<double>(n - 1);
        double y = tail[0];
        for (std::int64_t j = 0; j < n; ++j) {
            // The low-pass glides from 4000 to 400 Hz, about 1265 Hz halfway, so the tail grows
            // duller as it fades. Starting y at tail[0] avoids a dip at the join.
            const double cutoff = 4000 * std::pow(0.1, static_cast<double>(j) / d);
            const double a = std::exp(-2 * std::numbers::pi * cutoff / rate);
            y += (tail[j] - y) * (1 - a);
            tail[j] = y;
        }
    }
    std::vector<std::int16_t> out(x.begin(), x.begin() + splice);
    const auto cross = static_cast<std::int64_t>(rate * 0.002);
    auto clamp16 = [](double v) { return static_cast<std::int16_t>(std::clamp(std::round(v), -32768.0, 32767.0)); };
    for (std::int64_t j = 0; j < n; ++j) {
        double v = tail[j];
        if (j < cross && splice + j < static_cast<std::int64_t>(x.size())) {
            // The splice lies 3 ms before the end, so the 2 ms crossfade still has input samples
            // to blend with.
            const double k = (static_cast<double>(j) + 0.5) / static_cast<double>(cross);
            v = k * tail[j] + (1 - k) * x[splice + j];
        }
        out.push_back(clamp16(v));
    }
    out.insert(out.end(), static_cast<std::size_t>(static_cast<std::int64_t>(x.size()) - end), 0);
    return out;
}

AudioChunk VoiceTail::extend(const AudioChunk& chunk)
{
    return AudioChunk{extend(chunk.samples, chunk.sampleRate), chunk.sampleRate, chunk.time};
}

} // namespace kelvane
