/*
 * Converts face boxes from fractions of the picture to percent and carries them to and from JSON.
 */
#include "core/speakers/VideoGesichtRahmen.hpp"

#include <cmath>

namespace kelvane {

namespace {

double percent(double fraction)
{
    // Rounds to one decimal: 0.12345 becomes 12.3. NaN and infinity become 0 below.
    double v = std::round(fraction * 100.0 * 10.0) / 10.0;
    return std::isfinite(v) ? v : 0.0;
}

} // namespace

VideoGesichtRahmen VideoGesichtRahmen::vision(double x, double y, double breite, double hoehe)
{
    // Flips y from the bottom edge to the top: y 0.2 with height 0.3 gives 50.
    return {percent(x), percent(1 - y - hoehe), percent(breite), percent(hoehe)};
}

Json VideoGesichtRahmen::dictionary() const
{
    Json j;
    to_json(j, *this);
    return j;
}

void to_json(Json& j, const VideoGesichtRahmen& r)
{
    j = Json::object();
    json::put(j, "x", r.x);
    json::put(j, "y", r.y);
    json::put(j, "b", r.b);
    json::put(j, "h", r.h);
}

void from_json(const Json& j, VideoGesichtRahmen& r)
{
    r.x = json::require<double>(j, "x");
    r.y = json::require<double>(j, "y");
    r.b = json::require<double>(j, "b");
    r.h = json::require<double>(j, "h");
}

} // namespace kelvane
