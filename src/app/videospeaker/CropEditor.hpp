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

#include "app/videospeaker/DetectionTexts.hpp"
#include "core/settings/VideoCrop.hpp"
#include "core/settings/VideoRaster.hpp"

namespace kelvane {

enum class CropHandle { lo, o, ro, r, ru, u, lu, l };

struct CropPoint {
    double x = 0;
    double y = 0;
    bool operator==(const CropPoint&) const = default;
};

class CropEditor {
public:
    static constexpr std::array<CropHandle, 8> handles{CropHandle::lo, CropHandle::o, CropHandle::ro, CropHandle::r,
                                                       CropHandle::ru, CropHandle::u, CropHandle::lu, CropHandle::l};
    // A press this near a handle pulls it.
    static constexpr double handleProximity = 10.0;
    // A movement below this is a click.
    static constexpr double clickPath = 3.0;

    struct Mode {
        enum class Kind { slide, handle, draw };
        Kind kind = Kind::draw;
        CropHandle handle = CropHandle::lo;
        VideoCrop start;
        bool operator==(const Mode&) const = default;
    };

    // What a release hands on: the crop of a drag or the tile of a click, or nothing.
    struct Release {
        std::optional<VideoCrop> done;
        std::optional<int> tile;
        bool operator==(const Release&) const = default;
    };

    static CropPoint handlePoint(CropHandle handle, const DetectionRect& r);
    // The crop in points of a w × h editor.
    static DetectionRect inPoints(const VideoCrop& a, double w, double h);

    // A change event of the drag that started at `start` and is at `now` (points), over the
    // committed crop `crop`. The new draft, or none when nothing changes yet.
    std::optional<VideoCrop> drag(const VideoCrop& crop, CropPoint start, CropPoint now, double w, double h);
    // The end of that drag, with the draft it left. The draft is cleared by the caller.
    Release release(const VideoRaster& raster, const std::optional<VideoCrop>& draft, CropPoint start, CropPoint now,
                    double w, double h);

    const std::optional<Mode>& mode() const { return mode_; }
    // The page went away in the middle of a drag.
    void cancel() { mode_.reset(); }

private:
    std::optional<Mode> mode_;
};

// The grid drawn over the picture, in points.
struct CropRasterPicture {
    struct Tile {
        DetectionRect frame;
        std::string title;
        // The placeholder's fill: "pvw" (green), "pgm" (red) or "kachel" (faint white).
        std::string fill;
        bool operator==(const Tile&) const = default;
    };
    // Dashed lines, each from (x1, y1) to (x2, y2).
    struct Line {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        bool operator==(const Line&) const = default;
    };
    std::vector<Line> lines;
    // Empty for the one-tile grid: it has no tiles to click and no titles.
    std::vector<Tile> tiles;
    bool operator==(const CropRasterPicture&) const = default;
};

// The grid has tiles to click: at least two, or the 2+8 layout.
bool cropSeveralTiles(const VideoRaster& raster);
CropRasterPicture cropRasterPicture(const VideoRaster& raster, double w, double h);

} // namespace kelvane
