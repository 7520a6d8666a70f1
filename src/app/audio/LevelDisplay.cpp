#include "app/audio/LevelDisplay.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelvane {

double LevelDisplay::x(double db) { return std::clamp((db + 60.0) / 60.0, 0.0, 1.0); }

LevelPicture LevelDisplay::draw(const LevelBallistics& b, double now)
{
    LevelPicture bild;
    bild.barDb = b.bar(now);
    bild.holdDb = b.hold(now);
    const double xb = x(bild.barDb);
    if (xb > 0) bild.greenUntil = std::min(yellowFrom, xb);
    if (xb > yellowFrom) bild.yellowUntil = std::min(rotAb, xb);
    if (xb > rotAb) bild.rotUntil = std::min(1.0, xb);
    const double hold = bild.holdDb;
    bild.brandVisible = hold > LevelScale::floorDb;
    bild.markeX = x(hold);
    bild.markeTone = hold > -3 ? Tone::red : hold > -12 ? Tone::yellow : Tone::green;
    if (hold <= LevelScale::floorDb) {
        bild.zahl = "–∞ dB";
        bild.zugang = "kein Signal";
    } else {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f dB", hold);
        bild.zahl = text;
        std::snprintf(text, sizeof text, "%.0f dB", std::round(hold));
        bild.zugang = text;
    }
    bild.zahlTone = hold > -3 ? Tone::red : Tone::secondary;
    return bild;
}

std::string LevelDisplay::scaleText(int db) { return db == 0 ? "0" : std::to_string(db); }

} // namespace kelvane
