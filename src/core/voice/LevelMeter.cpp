/*
 * Converts linear peaks to decibels, thins them out to a steady rate and animates a meter from
 * them. The bar and hold marker store only their last level and its time; their fall is computed
 * on reading, so no timer is needed.
 */
#include "core/voice/LevelMeter.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kelvane {

double LevelScale::dbfs(double peak)
{
    // Written as a negation so that NaN lands on the floor along with zero and negative peaks.
    if (!(peak > 0)) return floorDb;
    return std::clamp(20 * std::log10(peak), floorDb, 0.0);
}

double LevelScale::fraction(double db) { return std::clamp((db - floorDb) / -floorDb, 0.0, 1.0); }

std::optional<double> PeakAccumulator::add(double value, double time)
{
    pending = std::max(pending, value);
    // A held-back peak stays in `pending` and competes with later ones.
    if (time - lastEmit < interval) return std::nullopt;
    lastEmit = time;
    return std::exchange(pending, 0.0);
}

void PeakAccumulator::reset()
{
    pending = 0;
    lastEmit = -std::numeric_limits<double>::infinity();
}

void LevelBallistics::feed(double peak, double time)
{
    const double db = LevelScale::dbfs(peak);
    // Compared with the level already fallen to, not the stored one.
    if (db >= bar(time)) {
        barDb = db;
        barTime = time;
    }
    if (db >= hold(time)) {
        holdDb = db;
        holdTime = time;
    }
}

double LevelBallistics::bar(double time) const
{
    return std::max(barDb - releaseDbPerSecond * std::max(time - barTime, 0.0), LevelScale::floorDb);
}

double LevelBallistics::hold(double time) const
{
    return std::max(holdDb - releaseDbPerSecond * std::max(time - holdTime - holdSeconds, 0.0), LevelScale::floorDb);
}

bool LevelBallistics::isMoving(double time) const
{
    return bar(time) > LevelScale::floorDb || hold(time) > LevelScale::floorDb;
}

} // namespace kelvane
