#pragma once

#include <optional>

#include "core/settings/VideoFaceFrame.hpp"
#include "core/settings/VideoRaster.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The part of the stage picture that is judged, in percent of the source picture
// (never in pixels), origin at the top-left corner.
struct VideoCrop {
    double x = 0;
    double y = 0;
    // Width.
    double b = 100;
    // Height.
    double h = 100;

    static const VideoCrop full;
    static constexpr double minPercent = 2.0;
    // Smallest useful crop width in pixels.
    static constexpr int mindestWidth = 256;

    struct Pixel {
        int x = 0;
        int y = 0;
        int b = 1;
        int h = 1;
        bool operator==(const Pixel&) const = default;
    };

    bool isFull() const;
    // Inside the picture, at least 2 % wide and high, one decimal.
    VideoCrop clamped() const;
    Pixel pixel(int width, int height) const;
    int widthPixel(int sourceWidth) const;
    bool zuKlein(int sourceWidth) const;

    // Tile n (from 1) of a raster, or nullopt.
    static std::optional<VideoCrop> tileOf(const VideoRaster& raster, int n);
    // The first tile within 0.2 of this crop in each value.
    std::optional<int> tileNr(const VideoRaster& raster) const;
    // The tile that contains a point given in percent.
    static int tileNr(const VideoRaster& raster, double pointX, double pointY);
    std::optional<int> speakerTile(const VideoRaster& raster) const;

    // Patches "x", "y", "b", "h" from a JSON object and clamps; nullopt when one of them is
    // no finite number. Booleans count as 1 and 0; other keys are ignored.
    std::optional<VideoCrop> merged(const JSON& patch) const;
    JSON dictionary() const;

    // Face boxes between crop coordinates and source coordinates.
    VideoFaceFrame inSource(const VideoFaceFrame& inCrop) const;
    std::optional<VideoFaceFrame> inCrop(const VideoFaceFrame& inSource) const;
    // The box's centre lies in the clamped crop, edges included.
    bool contains(const VideoFaceFrame& inSource) const;

    bool operator==(const VideoCrop&) const = default;
};

inline constexpr VideoCrop VideoCrop::full{0, 0, 100, 100};

// Keys "x", "y", "b", "h", all required numbers.
void to_json(JSON& j, const VideoCrop& a);
void from_json(const JSON& j, VideoCrop& a);

} // namespace kelvane
