#pragma once

// The QR code of a text, as a square of dark and light modules for the views to draw, and
// the dark modules merged into horizontal runs, so a view draws a few crisp rectangles at
// any size. Made by libqrencode.

#include <optional>
#include <string_view>
#include <vector>

namespace kelvane {

struct QRMatrix {
    int size = 0;
    // Row by row, size × size; true is a dark module.
    std::vector<bool> modules;

    struct Run {
        int x = 0, y = 0, width = 0, height = 1;
        bool operator==(const Run&) const = default;
    };

    bool dark(int x, int y) const { return modules[static_cast<std::size_t>(y * size + x)]; }
    // None when the text cannot be encoded (empty, or too long for a QR code). `correction`
    // is "L", "M" (the QR page's), "Q" or "H"; another letter is M.
    static std::optional<QRMatrix> encode(std::string_view text, std::string_view correction = "M");
    // Row by row from the top, left to right, in module units.
    std::vector<Run> darkRuns() const;

    bool operator==(const QRMatrix&) const = default;
};

} // namespace kelvane
