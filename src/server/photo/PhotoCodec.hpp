#pragma once

// Reading photos into small upright pictures and writing pictures as PNG, on libjpeg-turbo
// and libpng. A large camera JPEG is decoded at a reduced DCT scale and scaled down while it
// is read, so it never lies in memory at full size.
//
// Every function here is pure and safe to call from any thread at once.

#include <optional>
#include <string>
#include <string_view>

#include "server/photo/RGBImage.hpp"

namespace kelvane {

// Pictures beyond either limit are refused from their header, before anything is decoded.
inline constexpr int photoSideLimit = 8000;
inline constexpr int photoPixelLimit = 40'000'000;

// The picture of a JPEG or PNG file, turned upright by its EXIF orientation, scaled down (never
// up) to a longer side of at most `maxSide` (at least 1). None for data that is neither, that
// the decoder refuses, or that declares more than photoSideLimit a side or photoPixelLimit
// pixels.
std::optional<RGBImage> uprightThumbnail(std::string_view data, int maxSide);

// An 8-bit RGB PNG of the picture; none when the picture is empty or writing fails.
std::optional<std::string> encodePNG(const RGBImage& image);

} // namespace kelvane
