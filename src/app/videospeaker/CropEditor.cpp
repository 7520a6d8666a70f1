/*
 * Turns a mouse drag, measured in editor points, into a crop in percent of the picture. The first
 * drag call of a gesture tests the press against the committed crop and keeps the resulting mode
 * with a copy of that crop; later calls compute from this copy, so the caller may pass changed
 * crops meanwhile. Release decides between click and drag and clears the mode, which is the only
 * state held between calls. The grid picture is computed separately and without state, through the
 * same percent-to-point conversion.
 */
#include "app/videospeaker/CropEditor.hpp"

#include <algorithm>
#include <cmath>

namespace kelvane {

namespace {

double editorPath(CropPoint a, CropPoint b) { return std::hypot(b.x - a.x, b.y - a.y); }

// A corner handle appears in two of these four tests and a side handle in one, so a corner moves
// two edges and a side a single edge. No handle is both left and right, or both up and down.
bool editorMovedLinks(CropHandle g) { return g == CropHandle::lo || g == CropHandle::lu || g == CropHandle::l; }
bool editorMovedUp(CropHandle g) { return g == CropHandle::lo || g == CropHandle::o || g == CropHandle::ro; }
bool editorMovedRight(CropHandle g) { return g == CropHandle::ro || g == CropHandle::r || g == CropHandle::ru; }
bool editorMovedDown(CropHandle g) { return g == CropHandle::ru || g == CropHandle::u || g == CropHandle::lu; }

} // namespace

CropPoint CropEditor::handlePoint(CropHandle handle, const DetectionRect& r)
{
    const double minX = r.x, midX = r.x + r.b / 2, maxX = r.x + r.b;
    const double minY = r.y, midY = r.y + r.h / 2, maxY = r.y + r.h;
    switch (handle) {
    case CropHandle::lo: return {minX, minY};
    case CropHandle::o: return {midX, minY};
    case CropHandle::ro: return {maxX, minY};
    case CropHandle::r: return {maxX, midY};
    case CropHandle::ru: return {maxX, maxY};
    case CropHandle::u: return {midX, maxY};
    case CropHandle::lu: return {minX, maxY};
    case CropHandle::l: return {minX, midY};
    }
    return {minX, minY};
}

DetectionRect CropEditor::inPoints(const VideoCrop& a, double w, double h)
{
    // Crops are percentages, so the same crop fits an editor of any size: x = 25 in a
    // 640-point-wide editor gives 160.
    return {a.x * w / 100, a.y * h / 100, a.b * w / 100, a.h * h / 100};
}

std::optional<VideoCrop> CropEditor::drag(const VideoCrop& crop, CropPoint start, CropPoint now, double w, double h)
{
    // Written as a negated comparison so that NaN is refused too. It stands before the mode is
    // chosen because the divisions below and the hit test need a real size.
    if (!(w > 0) || !(h > 0)) return std::nullopt;
    if (!mode_) {
        const DetectionRect r = inPoints(crop, w, h);
        CropHandle next = handles.front();
        double gap = editorPath(handlePoint(next, r), start);
        for (auto g : handles) {
            const double d = editorPath(handlePoint(g, r), start);
            // The strict comparison keeps the earlier handle of the list when two are equally
            // near.
            if (d < gap) {
                next = g;
                gap = d;
            }
        }
        Mode m;
        m.start = crop;
        // Handles are tested before the inside of the crop, otherwise a press just inside a corner
        // would slide the crop instead of resizing it.
        if (gap <= handleProximity) {
            m.kind = Mode::Kind::handle;
            m.handle = next;
        } else if (start.x >= r.x && start.x <= r.x + r.b && start.y >= r.y && start.y <= r.y + r.h) {
            m.kind = Mode::Kind::slide;
        } else {
            m.kind = Mode::Kind::draw;
        }
        mode_ = m;
    }
    // The mode is already fixed here, so a press that has barely moved still remembers what it
    // took hold of.
    if (editorPath(start, now) < clickPath) return std::nullopt;

    const double dx = (now.x - start.x) / w * 100;
    const double dy = (now.y - start.y) / h * 100;
    const VideoCrop& s = mode_->start;
    const double right0 = s.x + s.b;
    const double bottom0 = s.y + s.h;
    VideoCrop out = s;
    switch (mode_->kind) {
    case Mode::Kind::draw: {
        const double sx = start.x / w * 100, sy = start.y / h * 100;
        const double cx = now.x / w * 100, cy = now.y / h * 100;
        // Sorting the two points lets the rectangle be drawn in either direction. With w = 200, a
        // press at 150 and the pointer at 50 give 75 and 25 percent, so x = 25 and b = 50.
        out.x = std::max(std::min(sx, cx), 0.0);
        out.y = std::max(std::min(sy, cy), 0.0);
        out.b = std::max(std::min(std::max(sx, cx), 100.0) - out.x, VideoCrop::minPercent);
        out.h = std::max(std::min(std::max(sy, cy), 100.0) - out.y, VideoCrop::minPercent);
        break;
    }
    case Mode::Kind::slide:
        // The size stays and only the position is limited: x = 60, b = 30 and dx = 20 would give
        // 80, but the result is 70.
        out.x = std::min(std::max(s.x + dx, 0.0), 100 - s.b);
        out.y = std::min(std::max(s.y + dy, 0.0), 100 - s.h);
        break;
    case Mode::Kind::handle: {
        const auto g = mode_->handle;
        double left = s.x, top = s.y, right = right0, bottom = bottom0;
        // The edge opposite the handle stays put, and the minimum size stops the moving edge
        // before it can cross over and turn the crop inside out.
        if (editorMovedLinks(g)) left = std::min(std::max(s.x + dx, 0.0), right0 - VideoCrop::minPercent);
        if (editorMovedUp(g)) top = std::min(std::max(s.y + dy, 0.0), bottom0 - VideoCrop::minPercent);
        if (editorMovedRight(g)) right = std::max(std::min(right0 + dx, 100.0), left + VideoCrop::minPercent);
        if (editorMovedDown(g)) bottom = std::max(std::min(bottom0 + dy, 100.0), s.y + VideoCrop::minPercent);
        out = VideoCrop{left, top, right - left, bottom - top};
        break;
    }
    }
    return out;
}

CropEditor::Release CropEditor::release(const VideoRaster& raster, const std::optional<VideoCrop>& draft,
                                        CropPoint start, CropPoint now, double w, double h)
{
    Release end;
    // This measures the straight distance from press to release, not the route, so a drag that
    // comes back to its start counts as a click.
    if (editorPath(start, now) < clickPath) {
        if (cropSeveralTiles(raster) && w > 0 && h > 0)
            end.tile = VideoCrop::tileNr(raster, now.x / w * 100, now.y / h * 100);
    } else if (draft) {
        // Drafts returned during the drag are not passed through clamped(); the final crop is.
        end.done = draft->clamped();
    }
    // Without this reset the next drag would keep the old mode and start crop.
    mode_.reset();
    return end;
}

bool cropSeveralTiles(const VideoRaster& raster) { return raster.breath || raster.columnCount * raster.rowCount >= 2; }

CropRasterPicture cropRasterPicture(const VideoRaster& raster, double w, double h)
{
    CropRasterPicture picture;
    if (raster.breath) {
        // This layout is outlined tile by tile, while the even grids below need only their inner
        // dividers: three columns at w = 300 give lines at 100 and 200.
        for (int n = 1; n <= raster.count(); ++n) {
            auto k = VideoCrop::tileOf(raster, n);
            if (!k) continue;
            const auto r = CropEditor::inPoints(*k, w, h);
            picture.lines.push_back({r.x, r.y, r.x + r.b, r.y});
            picture.lines.push_back({r.x + r.b, r.y, r.x + r.b, r.y + r.h});
            picture.lines.push_back({r.x + r.b, r.y + r.h, r.x, r.y + r.h});
            picture.lines.push_back({r.x, r.y + r.h, r.x, r.y});
        }
    } else {
        for (int i = 1; i < raster.columnCount; ++i) {
            const double x = w * i / raster.columnCount;
            picture.lines.push_back({x, 0, x, h});
        }
        for (int i = 1; i < raster.rowCount; ++i) {
            const double y = h * i / raster.rowCount;
            picture.lines.push_back({0, y, w, y});
        }
    }
    if (!cropSeveralTiles(raster)) return picture;
    for (int n = 1; n <= raster.count(); ++n) {
        auto k = VideoCrop::tileOf(raster, n);
        if (!k) continue;
        std::string fill = "kachel";
        if (raster.breath && n == 1) fill = "pvw";
        if (raster.breath && n == 2) fill = "pgm";
        picture.tiles.push_back({CropEditor::inPoints(*k, w, h), raster.tileTitle(n), fill});
    }
    return picture;
}

} // namespace kelvane
