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

// The picture of a JPEG or PNG file, turned upright by its EXIF orientation, scaled down (never
// up) to a longer side of at most `maxSide` (at least 1). None for data that is neither, or
// that the decoder refuses.
std::optional<RGBImage> uprightThumbnail(std::string_view data, int maxSide);

// An 8-bit RGB PNG of the picture; none when the picture is empty or writing fails.
std::optional<std::string> encodePNG(const RGBImage& image);

} // namespace kelvane
