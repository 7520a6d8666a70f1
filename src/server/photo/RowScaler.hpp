#pragma once

// Resamples a picture that arrives row by row to another size: an average over the covered
// area where it shrinks, linear interpolation between pixel centres where it grows. Only the
// output rows that are still being filled are held in floating point, so a decoder can feed a
// large picture through it without ever keeping that picture whole.

#include <cstdint>
#include <deque>
#include <vector>

#include "server/photo/RGBImage.hpp"

namespace kelvane {

class RowScaler {
public:
    // All sizes at least 1.
    RowScaler(int sourceWidth, int sourceHeight, int width, int height);

    // The next source row, top first: sourceWidth pixels of three bytes. Rows past
    // sourceHeight are ignored.
    void addRow(const std::uint8_t* row);
    // The result once every source row came; rows never reached stay black.
    RGBImage finish();

    // A region of `source` scaled to width × height in one go.
    static RGBImage scaleRegion(const RGBImage& source, int left, int top, int regionWidth, int regionHeight, int width,
                                int height);

    struct Taps {
        int first = 0;
        std::vector<float> weights;
    };

private:
    struct OpenRow {
        int index;
        std::vector<float> sums;
    };
    void closeFinishedRows();

    int sourceHeight_;
    std::vector<Taps> columns_;
    std::vector<Taps> rows_;
    RGBImage result_;
    std::vector<float> scaledRow_;
    std::deque<OpenRow> open_;
    int nextSourceRow_ = 0;
    int nextOpen_ = 0;
};

} // namespace kelvane
