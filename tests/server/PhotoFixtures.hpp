#pragma once

// Small photos made in the test: JPEGs written with libjpeg (optionally with an EXIF
// orientation in APP1, laid out by hand as a camera writes it) and PNGs read back and
// written with libpng's simple interface.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "server/photo/RGBImage.hpp"

namespace kelvane::test {

struct RGB {
    std::uint8_t r, g, b;
};

inline constexpr RGB red{220, 20, 30};
inline constexpr RGB green{20, 200, 40};
inline constexpr RGB blue{30, 40, 220};
inline constexpr RGB yellow{230, 220, 20};
inline constexpr RGB magenta{220, 30, 220};
inline constexpr RGB cyan{20, 210, 220};
inline constexpr RGB black{0, 0, 0};

inline RGBImage paint(int width, int height, const std::function<RGB(int x, int y)>& colourAt)
{
    RGBImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const RGB c = colourAt(x, y);
            std::uint8_t* p = image.row(y) + static_cast<std::size_t>(x) * 3;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    return image;
}

inline RGB pixelAt(const RGBImage& image, int x, int y)
{
    const std::uint8_t* p = image.row(y) + static_cast<std::size_t>(x) * 3;
    return {p[0], p[1], p[2]};
}

// Within the tolerance of a JPEG at high quality.
inline bool near(RGB a, RGB b, int tolerance = 40)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline std::string describe(RGB c)
{
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// The APP1 payload of a camera: "Exif\0\0", a TIFF header in either byte order and IFD0 with
// the orientation as its only entry.
inline std::string exifOrientationBlock(int orientation, bool bigEndian = false)
{
    auto u16 = [bigEndian](unsigned v) {
        const char hi = static_cast<char>((v >> 8) & 0xFF), lo = static_cast<char>(v & 0xFF);
        return bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    };
    auto u32 = [&](unsigned v) { return bigEndian ? u16(v >> 16) + u16(v & 0xFFFF) : u16(v & 0xFFFF) + u16(v >> 16); };
    std::string tiff = bigEndian ? "MM" : "II";
    tiff += u16(42) + u32(8);
    tiff += u16(1);
    tiff += u16(0x0112) + u16(3) + u32(1) + u16(static_cast<unsigned>(orientation)) + u16(0);
    tiff += u32(0);
    return std::string("Exif\0\0", 6) + tiff;
}

// A baseline JPEG (or a progressive one) whose rows `fillRow` writes (width × 3 bytes each,
// top first), so a large photo need not be held whole; `app1` (without marker and length)
// follows the start.
inline std::string encodeJPEGRows(int width, int height, int quality, const std::optional<std::string>& app1,
                                  const std::function<void(int y, std::uint8_t* row)>& fillRow,
                                  bool progressive = false)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    if (app1)
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1->data()),
                          static_cast<unsigned>(app1->size()));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    while (info.next_scanline < info.image_height) {
        fillRow(static_cast<int>(info.next_scanline), row.data());
        JSAMPROW rows = row.data();
        jpeg_write_scanlines(&info, &rows, 1);
    }
    jpeg_finish_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

inline std::string encodeJPEG(const RGBImage& image, int quality = 95, const std::optional<std::string>& app1 = {})
{
    return encodeJPEGRows(image.width, image.height, quality, app1, [&](int y, std::uint8_t* row) {
        std::copy_n(image.row(y), static_cast<std::size_t>(image.width) * 3, row);
    });
}

// The JPEG with the size in its frame header replaced: a small file that declares a huge
// picture, the rest of which a decoder fills in grey.
inline std::string withDeclaredJPEGSize(std::string jpeg, int width, int height)
{
    for (std::size_t at = 2; at + 9 < jpeg.size(); ++at) {
        const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
        if (static_cast<unsigned char>(jpeg[at]) != 0xFF || (marker != 0xC0 && marker != 0xC2)) continue;
        jpeg[at + 5] = static_cast<char>((height >> 8) & 0xFF);
        jpeg[at + 6] = static_cast<char>(height & 0xFF);
        jpeg[at + 7] = static_cast<char>((width >> 8) & 0xFF);
        jpeg[at + 8] = static_cast<char>(width & 0xFF);
        return jpeg;
    }
    throw std::runtime_error("kein Bildkopf im JPEG");
}

// A black one-bit grey PNG of any size, laid out by hand: its rows deflate to almost nothing,
// so a few kilobytes declare tens of megapixels that a decoder must all inflate. With `rows`,
// only that many rows of data follow the header.
inline std::string blankPNG(std::uint32_t width, std::uint32_t height, std::optional<std::uint32_t> rows = {})
{
    auto u32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    auto chunk = [&](const std::string& type, const std::string& body) {
        const std::string typed = type + body;
        const auto crc = static_cast<std::uint32_t>(
            ::crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
        return u32(static_cast<std::uint32_t>(body.size())) + typed + u32(crc);
    };
    const std::string header = u32(width) + u32(height) + std::string{1, 0, 0, 0, 0};
    // Each row: filter byte 0 and (width + 7) / 8 zero bytes.
    const std::vector<Bytef> raw(static_cast<std::size_t>(rows.value_or(height)) * ((width + 7) / 8 + 1), 0);
    uLongf packed = ::compressBound(static_cast<uLong>(raw.size()));
    std::string data(packed, '\0');
    if (::compress(reinterpret_cast<Bytef*>(data.data()), &packed, raw.data(), static_cast<uLong>(raw.size())) != Z_OK)
        throw std::runtime_error("PNG-Daten nicht gepackt");
    data.resize(packed);
    return std::string("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header) + chunk("IDAT", data) + chunk("IEND", "");
}

// An RGBA PNG; `alphaAt` gives each pixel's opacity.
inline std::string encodeRgbaPng(const RGBImage& image, const std::function<std::uint8_t(int x, int y)>& alphaAt)
{
    std::string rgba;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const RGB c = pixelAt(image, x, y);
            rgba += {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b),
                     static_cast<char>(alphaAt(x, y))};
        }
    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = static_cast<png_uint_32>(image.width);
    out.height = static_cast<png_uint_32>(image.height);
    out.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(out);
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&out, bytes.data(), &size, 0, rgba.data(), 0, nullptr))
        throw std::runtime_error("PNG nicht geschrieben");
    bytes.resize(size);
    return bytes;
}

// The PNG read back as 8-bit RGB, with its colour type as stored in the header.
struct DecodedPNG {
    RGBImage image;
    int colourType = -1;
};

inline std::optional<DecodedPNG> decodePNG(const std::string& png)
{
    if (png.size() < 26 || png.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0) return std::nullopt;
    DecodedPNG decoded;
    decoded.colourType = static_cast<unsigned char>(png[25]);
    png_image in{};
    in.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&in, png.data(), png.size())) return std::nullopt;
    in.format = PNG_FORMAT_RGB;
    decoded.image = RGBImage(static_cast<int>(in.width), static_cast<int>(in.height));
    if (!png_image_finish_read(&in, nullptr, decoded.image.pixels.data(), 0, nullptr)) {
        png_image_free(&in);
        return std::nullopt;
    }
    return decoded;
}

} // namespace kelvane::test
