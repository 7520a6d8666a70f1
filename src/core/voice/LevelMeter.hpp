#pragma once

#include <limits>
#include <optional>

namespace kelvane {

// Levels in dB below full scale, floored at −60 dB: nothing reports less.
namespace LevelScale {
inline constexpr double floorDb = -60.0;
double dbfs(double peak);
// The meter's fill, 0 at the floor and 1 at full scale.
double fraction(double db);
} // namespace LevelScale

// Collects peaks and hands out the largest at most once per interval. Its holder guards it.
struct PeakAccumulator {
    double interval = 1.0 / 30;
    double pending = 0;
    double lastEmit = -std::numeric_limits<double>::infinity();

    explicit PeakAccumulator(double interval_ = 1.0 / 30) : interval(interval_) {}
    std::optional<double> add(double value, double time);
    void reset();
};

// A meter's falling bar and peak-hold marker. Times are seconds on any one clock.
struct LevelBallistics {
    double releaseDbPerSecond = 24.0;
    double holdSeconds = 1.5;
    double barDb = LevelScale::floorDb;
    double barTime = 0;
    double holdDb = LevelScale::floorDb;
    double holdTime = 0;

    void feed(double peak, double time);
    double bar(double time) const;
    double hold(double time) const;
    // A meter view keeps redrawing while this holds.
    bool isMoving(double time) const;
};

} // namespace kelvane
