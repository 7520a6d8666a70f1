/*
 * Holds the conversion of fractional face boxes with a bottom-left origin to percent with a
 * top-left origin, plus their JSON form, written and read by the same field list.
 */
#include "core/settings/VideoGesichtRahmen.hpp"

#include <cmath>

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

double percent(double fraction)
{
    double v = std::round(fraction * 100.0 * 10.0) / 10.0;
    return std::isfinite(v) ? v : 0.0;
}

} // namespace

VideoGesichtRahmen VideoGesichtRahmen::vision(double x, double y, double breite, double hoehe)
{
    // Flipping the axis needs the height too: y 0.1 and height 0.25 put the upper edge at 65 %.
    return {percent(x), percent(1 - y - hoehe), percent(breite), percent(hoehe)};
}

JSON VideoGesichtRahmen::dictionary() const
{
    JSON j;
    to_json(j, *this);
    return j;
}

namespace {

constexpr auto videoGesichtRahmenFields = std::tuple{
    json::field("x", &VideoGesichtRahmen::x),
    json::field("y", &VideoGesichtRahmen::y),
    json::field("b", &VideoGesichtRahmen::b),
    json::field("h", &VideoGesichtRahmen::h),
};

} // namespace

void to_json(JSON& j, const VideoGesichtRahmen& v) { json::putFields(j, v, videoGesichtRahmenFields); }
void from_json(const JSON& j, VideoGesichtRahmen& v) { v = json::readFields(j, videoGesichtRahmenFields); }

} // namespace kelvane
