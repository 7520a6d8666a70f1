/*
 * Converts a crop rectangle held in percent into pixels, raster tiles and face-box coordinates.
 * The pixel, face and centre calculations start from `clamped`, so they work even on a crop whose
 * fields were set out of range, while the exact tile search compares the raw fields. `tileOf`
 * turns a tile number into a crop, and the two `tileNr` overloads go the other way, by rectangle
 * or by point. JSON patches pass through `merged`, which clamps its result.
 */
#include "core/settings/VideoCrop.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

double round1(double v) { return std::round(v * 10.0) / 10.0; }

// The ten tiles come in two sizes, so they are listed here and not computed from columns and rows.
struct BreathTile {
    double x, y, b, h;
};

// Tiles 1 … 10 of the ATEM 2+8 multiview: PVW, PGM, then eight cameras in two rows.
constexpr std::array<BreathTile, 10> breathBoard{{
    {0, 0, 50, 50},
    {50, 0, 50, 50},
    {0, 50, 25, 25},
    {25, 50, 25, 25},
    {50, 50, 25, 25},
    {75, 50, 25, 25},
    {0, 75, 25, 25},
    {25, 75, 25, 25},
    {50, 75, 25, 25},
    {75, 75, 25, 25},
}};

// Lookups by point get centres of clamped crops and faces; a stray non-finite value
// must not reach an integer conversion.
double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

} // namespace

bool VideoCrop::isFull() const { return x == 0 && y == 0 && b == 100 && h == 100; }

// Size is settled before position, because the position may go no further than 100 minus the size:
// x 90 with b 30 becomes x 70. Non-finite values are replaced first, as NaN would pass through
// std::clamp unchanged.
VideoCrop VideoCrop::clamped() const
{
    double cx = std::isfinite(x) ? x : 0;
    double cy = std::isfinite(y) ? y : 0;
    double cb = std::isfinite(b) ? b : 100;
    double ch = std::isfinite(h) ? h : 100;
    cb = round1(std::clamp(cb, minPercent, 100.0));
    ch = round1(std::clamp(ch, minPercent, 100.0));
    cx = round1(std::clamp(cx, 0.0, 100.0 - cb));
    cy = round1(std::clamp(cy, 0.0, 100.0 - ch));
    return {cx, cy, cb, ch};
}

VideoCrop::Pixel VideoCrop::pixel(int width, int height) const
{
    const VideoCrop c = clamped();
    const double w = std::max(width, 1);
    const double hh = std::max(height, 1);
    const int left = static_cast<int>(std::round(c.x / 100 * w));
    const int right = static_cast<int>(std::round((c.x + c.b) / 100 * w));
    const int top = static_cast<int>(std::round(c.y / 100 * hh));
    const int bottom = static_cast<int>(std::round((c.y + c.h) / 100 * hh));
    Pixel p;
    // Stopping one pixel short of the end leaves room for the minimum size of 1. A picture of size
    // 0 gives position 0 and size 1.
    p.x = std::min(std::max(left, 0), std::max(width - 1, 0));
    p.y = std::min(std::max(top, 0), std::max(height - 1, 0));
    p.b = std::max(std::min(width, right) - p.x, 1);
    p.h = std::max(std::min(height, bottom) - p.y, 1);
    return p;
}

int VideoCrop::widthPixel(int sourceWidth) const { return pixel(sourceWidth, 1).b; }

// A source width below 1 counts as not known yet and is not reported as too small. A 25 % tile of
// 1000 pixels is 250 wide and is.
bool VideoCrop::zuKlein(int sourceWidth) const { return sourceWidth >= 1 && widthPixel(sourceWidth) < mindestWidth; }

std::optional<VideoCrop> VideoCrop::tileOf(const VideoRaster& raster, int n)
{
    if (n < 1) return std::nullopt;
    if (raster.breath) {
        if (n > static_cast<int>(breathBoard.size())) return std::nullopt;
        const auto& t = breathBoard[static_cast<std::size_t>(n - 1)];
        return VideoCrop{t.x, t.y, t.b, t.h};
    }
    // With zero columns the product is 0, so this return also protects the divisions below.
    if (n > raster.columnCount * raster.rowCount) return std::nullopt;
    const int c = (n - 1) % raster.columnCount;
    const int r = (n - 1) / raster.columnCount;
    // Edges are rounded first and the size is their difference, so tiles meet without a gap: of
    // three columns, the middle one runs from 33.3 to 66.7 and is 33.4 wide.
    const double left = round1(c * 100.0 / raster.columnCount);
    const double top = round1(r * 100.0 / raster.rowCount);
    const double right = round1((c + 1) * 100.0 / raster.columnCount);
    const double bottom = round1((r + 1) * 100.0 / raster.rowCount);
    return VideoCrop{left, top, round1(right - left), round1(bottom - top)};
}

std::optional<int> VideoCrop::tileNr(const VideoRaster& raster) const
{
    // The tiny extra absorbs binary rounding, since 33.5 - 33.3 comes out slightly above 0.2.
    constexpr double tolerance = 0.2 + 1e-9;
    for (int n = 1; n <= raster.count(); ++n) {
        auto t = tileOf(raster, n);
        if (!t) continue;
        if (std::fabs(t->x - x) <= tolerance && std::fabs(t->y - y) <= tolerance && std::fabs(t->b - b) <= tolerance &&
            std::fabs(t->h - h) <= tolerance)
            return n;
    }
    return std::nullopt;
}

int VideoCrop::tileNr(const VideoRaster& raster, double pointX, double pointY)
{
    if (raster.breath) {
        // Staying just under 100 keeps the column at 3 or less, as 99.99 / 25 truncates to 3.
        auto limit = [](double v) {
            if (std::isnan(v) || v < 0) return 0.0;
            return v >= 99.99 ? 99.99 : v;
        };
        const double px = limit(pointX);
        const double py = limit(pointY);
        // The upper half holds two wide tiles, the lower half two rows of four starting at 3 and
        // 7. Point (60, 80) is column 2 of the last row, tile 9.
        if (py < 50) return px < 50 ? 1 : 2;
        const int column = static_cast<int>(px / 25);
        return (py < 75 ? 3 : 7) + column;
    }
    const double px = finiteOrZero(pointX);
    const double py = finiteOrZero(pointY);
    // The inner clamp bounds the value before the integer conversion, which is undefined out of
    // range. The outer one puts a point at 100 % into the last column; it needs at least one
    // column.
    const int column =
        std::clamp(static_cast<int>(std::clamp(px / 100 * raster.columnCount, -1.0, 1e6)), 0, raster.columnCount - 1);
    const int line =
        std::clamp(static_cast<int>(std::clamp(py / 100 * raster.rowCount, -1.0, 1e6)), 0, raster.rowCount - 1);
    return column + raster.columnCount * line + 1;
}

// A single tile leaves nothing to choose. Otherwise a matching tile wins, and a free crop takes
// the tile under its centre: in a 2x2 raster, x 40, y 10, b 40, h 30 has its centre at (60, 25),
// tile 2.
std::optional<int> VideoCrop::speakerTile(const VideoRaster& raster) const
{
    if (!raster.breath && raster.columnCount * raster.rowCount < 2) return std::nullopt;
    if (auto exact = tileNr(raster)) return exact;
    const VideoCrop c = clamped();
    return tileNr(raster, c.x + c.b / 2, c.y + c.h / 2);
}

std::optional<VideoCrop> VideoCrop::merged(const JSON& patch) const
{
    VideoCrop out = *this;
    if (!patch.is_object()) return std::nullopt;
    for (const auto& [key, value] : patch.items()) {
        double* field = key == "x" ? &out.x : key == "y" ? &out.y : key == "b" ? &out.b : key == "h" ? &out.h : nullptr;
        if (!field) continue;
        double v;
        if (value.is_boolean())
            v = value.get<bool>() ? 1.0 : 0.0;
        else if (value.is_number())
            v = value.get<double>();
        else
            return std::nullopt;
        if (!std::isfinite(v)) return std::nullopt;
        *field = v;
    }
    // Clamping waits until the whole patch is in. On a full crop, clamping right after x = 50
    // would push x back to 0 while b is still 100.
    return out.clamped();
}

JSON VideoCrop::dictionary() const
{
    JSON j;
    to_json(j, *this);
    return j;
}

// A face at x 20 with width 10 inside a crop at x 50 with width 50 lands at x 60 with width 5.
VideoFaceFrame VideoCrop::inSource(const VideoFaceFrame& f) const
{
    const VideoCrop c = clamped();
    return {round1(c.x + f.x * c.b / 100), round1(c.y + f.y * c.h / 100), round1(f.b * c.b / 100),
            round1(f.h * c.h / 100)};
}

std::optional<VideoFaceFrame> VideoCrop::inCrop(const VideoFaceFrame& f) const
{
    const VideoCrop c = clamped();
    const double left = std::max(f.x, c.x);
    const double right = std::min(f.x + f.b, c.x + c.b);
    const double top = std::max(f.y, c.y);
    const double bottom = std::min(f.y + f.h, c.y + c.h);
    // The negated comparisons also reject NaN edges. A box that crosses the crop's border is cut
    // to the shared part.
    if (!(right > left) || !(bottom > top)) return std::nullopt;
    return VideoFaceFrame{round1((left - c.x) / c.b * 100), round1((top - c.y) / c.h * 100),
                          round1((right - left) / c.b * 100), round1((bottom - top) / c.h * 100)};
}

// Stricter than an overlap: with a crop starting at x 50, a face from 40 to 55 has its centre at
// 47.5 and is outside, though `inCrop` still returns its visible strip.
bool VideoCrop::contains(const VideoFaceFrame& f) const
{
    const VideoCrop c = clamped();
    const double mx = f.middleX();
    const double my = f.middleY();
    return mx >= c.x && mx <= c.x + c.b && my >= c.y && my <= c.y + c.h;
}

namespace {

constexpr auto videoCropFields = std::tuple{
    json::field("x", &VideoCrop::x),
    json::field("y", &VideoCrop::y),
    json::field("b", &VideoCrop::b),
    json::field("h", &VideoCrop::h),
};

} // namespace

void to_json(JSON& j, const VideoCrop& v) { json::putFields(j, v, videoCropFields); }
void from_json(const JSON& j, VideoCrop& v) { v = json::readFields(j, videoCropFields); }

} // namespace kelvane
