#pragma once

// What the speaker-by-picture page reads of the detection: the state, speaker and last-change
// lines of its "Zustand" rows, the tags of the detection row under the picture, and the frames
// the crop editor draws over the picture (the speaker's tile, the face boxes, the verdict's
// label). Pure functions of the polled status, the settings and the clock; the page model
// binds them, the tests read them as tables.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/status/LiveTexte.hpp"
#include "core/settings/VideoAusschnitt.hpp"
#include "core/settings/VideoGesichtRahmen.hpp"
#include "core/settings/VideoRaster.hpp"
#include "core/settings/VideoSprecherSettings.hpp"
#include "core/speakers/VideoSprecherStatus.hpp"

namespace kelvane {

// A verdict of the picture analysis counts on screen for this long, in seconds, edges included.
inline constexpr double erkennungUrteilSichtbar = 10.0;

struct ErkennungText {
    std::string text;
    Farbton farbton = Farbton::grey;
    bool operator==(const ErkennungText&) const = default;
};

// The detection data the crop group hands to the editor's overlay.
struct ErkennungAnzeige {
    VideoSprecherStatus status;
    // In percent of the whole picture.
    std::vector<VideoGesichtRahmen> gesichter;

    // The index of the widest face whose centre lies in the clamped crop (edges included); the
    // first of equal width wins.
    std::optional<std::size_t> sprecherGesicht(const VideoAusschnitt& ausschnitt) const;
    // "Frau · 87 %", while the verdict is at most 10 seconds old at `jetzt` (seconds since 1970).
    std::optional<std::string> urteilText(double jetzt) const;
};

// A rectangle in points of the editor.
struct ErkennungRechteck {
    double x = 0;
    double y = 0;
    double b = 0;
    double h = 0;
    bool operator==(const ErkennungRechteck&) const = default;
};

struct ErkennungOverlay {
    struct Gesicht {
        ErkennungRechteck rahmen;
        // The speaker's face: drawn in full and thicker.
        bool sprecher = false;
        bool operator==(const Gesicht&) const = default;
    };
    struct Label {
        std::string text;
        double x = 0;
        double y = 0;
        bool operator==(const Label&) const = default;
    };
    // The tile in which the speaker was found; none when the number names no tile of the grid.
    std::optional<ErkennungRechteck> sprecherKachel;
    std::vector<Gesicht> gesichter;
    // The verdict over the speaker's face.
    std::optional<Label> urteil;
    bool operator==(const ErkennungOverlay&) const = default;
};

namespace ErkennungTexte {

// The verdict label stands this far above its face box, but never above the picture.
inline constexpr double urteilAbstand = 18.0;

// The row "Zustand": text and dot colour.
ErkennungText zustandText(const VideoSprecherSettings& settings, const VideoSprecherStatus& status, bool ndiVerfuegbar);
// The row "Sprecher".
std::string sprecherText(const VideoSprecherStatus& status);
// The row "Letzter Wechsel". `uhrzeit` writes a time (seconds since 1970) in the locale's
// standard time style; `format` gives the decimal separator of the duration.
std::string wechselText(const VideoSprecherStatus& status, const std::function<std::string(double)>& uhrzeit,
                        const NumberFormat& format);
// The tags of the detection row at `jetzt`, in their order.
std::vector<ErkennungText> marken(const VideoSprecherStatus& status, double jetzt);
// The display name of an arming reason; an unknown one comes back as it is.
std::string grundName(const std::string& grund);

// The overlay for an editor of w × h points over the committed crop.
ErkennungOverlay overlay(const ErkennungAnzeige& anzeige, const VideoRaster& raster, const VideoAusschnitt& ausschnitt,
                         double w, double h, double jetzt);

} // namespace ErkennungTexte

} // namespace kelvane
