/*
 * Draws synthetic RGB pictures, either one person before a wall or a grid of coloured tiles, and
 * offers JPEG encoding and cropping for any VideoFrame. The pictures are built from a few
 * primitives that paint straight into the frame, so whatever is drawn later covers or shades what
 * came before. drawPerson() serves both kinds of picture. Encoding first shrinks the frame with
 * scaled(), then runs libjpeg, whose errors come back through a long jump instead of ending the
 * process.
 */
#include "platform/vision/VideoTestPattern.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace kelvane {

// Negative sides count as 0 in the buffer size, and the product is taken in std::size_t so that
// large sides do not overflow int.
VideoFrame::VideoFrame(int w, int h)
    : width(w), height(h), rgb(static_cast<std::size_t>(std::max(0, w)) * static_cast<std::size_t>(std::max(0, h)) * 3)
{
}

namespace {

// Pixel corners; x1 and y1 lie just outside the area.
struct Rect {
    int x0, y0, x1, y1;
};

// The tile colours, red, green and blue from 0 to 1; tile n takes colour (n − 1) mod 6.
constexpr std::array<std::array<double, 3>, 6> testPatternPalette{{
    {0.16, 0.22, 0.36},
    {0.30, 0.20, 0.16},
    {0.14, 0.30, 0.22},
    {0.30, 0.16, 0.30},
    {0.22, 0.22, 0.22},
    {0.12, 0.26, 0.32},
}};

// Clamping the corners lets callers pass areas that reach past the frame; one wholly outside, or
// with its corners swapped, paints nothing.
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

// Visits only the bounding box clipped to the frame, so the centre may lie outside it. Both radii
// must be above 0, since the offsets are divided by them.
void ellipse(VideoFrame& f, double cx, double cy, double rx, double ry, std::uint8_t red, std::uint8_t green,
             std::uint8_t blue)
{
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

// Multiplies the pixels inside an ellipse by `factor`, fading to 1 towards its edge over the
// outer `soft` part of its radius.
void testPatternShade(VideoFrame& f, double cx, double cy, double rx, double ry, double factor, double soft)
{
    const int x0 = std::max(0, static_cast<int>(cx - rx)), x1 = std::min(f.width, static_cast<int>(cx + rx) + 1);
    const int y0 = std::max(0, static_cast<int>(cy - ry)), y1 = std::min(f.height, static_cast<int>(cy + ry) + 1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const double dx = (x - cx) / rx, dy = (y - cy) / ry;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d > 1) continue;
            // With factor 0.55 and soft 0.6 the full effect reaches out to 0.4 of the radius. At
            // 0.7 the weight is 0.3 / 0.6 = 0.5, so the pixel is multiplied by 1 - 0.45 * 0.5 =
            // 0.775.
            const double inner = 1 - soft;
            const double weight = d <= inner ? 1.0 : (1 - d) / std::max(soft, 1e-6);
            const double k = 1 + (factor - 1) * weight;
            auto* p = f.pixel(x, y);
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::clamp(p[c] * k, 0.0, 255.0));
        }
}

// Every position and size is a multiple of `r`, the vertical radius of the head, so the figure
// scales as a whole. The order of the calls is the layering from back to front: moving the head
// after the eyes, for example, would paint over them.
void drawPerson(VideoFrame& f, double cx, double cy, double r, const VideoTestPattern::Person& p)
{
    // A face as a frontal-face detector knows it in grey: dark eye sockets and brows over
    // lighter cheeks, a light nose bridge between the eyes, a darker mouth, the head shaded
    // towards its rim.
    ellipse(f, cx, cy + r * 2.1, r * 1.9, r * 0.9, p.clothing[0], p.clothing[1], p.clothing[2]);
    // Drawn before the head, so that just the part beyond its outline stays visible. With kopfform
    // 0.74 the long version is 0.74 * 1.35, about 1.0 r, to each side, against 0.74 r for the
    // head.
    if (p.longHair)
        ellipse(f, cx, cy + r * 0.35, r * p.kopfform * 1.35, r * 1.35, p.haar[0], p.haar[1], p.haar[2]);
    else
        ellipse(f, cx, cy - r * 0.2, r * p.kopfform * 1.12, r * 0.95, p.haar[0], p.haar[1], p.haar[2]);
    // Neck.
    fill(f,
         Rect{static_cast<int>(cx - r * 0.32), static_cast<int>(cy + r * 0.6), static_cast<int>(cx + r * 0.32),
              static_cast<int>(cy + r * 1.35)},
         static_cast<std::uint8_t>(p.skin[0] * 0.8), static_cast<std::uint8_t>(p.skin[1] * 0.8),
         static_cast<std::uint8_t>(p.skin[2] * 0.8));
    ellipse(f, cx, cy, r * p.kopfform, r, p.skin[0], p.skin[1], p.skin[2]);
    testPatternShade(f, cx, cy, r * p.kopfform, r, 0.72, 0.45);
    // Comes after the shading of the head, so this colour keeps its full value over the forehead.
    ellipse(f, cx, cy - r * 0.85, r * p.kopfform * 0.94, r * (p.longHair ? 0.36 : 0.3), p.haar[0], p.haar[1],
            p.haar[2]);
    for (double side : {-1.0, 1.0}) {
        const double ex = cx + side * r * 0.34, ey = cy - r * 0.12;
        // The socket is darkened before the eye is painted, which keeps the eye itself bright
        // against it.
        testPatternShade(f, ex, ey, r * 0.24, r * 0.16, 0.55, 0.6);
        ellipse(f, ex, ey, r * 0.13, r * 0.065, 215, 210, 205);
        ellipse(f, ex, ey, r * 0.065, r * 0.065, 35, 25, 20);
        testPatternShade(f, ex, ey - r * 0.2, r * 0.22, r * 0.05, 0.35, 0.3);
        if (p.glasses) {
            fill(f,
                 Rect{static_cast<int>(ex - r * 0.25), static_cast<int>(ey - r * 0.17), static_cast<int>(ex + r * 0.25),
                      static_cast<int>(ey - r * 0.14)},
                 20, 20, 20);
        }
    }
    testPatternShade(f, cx, cy - r * 0.05, r * 0.07, r * 0.22, 1.12, 0.5);
    testPatternShade(f, cx - r * 0.07, cy + r * 0.27, r * 0.04, r * 0.03, 0.5, 0.3);
    testPatternShade(f, cx + r * 0.07, cy + r * 0.27, r * 0.04, r * 0.03, 0.5, 0.3);
    if (p.bart) ellipse(f, cx, cy + r * 0.8, r * 0.45, r * 0.2, p.haar[0], p.haar[1], p.haar[2]);
    ellipse(f, cx, cy + r * 0.52, r * 0.26, r * 0.065, 140, 55, 55);
    testPatternShade(f, cx, cy + r * 0.9, r * 0.45, r * 0.12, 0.8, 0.6);
}

// Places a default Person in the tile, sized by its shorter side: in a tile of 320 × 180 the head
// radius is 180 * 0.22 = 39.6 and the centre lies at 160, 81.
void face(VideoFrame& f, Rect tile)
{
    const double tw = tile.x1 - tile.x0, th = tile.y1 - tile.y0;
    drawPerson(f, tile.x0 + tw / 2, tile.y0 + th * 0.45, std::min(tw, th) * 0.22, VideoTestPattern::Person{});
}

struct JPEGError {
    // Must stay the first member: jpegFailed() gets a pointer to the jpeg_error_mgr and casts it
    // to the whole struct.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, and its default ends the process, so control jumps
// back into encode().
void jpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<JPEGError*>(info->err)->jump, 1); }

// Shrinks to `width` and keeps the proportions; a frame already that narrow is returned as it is,
// never enlarged. From 1920 × 1080 to 640 the height becomes 360, and each output pixel averages a
// block of 3 × 3.
VideoFrame scaled(const VideoFrame& frame, int width)
{
    if (width >= frame.width) return frame;
    const int height = std::max(1, static_cast<int>(std::lround(double(frame.height) * width / frame.width)));
    VideoFrame out(width, height);
    // Box filter: each output pixel averages the source pixels it covers.
    for (int y = 0; y < height; ++y) {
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

// kopfform is the head's width over its height, so 0.74 is a narrower face than the 0.84 of
// jonas(). The two also differ in skin, `haar` and clothing colours.
VideoTestPattern::Person VideoTestPattern::anna()
{
    Person p;
    p.skin[0] = 232, p.skin[1] = 190, p.skin[2] = 165;
    p.haar[0] = 150, p.haar[1] = 110, p.haar[2] = 60;
    p.clothing[0] = 150, p.clothing[1] = 40, p.clothing[2] = 50;
    p.longHair = true;
    p.kopfform = 0.74;
    return p;
}

VideoTestPattern::Person VideoTestPattern::jonas()
{
    Person p;
    p.skin[0] = 214, p.skin[1] = 166, p.skin[2] = 130;
    p.haar[0] = 25, p.haar[1] = 22, p.haar[2] = 20;
    p.clothing[0] = 50, p.clothing[1] = 55, p.clothing[2] = 60;
    p.bart = true;
    p.glasses = true;
    p.kopfform = 0.84;
    return p;
}

std::optional<VideoFrame> VideoTestPattern::closeUp(int width, int height, const Person& person, double offset,
                                                    double size, double light)
{
    if (width < 16 || height < 16 || width > 8192 || height > 8192) return std::nullopt;
    VideoFrame frame(width, height);
    fill(frame, Rect{0, 0, width, height}, 92, 84, 76);
    // A darker cross or window on the wall behind, so the background is not flat.
    fill(frame, Rect{width * 3 / 40, height / 8, width * 11 / 40, height / 2}, 70, 64, 58);
    // At 1280 × 720 with size 1 the head radius is 144 and the centre lies at 640, 302. `offset`
    // is a fraction of the width: 0.1 moves the person 128 pixels to the right.
    const double r = height * 0.2 * size;
    const double cx = width * (0.5 + offset), cy = height * 0.42;
    drawPerson(frame, cx, cy, r, person);
    // The microphone: a dark head on a stand rising from below, before the mouth.
    ellipse(frame, cx + r * 0.1, cy + r * 1.05, r * 0.14, r * 0.16, 35, 35, 38);
    fill(
        frame,
        Rect{static_cast<int>(cx + r * 0.06), static_cast<int>(cy + r * 1.15), static_cast<int>(cx + r * 0.14), height},
        55, 55, 58);
    // Applied last and to every byte, so wall, person and microphone brighten or darken together,
    // as under another room light.
    if (light != 1)
        for (auto& v : frame.rgb) v = static_cast<std::uint8_t>(std::clamp(v * light, 0.0, 255.0));
    return frame;
}

std::optional<VideoFrame> VideoTestPattern::multiview(int width, int height, const VideoRaster& raster,
                                                      std::optional<int> faceIn, const std::vector<std::string>&)
{
    if (width < 16 || height < 16 || width > 8192 || height > 8192) return std::nullopt;
    VideoFrame frame(width, height);
    fill(frame, Rect{0, 0, width, height}, 0, 0, 0);
    for (int n = 1; n <= raster.count(); ++n) {
        auto crop = VideoCrop::tileOf(raster, n);
        if (!crop) continue;
        const auto p = crop->pixel(width, height);
        // Two pixels stay free on each side, so the black ground shows as a line around every
        // tile.
        const Rect t{p.x + 2, p.y + 2, p.x + p.b - 2, p.y + p.h - 2};
        // Tiles count from 1, and the colours repeat after six: tile 7 looks like tile 1.
        const auto& c = testPatternPalette[static_cast<std::size_t>((n - 1) % 6)];
        auto channel = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
        fill(frame, t, channel(c[0]), channel(c[1]), channel(c[2]));
        // The title band along the tile's foot, a little lighter.
        const int band = static_cast<int>(std::lround((t.y1 - t.y0) * 0.22));
        fill(frame, Rect{t.x0, t.y1 - band, t.x1, t.y1}, channel(c[0] + 0.12), channel(c[1] + 0.12),
             channel(c[2] + 0.12));
        // Drawn after the title band, so the person may cover part of it.
        if (faceIn && *faceIn == n) face(frame, t);
    }
    return frame;
}

std::optional<std::string> VideoFrameJPEG::encode(const VideoFrame& frame, int width, double quality)
{
    // The buffer has to match the stated size exactly, because the rows are read through pointers
    // that libjpeg does not check.
    if (frame.empty() || width < 1 || frame.rgb.size() != static_cast<std::size_t>(frame.width) * frame.height * 3)
        return std::nullopt;
    // Made before setjmp(), so a jump back neither skips its construction nor loses it; it is
    // destroyed normally on return.
    const VideoFrame image = scaled(frame, width);
    jpeg_compress_struct info{};
    JPEGError error{};
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = jpegFailed;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Any libjpeg error from here on lands in this branch, which releases the compressor and the
    // output buffer, and the caller gets nothing.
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
    // The defaults depend on the input colour space, so that must be set first, and the quality
    // after them, as it replaces the default tables.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.pixel(0, static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Buffer and size are final once this call has flushed the output, so the bytes are copied
    // after it. The buffer comes from malloc and is ours to free.
    jpeg_finish_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

std::optional<VideoFrame> VideoFrameCrop::crop(const VideoFrame& frame, const VideoCrop& crop)
{
    if (frame.empty()) return std::nullopt;
    const auto p = crop.clamped().pixel(frame.width, frame.height);
    // The start is held to the last pixel at most, which leaves room for at least one: in a frame
    // 100 wide, a start of 100 becomes 99 with width 1. The result is therefore never empty.
    const int x0 = std::clamp(p.x, 0, frame.width - 1), y0 = std::clamp(p.y, 0, frame.height - 1);
    const int w = std::clamp(p.b, 1, frame.width - x0), h = std::clamp(p.h, 1, frame.height - y0);
    VideoFrame out(w, h);
    for (int y = 0; y < h; ++y) std::copy_n(frame.pixel(x0, y0 + y), static_cast<std::size_t>(w) * 3, out.pixel(0, y));
    return out;
}

} // namespace kelvane
