#pragma once

// What the crop group of the speaker-by-picture page shows around the editor: the placeholder
// while there is no picture, the title of what is chosen ("Kachel 5 von 6 · 642 × 540 px"), the
// warning for a crop too narrow for the analysis, the grid presets and the four percent values.
// Pure functions; the page model binds them.

#include <optional>
#include <string>
#include <vector>

#include "core/settings/VideoAusschnitt.hpp"
#include "core/settings/VideoRaster.hpp"
#include "core/settings/VideoSprecherSettings.hpp"

namespace kelvane::AusschnittTexte {

// The source picture's size in pixels; 0 × 0 while none is known.
struct QuellGroesse {
    double breite = 0;
    double hoehe = 0;
};

// The grid of the settings; an unknown key is the one-tile grid.
VideoRaster raster(const VideoSprecherSettings& settings);

// `engineDa`: the engine has answered once; `ndiVerfuegbar` is its answer.
std::string platzhalter(const VideoSprecherSettings& settings, bool engineDa, bool ndiVerfuegbar);

// "Ganzes Bild · 1920 × 1080 px · Kachel anklicken", "CAM 2 · Kachel 4 von 10 · 480 × 270 px",
// "Freier Ausschnitt …".
std::string auswahlTitel(const VideoRaster& raster, const VideoAusschnitt& ausschnitt, QuellGroesse quelle);

// The warning for a crop narrower than 256 pixels of the source; none otherwise.
std::optional<std::string> zuSchmal(const VideoAusschnitt& ausschnitt, QuellGroesse quelle);

// "Zurücksetzen" has something to do.
bool zuruecksetzenMoeglich(const VideoSprecherSettings& settings);

struct RasterEintrag {
    std::string key;
    std::string titel;
    bool operator==(const RasterEintrag&) const = default;
};
std::vector<RasterEintrag> rasterVorlagen();

// One of the four values with 0 or 1 decimal in the locale (`dezimal` its separator).
std::string prozentText(double wert, const std::string& dezimal);
// A typed value in the same format; none when it is no number.
std::optional<double> prozentLesen(const std::string& text, const std::string& dezimal);
// `basis` with the value `feld` ("x", "y", "b", "h") replaced; the model clamps it.
VideoAusschnitt mitWert(VideoAusschnitt basis, const std::string& feld, double wert);

} // namespace kelvane::AusschnittTexte
