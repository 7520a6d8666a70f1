/*
 * Converts detector boxes, given as fractions from the bottom-left, into percent boxes from the
 * top-left, and maps them to JSON through one field table for both directions.
 */
#include "core/settings/VideoFaceFrame.hpp"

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

VideoFaceFrame VideoFaceFrame::vision(double x, double y, double width, double height)
{
    // The top edge is what remains above the box: y 0.2 with height 0.3 gives 50 %.
    return {percent(x), percent(1 - y - height), percent(width), percent(height)};
}

JSON VideoFaceFrame::dictionary() const
{
    JSON j;
    to_json(j, *this);
    return j;
}

namespace {

constexpr auto videoFaceFrameFields = std::tuple{
    json::field("x", &VideoFaceFrame::x),
    json::field("y", &VideoFaceFrame::y),
    json::field("b", &VideoFaceFrame::b),
    json::field("h", &VideoFaceFrame::h),
};

} // namespace

void to_json(JSON& j, const VideoFaceFrame& v) { json::putFields(j, v, videoFaceFrameFields); }
void from_json(const JSON& j, VideoFaceFrame& v) { v = json::readFields(j, videoFaceFrameFields); }

} // namespace kelvane
