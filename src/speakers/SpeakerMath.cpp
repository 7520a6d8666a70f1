/*
 * Scales, averages and compares embeddings, and measures loudness. mean() and cosine() both go
 * through normalized(), so callers may pass vectors of any length in the Euclidean sense. Sums of
 * squares are kept in double to limit rounding over long audio.
 */
#include "speakers/SpeakerMath.hpp"

#include <cmath>

namespace kelvane::SpeakerMath {

std::vector<float> normalized(std::span<const float> v)
{
    double sq = 0;
    for (float x : v) sq += static_cast<double>(x) * x;
    std::vector<float> out(v.begin(), v.end());
    if (sq <= 0) return out;
    const double len = std::sqrt(sq);
    for (auto& x : out) x = static_cast<float>(x / len);
    return out;
}

std::vector<float> mean(const std::vector<std::vector<float>>& vectors)
{
    if (vectors.empty()) return {};
    std::vector<float> sum(vectors.front().size(), 0.0f);
    for (const auto& v : vectors) {
        if (v.size() != sum.size()) continue;
        auto n = normalized(v);
        // Adding unit vectors gives each recording window the same weight: (3, 0) and (0, 1) count
        // alike and average to about (0.71, 0.71).
        for (std::size_t i = 0; i < n.size(); ++i) sum[i] += n[i];
    }
    return normalized(sum);
}

float rms(std::span<const float> s)
{
    if (s.empty()) return 0;
    double sq = 0;
    for (float x : s) sq += static_cast<double>(x) * x;
    return static_cast<float>(std::sqrt(sq / static_cast<double>(s.size())));
}

float cosine(std::span<const float> a, std::span<const float> b)
{
    if (a.size() != b.size() || a.empty()) return -1;
    const auto na = normalized(a);
    const auto nb = normalized(b);
    float dot = 0;
    for (std::size_t i = 0; i < na.size(); ++i) dot += na[i] * nb[i];
    return dot;
}

} // namespace kelvane::SpeakerMath
