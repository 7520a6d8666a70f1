#pragma once

#include "core/voice/LevelMeter.hpp"

namespace kelvane {

// One level meter of the audio pages: its falling bar and hold marker, fed by the model and
// read by the meter views. Times are seconds since 1 January 2001.
struct MeterState {
    LevelBallistics ballistics{24, 1.5, LevelScale::floorDb, 0, LevelScale::floorDb, 0};
    double lastFeed = 0;

    void feed(double level, double time)
    {
        ballistics.feed(level, time);
        lastFeed = time;
    }
};

} // namespace kelvane
