/*
 * Turns a meter's ballistics at one moment into the picture a view paints. draw asks for the
 * falling bar and the held peak at the same `now`, puts both on the 0 to 1 scale through x, and
 * derives zones, marker and texts from them. It keeps no state between calls.
 */
#include "app/audio/LevelDisplay.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelvane {

double LevelDisplay::x(double db) { return std::clamp((db + 60.0) / 60.0, 0.0, 1.0); }

LevelPicture LevelDisplay::draw(const LevelBallistics& b, double now)
{
    LevelPicture picture;
    picture.barDb = b.bar(now);
    picture.holdDb = b.hold(now);
    const double xb = x(picture.barDb);
    // A bar at -6 dB sits at 0.9, so green ends at 0.8, yellow at 0.9, and red keeps its 0.
    if (xb > 0) picture.greenUntil = std::min(yellowFrom, xb);
    if (xb > yellowFrom) picture.yellowUntil = std::min(rotAb, xb);
    if (xb > rotAb) picture.redUntil = std::min(1.0, xb);
    const double hold = picture.holdDb;
    picture.brandVisible = hold > LevelScale::floorDb;
    picture.markX = x(hold);
    picture.markTone = hold > -3 ? Tone::red : hold > -12 ? Tone::yellow : Tone::green;
    if (hold <= LevelScale::floorDb) {
        picture.number = "–∞ dB";
        picture.access = "kein Signal";
    } else {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f dB", hold);
        picture.number = text;
        std::snprintf(text, sizeof text, "%.0f dB", std::round(hold));
        picture.access = text;
    }
    picture.numberTone = hold > -3 ? Tone::red : Tone::secondary;
    return picture;
}

std::string LevelDisplay::scaleText(int db) { return db == 0 ? "0" : std::to_string(db); }

} // namespace kelvane
