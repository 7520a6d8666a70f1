/*
 * Computes the finished meter image for one instant: zeichnen reads the bar and hold levels from
 * the ballistics, x maps them onto the width, and comparisons with the zone borders choose colours
 * and texts. Nothing is stored here, so the ballistics and `now` alone decide the result.
 */
#include "app/audio/PegelAnzeige.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelvane {

double PegelAnzeige::x(double db) { return std::clamp((db + 60.0) / 60.0, 0.0, 1.0); }

PegelBild PegelAnzeige::zeichnen(const LevelBallistics& b, double now)
{
    PegelBild bild;
    bild.barDb = b.bar(now);
    bild.holdDb = b.hold(now);
    const double xb = x(bild.barDb);
    if (xb > 0) bild.gruenBis = std::min(gelbAb, xb);
    if (xb > gelbAb) bild.gelbBis = std::min(rotAb, xb);
    if (xb > rotAb) bild.rotBis = std::min(1.0, xb);
    const double hold = bild.holdDb;
    bild.markeSichtbar = hold > LevelScale::floorDb;
    bild.markeX = x(hold);
    // The comparisons are strict: a peak of exactly -3 dB is still yellow, one of exactly -12 dB
    // still green.
    bild.markeFarbton = hold > -3 ? Farbton::red : hold > -12 ? Farbton::yellow : Farbton::green;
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
    bild.zahlFarbton = hold > -3 ? Farbton::red : Farbton::secondary;
    return bild;
}

std::string PegelAnzeige::skalaText(int db) { return db == 0 ? "0" : std::to_string(db); }

} // namespace kelvane
