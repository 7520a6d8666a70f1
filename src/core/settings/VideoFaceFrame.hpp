#pragma once

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// A face box in percent of a picture, origin at the top-left corner.
struct VideoFaceFrame {
    double x = 0;
    double y = 0;
    double b = 0;
    double h = 0;

    double middleX() const { return x + b / 2; }
    double middleY() const { return y + h / 2; }

    // From the face detection's convention: fractions of the picture, origin bottom-left,
    // `y` the lower edge. Not finite values become 0; one decimal.
    static VideoFaceFrame vision(double x, double y, double width, double height);

    JSON dictionary() const;

    bool operator==(const VideoFaceFrame&) const = default;
};

// Keys "x", "y", "b", "h", all required numbers.
void to_json(JSON& j, const VideoFaceFrame& r);
void from_json(const JSON& j, VideoFaceFrame& r);

} // namespace kelvane
