#pragma once

// What a level meter draws at one moment: the falling bar in its three zones, the held peak
// with its colour, the number beside it and what assistive technologies read. The meter
// views ask for this at their own redraw rate; feeding the meter never redraws anything.

#include <string>
#include <vector>

#include "app/base/LiveTexts.hpp"
#include "app/model/MeterState.hpp"

namespace kelvane {

struct LevelPicture {
    // Levels in dB at the moment of drawing, −60 … 0.
    double barDb = LevelScale::floorDb;
    double holdDb = LevelScale::floorDb;
    // Where the zones end, as shares of the meter's width; 0 leaves a zone out.
    double greenUntil = 0;
    double yellowUntil = 0;
    double redUntil = 0;
    bool brandVisible = false;
    // Left edge of the 2-point marker as a share of the width; the view keeps it inside.
    double markX = 0;
    Tone markTone = Tone::green;
    // "–∞ dB" or "-12 dB".
    std::string number;
    Tone numberTone = Tone::secondary;
    // "kein Signal" or "-12 dB".
    std::string access;

    bool operator==(const LevelPicture&) const = default;
};

namespace LevelDisplay {

// The zone borders: green up to −12 dB, yellow up to −3 dB, red above.
inline constexpr double yellowFrom = 0.8;
inline constexpr double rotAb = 0.95;
// The grid lines at −20, −12 and −6 dB.
inline const std::vector<double> grid{2.0 / 3.0, 0.8, 0.9};
// The scale strip's marks.
inline const std::vector<int> scale{-60, -40, -30, -20, -12, -6, -3, 0};
// At most this many redraws per second.
inline constexpr double picturesPerSecond = 30;

// Position of `db` on the scale, 0 at −60 dB and 1 at 0 dB.
double x(double db);
LevelPicture draw(const LevelBallistics& b, double now);
// The scale mark's label: "0" or "-20".
std::string scaleText(int db);

} // namespace LevelDisplay
} // namespace kelvane
