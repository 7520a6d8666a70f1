#include "core/voice/SystemVoiceTempo.hpp"

#include <algorithm>
#include <cmath>

namespace kelvane {

double SystemVoiceTempo::utteranceFactor(double t)
{
    if (!std::isfinite(t)) return 1.0;
    if (t <= 1) return std::max(t, 0.8);
    if (t > curve.back().second) return curve.back().first;
    for (std::size_t i = 1; i < curve.size(); ++i)
        if (curve[i].second >= t) {
            const auto [f0, t0] = curve[i - 1];
            const auto [f1, t1] = curve[i];
            return f0 + (t - t0) * (f1 - f0) / (t1 - t0);
        }
    return curve.back().first;
}

} // namespace kelvane
