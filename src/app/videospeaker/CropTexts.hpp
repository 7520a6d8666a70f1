#pragma once

// What the crop group of the speaker-by-picture page shows around the editor: the placeholder
// while there is no picture, the title of what is chosen ("Kachel 5 von 6 · 642 × 540 px"), the
// warning for a crop too narrow for the analysis, the grid presets and the four percent values.
// Pure functions; the page model binds them.

#include <optional>
#include <string>
#include <vector>

#include "core/settings/VideoCrop.hpp"
#include "core/settings/VideoRaster.hpp"
#include "core/settings/VideoSpeakerSettings.hpp"

namespace kelvane::CropTexts {

// The source picture's size in pixels; 0 × 0 while none is known.
struct SourceSize {
    double width = 0;
    double height = 0;
};

// The grid of the settings; an unknown key is the one-tile grid.
VideoRaster raster(const VideoSpeakerSettings& settings);

// `engineReady`: the engine has answered once; `ndiAvailable` is its answer.
std::string placeholder(const VideoSpeakerSettings& settings, bool engineReady, bool ndiAvailable);

// "Ganzes Bild · 1920 × 1080 px · Kachel anklicken", "CAM 2 · Kachel 4 von 10 · 480 × 270 px",
// "Freier Ausschnitt …".
std::string choiceTitle(const VideoRaster& raster, const VideoCrop& crop, SourceSize source);

// The warning for a crop narrower than 256 pixels of the source; none otherwise.
std::optional<std::string> tooNarrow(const VideoCrop& crop, SourceSize source);

// "Zurücksetzen" has something to do.
bool resetPossible(const VideoSpeakerSettings& settings);

struct RasterEntry {
    std::string key;
    std::string title;
    bool operator==(const RasterEntry&) const = default;
};
std::vector<RasterEntry> rasterTemplates();

// One of the four values with 0 or 1 decimal in the locale (`decimal` its separator).
std::string percentText(double value, const std::string& decimal);
// A typed value in the same format; none when it is no number.
std::optional<double> percentRead(const std::string& text, const std::string& decimal);
// `basis` with the value `field` ("x", "y", "b", "h") replaced; the model clamps it.
VideoCrop withValue(VideoCrop basis, const std::string& field, double value);

} // namespace kelvane::CropTexts
