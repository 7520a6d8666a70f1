#include "server/photo/RGBImage.hpp"

#include <cstring>

namespace kelvane {

RGBImage orientedUpright(const RGBImage& stored, int orientation)
{
    if (orientation < 2 || orientation > 8) return stored;
    const int w = stored.width, h = stored.height;
    // Orientations 5 to 8 swap the sides: each stored row becomes a column.
    const bool swaps = orientation >= 5;
    RGBImage upright(swaps ? h : w, swaps ? w : h);
    for (int y = 0; y < upright.height; ++y) {
        std::uint8_t* out = upright.row(y);
        for (int x = 0; x < upright.width; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
            case 2: sx = w - 1 - x; break;
            case 3:
                sx = w - 1 - x;
                sy = h - 1 - y;
                break;
            case 4: sy = h - 1 - y; break;
            case 5:
                sx = y;
                sy = x;
                break;
            case 6:
                sx = y;
                sy = h - 1 - x;
                break;
            case 7:
                sx = w - 1 - y;
                sy = h - 1 - x;
                break;
            case 8:
                sx = w - 1 - y;
                sy = x;
                break;
            default: break;
            }
            std::memcpy(out + static_cast<std::size_t>(x) * 3, stored.row(sy) + static_cast<std::size_t>(sx) * 3, 3);
        }
    }
    return upright;
}

} // namespace kelvane
