#pragma once

// A picture as three bytes per pixel (red, green, blue), rows top to bottom, no padding;
// the form in which photos pass from the decoders through the scaler to the PNG writer.

#include <cstdint>
#include <vector>

namespace kelvane {

struct RGBImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    RGBImage() = default;
    RGBImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3)
    {
    }

    std::uint8_t* row(int y)
    {
        return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
    }
    const std::uint8_t* row(int y) const
    {
        return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
    }
};

// The stored picture turned upright by its EXIF orientation (1 to 8; anything else as 1).
RGBImage orientedUpright(const RGBImage& stored, int orientation);

} // namespace kelvane
