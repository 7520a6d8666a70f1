/*
 * Measures the loudness and peak of 16-bit audio and brings a chunk to a target loudness below a
 * peak ceiling. Loudness comes from frequency-weighted, gated block powers, with a fallback for
 * sound that yields no usable block. Normalizing measures the original samples, derives one gain,
 * limits the peaks that gain would push over the ceiling, and checks the result before rounding
 * back to 16 bits. The work is done on doubles where full scale is 1.
 */
#include "core/speakers/Loudness.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "core/speakers/SilenceTrim.hpp"

namespace kelvane {

namespace {

using Taps = std::array<double, 16>;

// Sums the power series of the modified Bessel function I0, stopping once a term is too small to
// change the sum.
double besselI0(double x)
{
    double sum = 1, term = 1;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < 1e-17 * sum) break;
    }
    return sum;
}

// Windowed-sinc filters that estimate the signal a quarter, half and three quarters of the way to
// the next sample. They are built once, on first use.
const std::array<Taps, 3>& interpolationFilters()
{
    static const std::array<Taps, 3> filters = [] {
        std::array<Taps, 3> f{};
        const double phases[3] = {0.25, 0.5, 0.75};
        for (int p = 0; p < 3; ++p) {
            double sum = 0;
            for (int d = 0; d < 16; ++d) {
                // Tap 7 is the sample itself and tap 8 the next one: for phase 0.25 they lie at
                // -0.25 and 0.75.
                const double t = d - 7 - phases[p];
                const double sinc = t == 0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
                const double w = besselI0(6 * std::sqrt(std::max(0.0, 1 - (t / 8) * (t / 8)))) / besselI0(6);
                f[p][d] = sinc * w;
                sum += f[p][d];
            }
            // Taps that add up to 1 keep a constant signal at its level.
            for (auto& tap : f[p]) tap /= sum;
        }
        return f;
    }();
    return filters;
}

std::vector<double> scaled(std::span<const std::int16_t> samples)
{
    std::vector<double> v(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) v[i] = samples[i] / 32768.0;
    return v;
}

// Gives, per sample, the largest magnitude among the sample and the three points interpolated
// after it, so peaks between samples are seen too. Neighbours beyond either end count as zero.
std::vector<double> envelope(const std::vector<double>& v)
{
    const auto& filters = interpolationFilters();
    const auto n = static_cast<std::ptrdiff_t>(v.size());
    std::vector<double> env(v.size());
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        double m = std::abs(v[static_cast<std::size_t>(i)]);
        for (const auto& h : filters) {
            double acc = 0;
            for (std::ptrdiff_t d = 0; d < 16; ++d) {
                const std::ptrdiff_t k = i + d - 7;
                if (k >= 0 && k < n) acc += h[static_cast<std::size_t>(d)] * v[static_cast<std::size_t>(k)];
            }
            m = std::max(m, std::abs(acc));
        }
        env[static_cast<std::size_t>(i)] = m;
    }
    return env;
}

// A second-order filter that works in place. Its history starts at zero in each run, and the input
// must be saved before the output overwrites it.
struct Biquad {
    double b0, b1, b2, a1, a2;
    void run(std::vector<double>& x) const
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto& s : x) {
            const double y = b0 * s + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = s;
            y2 = y1;
            y1 = y;
            s = y;
        }
    }
};

std::vector<double> kWeighted(std::span<const std::int16_t> samples, double rate)
{
    std::vector<double> y = scaled(samples);
    {
        // A shelf that leaves low frequencies alone and raises high ones by up to `vh`, about 4
        // dB.
        const double f0 = 1681.974450955533, q = 0.7071752369554196, vh = 1.584864701130855, vb = 1.2587209302325617;
        const double k = std::tan(std::numbers::pi * f0 / rate);
        const double a0 = 1 + k / q + k * k;
        Biquad{(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
               2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0}
            .run(y);
    }
    {
        // A high-pass: the numerator 1, -2, 1 adds up to zero, so a constant offset is removed.
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(std::numbers::pi * f0 / rate);
        const double a0 = 1 + k / q + k * k;
        Biquad{1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0}.run(y);
    }
    return y;
}

// The floor keeps silence finite, at about -200.7, instead of taking the logarithm of zero.
double lufs(double power) { return -0.691 + 10 * std::log10(std::max(power, 1e-20)); }

std::vector<double> limited(const std::vector<double>& v, const std::vector<double>& env, double gain, double ceil,
                            double rate)
{
    std::vector<double> g(v.size(), 1.0);
    bool any = false;
    for (std::size_t k = 0; k < v.size(); ++k)
        if (gain * env[k] > ceil) {
            // With gain 2, envelope 0.8 and ceiling 0.8, the factor is 0.8 / 1.6 = 0.5.
            g[k] = ceil / (gain * env[k]);
            any = true;
        }
    if (any && v.size() > 1) {
        const double a = std::exp(-1 / std::max(rate * Loudness::attack, 1.0));
        const double r = std::exp(-1 / std::max(rate * Loudness::release, 1.0));
        // The backward pass lowers the gain ahead of a peak, the forward pass lets it recover
        // afterwards. Both only lower factors, so the limits set above still hold.
        for (std::size_t k = v.size() - 1; k-- > 0;) g[k] = std::min(g[k], g[k + 1] + (1 - a) * (1 - g[k + 1]));
        for (std::size_t k = 1; k < v.size(); ++k) g[k] = std::min(g[k], g[k - 1] + (1 - r) * (1 - g[k - 1]));
    }
    std::vector<double> out(v.size());
    for (std::size_t k = 0; k < v.size(); ++k) out[k] = gain * v[k] * g[k];
    return out;
}

} // namespace

std::optional<double> Loudness::integrated(std::span<const std::int16_t> samples, double sampleRate)
{
    if (samples.empty() || !(sampleRate > 0)) return std::nullopt;
    const std::vector<double> y = kWeighted(samples, sampleRate);
    const auto count = y.size();
    const auto block = static_cast<std::size_t>(sampleRate * 0.4);
    const auto step = static_cast<std::size_t>(sampleRate * 0.1);
    // Running sums of the energy make each block a single subtraction, although blocks overlap. At
    // 24000 Hz a block has 9600 samples and starts 2400 after the previous one.
    std::vector<double> prefix(count + 1, 0);
    for (std::size_t i = 0; i < count; ++i) prefix[i + 1] = prefix[i] + y[i] * y[i];
    std::vector<double> powers;
    // A step of zero would keep the loop from advancing.
    if (step >= 1 && block > 0)
        for (std::size_t start = 0; start + block <= count; start += step)
            powers.push_back((prefix[start + block] - prefix[start]) / static_cast<double>(block));
    std::vector<double> kept;
    for (double p : powers)
        if (lufs(p) > -70) kept.push_back(p);
    if (!kept.empty()) {
        double mean = 0;
        for (double p : kept) mean += p;
        // The second gate lies 10 below the mean power of the kept blocks: a mean at -20 drops
        // blocks at -30 or less, so pauses do not pull the result down.
        const double gate = lufs(mean / static_cast<double>(kept.size())) - 10;
        double sum = 0;
        std::size_t n = 0;
        for (double p : kept)
            if (lufs(p) > gate) {
                sum += p;
                ++n;
            }
        if (n > 0) return lufs(sum / static_cast<double>(n));
    }
    // Too short for one gating block: measure the windows that carry sound.
    std::int32_t peak = 0;
    // This point is also reached when no block exceeded -70. The 32-bit type holds the magnitude
    // of -32768, which 16 bits cannot.
    for (auto s : samples) peak = std::max(peak, std::abs(static_cast<std::int32_t>(s)));
    if (peak <= 16) return std::nullopt;
    const std::int32_t loud = SilenceTrim::thresholds(peak).loud;
    const auto window = std::max<std::size_t>(static_cast<std::size_t>(sampleRate * 0.005), 1);
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t from = 0; from < count; from += window) {
        const std::size_t to = std::min(from + window, count);
        std::int32_t m = 0;
        double s = 0;
        for (std::size_t i = from; i < to; ++i) {
            m = std::max(m, std::abs(static_cast<std::int32_t>(samples[i])));
            s += y[i] * y[i];
        }
        // The raw samples decide whether a window counts, while its energy comes from the weighted
        // signal.
        if (m > loud) {
            sum += s;
            n += to - from;
        }
    }
    if (n == 0) return std::nullopt;
    const double l = lufs(sum / static_cast<double>(n));
    if (l > -70) return l;
    return std::nullopt;
}

double Loudness::truePeak(std::span<const std::int16_t> samples, double)
{
    const auto env = envelope(scaled(samples));
    const double m = env.empty() ? 0 : *std::max_element(env.begin(), env.end());
    // Silent or empty input gives minus infinity.
    return m > 0 ? 20 * std::log10(m) : -std::numeric_limits<double>::infinity();
}

AudioChunk Loudness::normalize(const AudioChunk& chunk, double target, double ceiling)
{
    const auto l = integrated(chunk.samples, chunk.sampleRate);
    // Without a measurable loudness there is no gain to derive, so the chunk is returned
    // unchanged.
    if (!l) return chunk;
    const auto v = scaled(chunk.samples);
    const auto env = envelope(v);
    const double p = env.empty() ? 0 : *std::max_element(env.begin(), env.end());
    if (p <= 0) return chunk;
    const double peakDB = 20 * std::log10(p);
    // The smallest of three gains wins: the distance to the target, `maxBoost`, and the gain that
    // puts the peak `maxLimiting` above the ceiling. A peak at -6 with a ceiling of -1 allows 5
    // plus `maxLimiting`.
    const double gain = std::min(std::min(target - *l, maxBoost), ceiling + maxLimiting - peakDB);
    if (std::abs(gain) < 0.05 && ceiling >= peakDB + gain) return chunk;
    const double g = std::pow(10, gain / 20), c = std::pow(10, ceiling / 20);
    auto out = limited(v, env, g, c, chunk.sampleRate);
    const auto check = envelope(out);
    const double p2 = check.empty() ? 0 : *std::max_element(check.begin(), check.end());
    // Changing gain from sample to sample can raise the interpolated peaks again. The second pass
    // starts from the unscaled input, so the gain is not applied twice, and lowers the ceiling by
    // the overshoot: 0.8 with a peak of 0.84 becomes about 0.762.
    if (p2 > c * 1.0005) out = limited(v, env, g, c * c / p2, chunk.sampleRate);
    AudioChunk result{std::vector<std::int16_t>(out.size()), chunk.sampleRate, chunk.time};
    // Full scale 1.0 would round to 32768, one more than 16 bits hold, hence the clamp.
    for (std::size_t k = 0; k < out.size(); ++k)
        result.samples[k] = static_cast<std::int16_t>(std::clamp(std::round(out[k] * 32768), -32768.0, 32767.0));
    return result;
}

} // namespace kelvane
