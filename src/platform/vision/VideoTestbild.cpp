/*
 * Builds RGB pictures in memory and turns them into crops or JPEG bytes. For the test picture,
 * tiles() turns the layout's percentages into pixel rectangles, fill() paints them on a dark
 * ground and face() draws into the one asked for. fill() and ellipse() clip to the frame, so
 * shapes may reach past its edge. Encoding shrinks the picture with scaled(), then feeds it row by
 * row to libjpeg, whose errors come back through a longjmp.
 */
#include "platform/vision/VideoTestbild.hpp"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace kelvane {

// A negative side counts as 0 for the buffer but stays in width or height, where empty() catches
// it. The bytes start at 0, so a new frame is black.
VideoFrame::VideoFrame(int w, int h)
    : width(w), height(h), rgb(static_cast<std::size_t>(std::max(0, w)) * static_cast<std::size_t>(std::max(0, h)) * 3)
{
}

namespace {

// x1 and y1 lie just outside the rectangle, so neighbours can share an edge value without painting
// a pixel twice.
struct Rect {
    int x0, y0, x1, y1;
};

void fill(VideoFrame& f, Rect r, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    r.x0 = std::clamp(r.x0, 0, f.width);
    r.x1 = std::clamp(r.x1, 0, f.width);
    r.y0 = std::clamp(r.y0, 0, f.height);
    r.y1 = std::clamp(r.y1, 0, f.height);
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            auto* p = f.pixel(x, y);
            p[0] = red;
            p[1] = green;
            p[2] = blue;
        }
}

void ellipse(VideoFrame& f, double cx, double cy, double rx, double ry, std::uint8_t red, std::uint8_t green,
             std::uint8_t blue)
{
    // The + 1 takes in the last column: cx 100 and rx 20 cover columns 80 to 120, with x1 at 121.
    const int x0 = std::max(0, static_cast<int>(cx - rx)), x1 = std::min(f.width, static_cast<int>(cx + rx) + 1);
    const int y0 = std::max(0, static_cast<int>(cy - ry)), y1 = std::min(f.height, static_cast<int>(cy + ry) + 1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const double dx = (x - cx) / rx, dy = (y - cy) / ry;
            if (dx * dx + dy * dy > 1) continue;
            auto* p = f.pixel(x, y);
            p[0] = red;
            p[1] = green;
            p[2] = blue;
        }
}

// The tiles of a layout in pixels, numbered from 1 row by row, as VideoAusschnitt::kachel cuts them.
std::vector<Rect> tiles(const VideoRaster& raster, int w, int h)
{
    std::vector<Rect> out;
    for (int n = 1; n <= raster.anzahl(); ++n) {
        auto a = VideoAusschnitt::kachel(raster, n);
        if (!a) break;
        // Right and bottom edges are rounded from the summed percentages, not from a rounded size,
        // so adjoining tiles meet: x 25 and b 25 at 1920 pixels give 480 and 960.
        out.push_back(Rect{static_cast<int>(std::lround(a->x * w / 100)), static_cast<int>(std::lround(a->y * h / 100)),
                           static_cast<int>(std::lround((a->x + a->b) * w / 100)),
                           static_cast<int>(std::lround((a->y + a->h) * h / 100))});
    }
    return out;
}

void face(VideoFrame& f, Rect tile)
{
    const double tw = tile.x1 - tile.x0, th = tile.y1 - tile.y0;
    const double cx = tile.x0 + tw / 2, cy = tile.y0 + th * 0.45;
    // Taking the shorter side keeps the head inside wide and tall tiles alike: 480 × 270 gives r =
    // 59.4.
    const double r = std::min(tw, th) * 0.22;
    // Shoulders, head, eyes with whites, brows, nose shadow and mouth: a detector trained on
    // frontal faces looks for exactly this contrast pattern.
    ellipse(f, cx, cy + r * 2.1, r * 1.9, r * 0.9, 40, 60, 110);
    ellipse(f, cx, cy, r * 0.8, r, 224, 180, 150);
    for (double side : {-1.0, 1.0}) {
        ellipse(f, cx + side * r * 0.33, cy - r * 0.18, r * 0.17, r * 0.1, 250, 250, 250);
        ellipse(f, cx + side * r * 0.33, cy - r * 0.18, r * 0.08, r * 0.08, 30, 20, 20);
        fill(f,
             Rect{static_cast<int>(cx + side * r * 0.33 - r * 0.2), static_cast<int>(cy - r * 0.42),
                  static_cast<int>(cx + side * r * 0.33 + r * 0.2), static_cast<int>(cy - r * 0.34)},
             70, 45, 30);
    }
    ellipse(f, cx, cy + r * 0.15, r * 0.08, r * 0.18, 190, 140, 115);
    ellipse(f, cx, cy + r * 0.52, r * 0.3, r * 0.08, 150, 60, 60);
    // The hair spans 1.15 r to 0.55 r above the centre, clear of the brows, which begin at 0.42 r.
    ellipse(f, cx, cy - r * 0.85, r * 0.75, r * 0.3, 60, 40, 25);
}

// base has to stay the first member: libjpeg hands back a pointer to it, and jpegFailed() casts
// that to the whole struct.
struct JPEGError {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg expects error_exit not to return, and its default ends the process; this one jumps back
// into encode() instead.
void jpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<JPEGError*>(info->err)->jump, 1); }

VideoFrame scaled(const VideoFrame& frame, int width)
{
    if (width >= frame.width) return frame;
    const int height = std::max(1, static_cast<int>(std::lround(double(frame.height) * width / frame.width)));
    VideoFrame out(width, height);
    // Box filter: each output pixel averages the source pixels it covers.
    for (int y = 0; y < height; ++y) {
        // Multiplying before dividing makes the source ranges join without gap or overlap: 10 rows
        // onto 4 give 0–2, 2–5, 5–7 and 7–10, ends excluded.
        const int sy0 = y * frame.height / height, sy1 = std::max(sy0 + 1, (y + 1) * frame.height / height);
        for (int x = 0; x < width; ++x) {
            const int sx0 = x * frame.width / width, sx1 = std::max(sx0 + 1, (x + 1) * frame.width / width);
            unsigned sum[3] = {0, 0, 0};
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx)
                    for (int c = 0; c < 3; ++c) sum[c] += frame.pixel(sx, sy)[c];
            const unsigned n = static_cast<unsigned>((sy1 - sy0) * (sx1 - sx0));
            for (int c = 0; c < 3; ++c) out.pixel(x, y)[c] = static_cast<std::uint8_t>(sum[c] / n);
        }
    }
    return out;
}

} // namespace

std::optional<VideoFrame> VideoTestbild::multiview(int breite, int hoehe, const VideoRaster& raster,
                                                   std::optional<int> gesichtIn, const std::vector<std::string>&)
{
    if (breite < 16 || hoehe < 16 || breite > 8192 || hoehe > 8192) return std::nullopt;
    VideoFrame frame(breite, hoehe);
    fill(frame, Rect{0, 0, breite, hoehe}, 18, 20, 24);
    const auto all = tiles(raster, breite, hoehe);
    // Tiles shrink by this on all four sides, so neighbours are parted by twice as much ground: 8
    // pixels at a width of 1920, where line is 4.
    const int line = std::max(2, breite / 480);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Rect& t = all[i];
        const auto shade = static_cast<std::uint8_t>(40 + (i % 4) * 8);
        fill(frame, Rect{t.x0 + line, t.y0 + line, t.x1 - line, t.y1 - line}, shade, shade,
             static_cast<std::uint8_t>(shade + 6));
        // A number that has no tile draws no face, and the picture is still returned.
        if (gesichtIn && *gesichtIn == static_cast<int>(i) + 1) face(frame, t);
    }
    return frame;
}

std::optional<std::string> VideoFrameJPEG::encode(const VideoFrame& frame, int width, double quality)
{
    // The sides and rgb are public and can change apart; the size check keeps the row pointers
    // below inside the buffer.
    if (frame.empty() || width < 1 || frame.rgb.size() != static_cast<std::size_t>(frame.width) * frame.height * 3)
        return std::nullopt;
    const VideoFrame image = scaled(frame, width);
    jpeg_compress_struct info{};
    JPEGError error{};
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = jpegFailed;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Gives 0 when set and 1 after a libjpeg error. It stands before jpeg_create_compress()
    // because that call can already fail.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return std::nullopt;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Reads in_color_space, so the input fields come first, and sets a quality of its own, so
    // jpeg_set_quality() comes after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.pixel(0, static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // size is final once jpeg_finish_compress() has run, and the bytes must be copied before the
    // buffer is freed.
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

std::optional<VideoFrame> VideoFrameCrop::crop(const VideoFrame& frame, const VideoAusschnitt& ausschnitt)
{
    if (frame.empty()) return std::nullopt;
    const auto p = ausschnitt.clamped().pixel(frame.width, frame.height);
    // The start stops at the last pixel, so at least one column and row remain: x 1920 in a width
    // of 1920 becomes 1919 with w = 1.
    const int x0 = std::clamp(p.x, 0, frame.width - 1), y0 = std::clamp(p.y, 0, frame.height - 1);
    const int w = std::clamp(p.b, 1, frame.width - x0), h = std::clamp(p.h, 1, frame.height - y0);
    VideoFrame out(w, h);
    for (int y = 0; y < h; ++y) std::copy_n(frame.pixel(x0, y0 + y), static_cast<std::size_t>(w) * 3, out.pixel(0, y));
    return out;
}

} // namespace kelvane
