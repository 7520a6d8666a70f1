#pragma once

// The crop editor's mouse work and drawing over the picture: which of the eight handles, the
// whole crop or a new rectangle a drag takes, the crop it gives at each move (always from the
// crop at its start and the whole translation, so a drag can go back without drift), and what
// a release hands on (the clamped crop, or for a click the tile under the pointer). Also the
// grid's lines, tiles and titles in points. Plain values; the page model holds one editor.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/speakerpicture/ErkennungTexte.hpp"
#include "core/settings/VideoAusschnitt.hpp"
#include "core/settings/VideoRaster.hpp"

namespace kelvane {

enum class AusschnittGriff { lo, o, ro, r, ru, u, lu, l };

struct AusschnittPunkt {
    double x = 0;
    double y = 0;
    bool operator==(const AusschnittPunkt&) const = default;
};

class AusschnittEditor {
public:
    static constexpr std::array<AusschnittGriff, 8> griffe{
        AusschnittGriff::lo, AusschnittGriff::o, AusschnittGriff::ro, AusschnittGriff::r,
        AusschnittGriff::ru, AusschnittGriff::u, AusschnittGriff::lu, AusschnittGriff::l};
    // A press this near a handle pulls it.
    static constexpr double griffNaehe = 10.0;
    // A movement below this is a click.
    static constexpr double klickWeg = 3.0;

    struct Modus {
        enum class Art { schieben, griff, neu };
        Art art = Art::neu;
        AusschnittGriff griff = AusschnittGriff::lo;
        VideoAusschnitt start;
        bool operator==(const Modus&) const = default;
    };

    // What a release hands on: the crop of a drag or the tile of a click, or nothing.
    struct Ende {
        std::optional<VideoAusschnitt> fertig;
        std::optional<int> kachel;
        bool operator==(const Ende&) const = default;
    };

    static AusschnittPunkt griffPunkt(AusschnittGriff griff, const ErkennungRechteck& r);
    // The crop in points of a w × h editor.
    static ErkennungRechteck inPunkten(const VideoAusschnitt& a, double w, double h);

    // A change event of the drag that started at `start` and is at `jetzt` (points), over the
    // committed crop `ausschnitt`. The new draft, or none when nothing changes yet.
    std::optional<VideoAusschnitt> ziehen(const VideoAusschnitt& ausschnitt, AusschnittPunkt start,
                                          AusschnittPunkt jetzt, double w, double h);
    // The end of that drag, with the draft it left. The draft is cleared by the caller.
    Ende loslassen(const VideoRaster& raster, const std::optional<VideoAusschnitt>& entwurf, AusschnittPunkt start,
                   AusschnittPunkt jetzt, double w, double h);

    const std::optional<Modus>& modus() const { return modus_; }
    // The page went away in the middle of a drag.
    void abbrechen() { modus_.reset(); }

private:
    std::optional<Modus> modus_;
};

// The grid drawn over the picture, in points.
struct AusschnittRasterBild {
    struct Kachel {
        ErkennungRechteck rahmen;
        std::string titel;
        // The placeholder's fill: "pvw" (green), "pgm" (red) or "kachel" (faint white).
        std::string fuellung;
        bool operator==(const Kachel&) const = default;
    };
    // Dashed lines, each from (x1, y1) to (x2, y2).
    struct Linie {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        bool operator==(const Linie&) const = default;
    };
    std::vector<Linie> linien;
    // Empty for the one-tile grid: it has no tiles to click and no titles.
    std::vector<Kachel> kacheln;
    bool operator==(const AusschnittRasterBild&) const = default;
};

// The grid has tiles to click: at least two, or the 2+8 layout.
bool ausschnittMehrereKacheln(const VideoRaster& raster);
AusschnittRasterBild ausschnittRasterBild(const VideoRaster& raster, double w, double h);

} // namespace kelvane
