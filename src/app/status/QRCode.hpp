#pragma once

// The QR code of a text (error-correction level M), as a square of dark and light modules
// for the views to draw. Made by libqrencode.

#include <optional>
#include <string_view>
#include <vector>

namespace kelvane {

struct QRMatrix {
    int size = 0;
    // Row by row, size × size; true is a dark module.
    std::vector<bool> modules;

    bool dark(int x, int y) const { return modules[static_cast<std::size_t>(y * size + x)]; }
    // None when the text cannot be encoded (empty, or too long for a QR code).
    static std::optional<QRMatrix> encode(std::string_view text);
};

} // namespace kelvane
