#pragma once

#include <optional>

#include "core/settings/VideoGesichtRahmen.hpp"
#include "core/settings/VideoRaster.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The part of the stage picture that is judged, in percent of the source picture
// (never in pixels), origin at the top-left corner.
struct VideoAusschnitt {
    double x = 0;
    double y = 0;
    // Width.
    double b = 100;
    // Height.
    double h = 100;

    static const VideoAusschnitt voll;
    static constexpr double minProzent = 2.0;
    // Smallest useful crop width in pixels.
    static constexpr int mindestBreite = 256;

    struct Pixel {
        int x = 0;
        int y = 0;
        int b = 1;
        int h = 1;
        bool operator==(const Pixel&) const = default;
    };

    bool istVoll() const;
    // Inside the picture, at least 2 % wide and high, one decimal.
    VideoAusschnitt clamped() const;
    Pixel pixel(int breite, int hoehe) const;
    int breitePixel(int quellBreite) const;
    bool zuKlein(int quellBreite) const;

    // Tile n (from 1) of a raster, or nullopt.
    static std::optional<VideoAusschnitt> kachel(const VideoRaster& raster, int n);
    // The first tile within 0.2 of this crop in each value.
    std::optional<int> kachelNr(const VideoRaster& raster) const;
    // The tile that contains a point given in percent.
    static int kachelNr(const VideoRaster& raster, double punktX, double punktY);
    std::optional<int> sprecherKachel(const VideoRaster& raster) const;

    // Patches "x", "y", "b", "h" from a JSON object and clamps; nullopt when one of them is
    // no finite number. Booleans count as 1 and 0; other keys are ignored.
    std::optional<VideoAusschnitt> merged(const JSON& patch) const;
    JSON dictionary() const;

    // Face boxes between crop coordinates and source coordinates.
    VideoGesichtRahmen inQuelle(const VideoGesichtRahmen& imAusschnitt) const;
    std::optional<VideoGesichtRahmen> imAusschnitt(const VideoGesichtRahmen& inQuelle) const;
    // The box's centre lies in the clamped crop, edges included.
    bool enthaelt(const VideoGesichtRahmen& inQuelle) const;

    bool operator==(const VideoAusschnitt&) const = default;
};

inline constexpr VideoAusschnitt VideoAusschnitt::voll{0, 0, 100, 100};

// Keys "x", "y", "b", "h", all required numbers.
void to_json(JSON& j, const VideoAusschnitt& a);
void from_json(const JSON& j, VideoAusschnitt& a);

} // namespace kelvane
