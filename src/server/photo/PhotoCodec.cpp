#include "server/photo/PhotoCodec.hpp"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "server/photo/ExifOrientation.hpp"
#include "server/photo/RowScaler.hpp"

namespace kelvane {

namespace {

// An interlaced PNG can only be read whole; beyond this many pixels it counts as unreadable
// rather than taking hundreds of megabytes for a button picture.
constexpr std::uint64_t interlacedPixelLimit = 16'000'000;

// Only the header's size is read of a picture beyond these: far more than a card or a
// preview needs, and the decoders' work (a progressive JPEG keeps every coefficient, a PNG
// inflates every row) grows with the size the header declares, not with the file's bytes.
constexpr std::uint64_t pictureSideLimit = photoSideLimit;
constexpr std::uint64_t picturePixelLimit = photoPixelLimit;

// What libjpeg may allocate for one picture: a progressive one at the pixel limit fits.
constexpr long jpegMemoryLimit = 320L * 1024 * 1024;
// A progressive JPEG may spread its data over any number of scans, each a pass over all its
// coefficients; cameras and encoders write at most a dozen or so.
constexpr int jpegScanLimit = 100;
// libpng's own limit for the ancillary chunks it keeps (eXIf among them).
constexpr png_alloc_size_t pngChunkLimit = 1024 * 1024;

bool pictureSizeAccepted(std::uint64_t width, std::uint64_t height)
{
    return width > 0 && height > 0 && width <= pictureSideLimit && height <= pictureSideLimit &&
           width * height <= picturePixelLimit;
}

struct PictureSize {
    int width;
    int height;
};

// Scaled down (never up) so that the longer side is at most `maxSide`.
PictureSize thumbnailSize(int width, int height, int maxSide)
{
    const int longer = std::max(width, height);
    if (longer <= maxSide) return {width, height};
    const double scale = static_cast<double>(maxSide) / longer;
    auto side = [scale](int s) { return std::max(1, static_cast<int>(std::lround(s * scale))); };
    if (width >= height) return {maxSide, side(height)};
    return {side(width), maxSide};
}

bool startsWithBytes(std::string_view data, std::string_view magic) { return data.substr(0, magic.size()) == magic; }

// JPEG.

struct JPEGFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void leaveJPEGDecode(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JPEGFailure*>(info->err)->jump, 1);
}

// Warnings about damaged data are no reason to refuse the picture; libjpeg fills the gaps.
void ignoreJPEGMessage(j_common_ptr) {}

void limitJPEGScans(j_common_ptr common)
{
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number > jpegScanLimit) leaveJPEGDecode(common);
}

// Everything the decode touches lives here, in the caller's frame, so that libjpeg's jump
// back on an error skips no destructor.
struct JPEGDecode {
    jpeg_decompress_struct info{};
    JPEGFailure failure{};
    jpeg_progress_mgr progress{};
    std::string_view data;
    int maxSide = 1;
    std::vector<std::uint8_t> samples;
    std::vector<std::uint8_t> rgb;
    std::optional<RowScaler> scaler;

    ~JPEGDecode() { jpeg_destroy_decompress(&info); }
};

// Ink values (after undoing Adobe's inversion) to screen colours, without a colour profile.
void cmykRowToRGB(const std::uint8_t* cmyk, std::uint8_t* rgb, std::size_t pixels, bool adobeInverted)
{
    for (std::size_t i = 0; i < pixels; ++i, cmyk += 4, rgb += 3) {
        auto paper = [&](int k) { return adobeInverted ? cmyk[k] : 255 - cmyk[k]; };
        const int k = paper(3);
        for (int c = 0; c < 3; ++c) rgb[c] = static_cast<std::uint8_t>(paper(c) * k / 255);
    }
}

// Keep to plain C calls and members of `d` here: no local object with a destructor may be
// alive when libjpeg jumps back to the setjmp.
bool runJPEGDecode(JPEGDecode& d)
{
    d.info.err = jpeg_std_error(&d.failure.manager);
    d.failure.manager.error_exit = leaveJPEGDecode;
    d.failure.manager.output_message = ignoreJPEGMessage;
    if (setjmp(d.failure.jump)) return false;
    jpeg_create_decompress(&d.info);
    d.info.mem->max_memory_to_use = jpegMemoryLimit;
    d.progress.progress_monitor = limitJPEGScans;
    d.info.progress = &d.progress;
    jpeg_mem_src(&d.info, reinterpret_cast<const unsigned char*>(d.data.data()),
                 static_cast<unsigned long>(d.data.size()));
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK) return false;
    const bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    d.info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;

    if (!pictureSizeAccepted(d.info.image_width, d.info.image_height)) return false;
    const int width = static_cast<int>(d.info.image_width), height = static_cast<int>(d.info.image_height);
    const int target = std::min(d.maxSide, std::max(width, height));
    // The smallest DCT scale whose picture still reaches the thumbnail's longer side: at 1/8
    // libjpeg reads little more than one coefficient per block.
    for (unsigned eighths = 1; eighths <= 8; ++eighths) {
        d.info.scale_num = eighths;
        d.info.scale_denom = 8;
        jpeg_calc_output_dimensions(&d.info);
        if (static_cast<int>(std::max(d.info.output_width, d.info.output_height)) >= target) break;
    }
    jpeg_start_decompress(&d.info);

    const PictureSize thumbnail = thumbnailSize(width, height, d.maxSide);
    const std::size_t decodedWidth = d.info.output_width;
    d.samples.resize(decodedWidth * static_cast<std::size_t>(d.info.output_components));
    if (cmyk) d.rgb.resize(decodedWidth * 3);
    d.scaler.emplace(static_cast<int>(decodedWidth), static_cast<int>(d.info.output_height), thumbnail.width,
                     thumbnail.height);
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = d.samples.data();
        if (jpeg_read_scanlines(&d.info, &row, 1) != 1) return false;
        if (cmyk) {
            cmykRowToRGB(d.samples.data(), d.rgb.data(), decodedWidth, d.info.saw_Adobe_marker);
            d.scaler->addRow(d.rgb.data());
        } else {
            d.scaler->addRow(d.samples.data());
        }
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

std::optional<RGBImage> decodeJPEG(std::string_view data, int maxSide)
{
    JPEGDecode d;
    d.data = data;
    d.maxSide = maxSide;
    if (!runJPEGDecode(d) || !d.scaler) return std::nullopt;
    return d.scaler->finish();
}

// PNG.

struct PNGInput {
    std::string_view data;
    std::size_t at = 0;
};

void readPNGBytes(png_structp png, png_bytep out, png_size_t count)
{
    auto* input = static_cast<PNGInput*>(png_get_io_ptr(png));
    if (input->data.size() - input->at < count) png_error(png, "unexpected end of data");
    std::memcpy(out, input->data.data() + input->at, count);
    input->at += count;
}

[[noreturn]] void leavePNGDecode(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignorePNGWarning(png_structp, png_const_charp) {}

// As JPEGDecode: what must survive libpng's jump back on an error.
struct PNGDecode {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PNGInput input;
    int maxSide = 1;
    int orientation = 1;
    std::vector<std::uint8_t> rgba;
    std::vector<std::uint8_t> rgb;
    std::optional<RowScaler> scaler;

    ~PNGDecode() { png_destroy_read_struct(&png, &info, nullptr); }
};

// Transparent parts come out black, as when the picture is drawn into an empty bitmap.
void feedPNGRow(PNGDecode& d, const std::uint8_t* rgba, std::size_t pixels)
{
    std::uint8_t* out = d.rgb.data();
    for (std::size_t i = 0; i < pixels; ++i, rgba += 4, out += 3)
        for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>((rgba[c] * rgba[3] + 127) / 255);
    d.scaler->addRow(d.rgb.data());
}

// Plain C calls and members of `d` only, as in runJPEGDecode.
bool runPNGDecode(PNGDecode& d)
{
    if (setjmp(png_jmpbuf(d.png))) return false;
    png_set_read_fn(d.png, &d.input, readPNGBytes);
    // libpng refuses a larger header itself, before it allocates or inflates anything.
    png_set_user_limits(d.png, static_cast<png_uint_32>(pictureSideLimit), static_cast<png_uint_32>(pictureSideLimit));
    png_set_chunk_malloc_max(d.png, pngChunkLimit);
    // Texts and colour profiles are compressed chunks of their own that a thumbnail never
    // uses: skipped unread instead of inflated.
    static constexpr png_byte skipped[] = {'i', 'C',  'C', 'P', '\0', 'z', 'T',  'X', 't', '\0', 'i', 'T', 'X',
                                           't', '\0', 't', 'E', 'X',  't', '\0', 's', 'P', 'L',  'T', '\0'};
    png_set_keep_unknown_chunks(d.png, PNG_HANDLE_CHUNK_NEVER, skipped, 5);
    png_read_info(d.png, d.info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0;
    png_get_IHDR(d.png, d.info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
    // The inflated image data is bounded by the rows read, so by the size accepted here.
    if (!pictureSizeAccepted(width, height)) return false;
    png_set_expand(d.png);
    png_set_strip_16(d.png);
    png_set_gray_to_rgb(d.png);
    if ((colour & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(d.png, d.info, PNG_INFO_tRNS))
        png_set_add_alpha(d.png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(d.png);
    png_read_update_info(d.png, d.info);
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    if (width == 0 || height == 0 || png_get_rowbytes(d.png, d.info) != stride) return false;

    png_uint_32 exifSize = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(d.png, d.info, &exifSize, &exif) != 0 && exif)
        d.orientation = tiffOrientation(std::string_view(reinterpret_cast<const char*>(exif), exifSize));

    const PictureSize thumbnail = thumbnailSize(static_cast<int>(width), static_cast<int>(height), d.maxSide);
    d.rgb.resize(static_cast<std::size_t>(width) * 3);
    d.scaler.emplace(static_cast<int>(width), static_cast<int>(height), thumbnail.width, thumbnail.height);
    if (passes == 1) {
        d.rgba.resize(stride);
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(d.png, d.rgba.data(), nullptr);
            feedPNGRow(d, d.rgba.data(), width);
        }
        return true;
    }
    // Each pass of an interlaced file fills in pixels all over the picture.
    if (static_cast<std::uint64_t>(width) * height > interlacedPixelLimit) return false;
    d.rgba.resize(stride * height);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(d.png, d.rgba.data() + stride * y, nullptr);
    for (png_uint_32 y = 0; y < height; ++y) feedPNGRow(d, d.rgba.data() + stride * y, width);
    return true;
}

std::optional<RGBImage> decodePNG(std::string_view data, int maxSide, int& orientation)
{
    PNGDecode d;
    d.input.data = data;
    d.maxSide = maxSide;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, leavePNGDecode, ignorePNGWarning);
    if (!d.png) return std::nullopt;
    d.info = png_create_info_struct(d.png);
    if (!d.info || !runPNGDecode(d) || !d.scaler) return std::nullopt;
    orientation = d.orientation;
    return d.scaler->finish();
}

} // namespace

std::optional<RGBImage> uprightThumbnail(std::string_view data, int maxSide)
{
    maxSide = std::max(maxSide, 1);
    try {
        if (startsWithBytes(data, "\xFF\xD8\xFF")) {
            auto picture = decodeJPEG(data, maxSide);
            if (!picture) return std::nullopt;
            return orientedUpright(*picture, jpegOrientation(data));
        }
        if (startsWithBytes(data, "\x89PNG\r\n\x1A\n")) {
            int orientation = 1;
            auto picture = decodePNG(data, maxSide, orientation);
            if (!picture) return std::nullopt;
            return orientedUpright(*picture, orientation);
        }
    } catch (const std::bad_alloc&) {
        // A picture too large for the memory left is as unreadable as a broken one.
    }
    return std::nullopt;
}

std::optional<std::string> encodePNG(const RGBImage& image)
{
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3)
        return std::nullopt;
    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = static_cast<png_uint_32>(image.width);
    out.height = static_cast<png_uint_32>(image.height);
    out.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(out);
    std::string bytes(size, '\0');
    const bool written = png_image_write_to_memory(&out, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr) != 0;
    png_image_free(&out);
    if (!written) return std::nullopt;
    bytes.resize(size);
    return bytes;
}

} // namespace kelvane
