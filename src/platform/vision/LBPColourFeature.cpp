/*
 * Reduces a face crop to two lists of numbers and measures how far two such descriptors lie apart.
 * from() builds the pattern histograms from an equalized grey copy and the colours from the
 * unequalized crop. rawGap() adds the differences of both lists, and distance() rescales the sum
 * to the watcher's limit.
 */
#include "platform/vision/LBPColourFeature.hpp"

#include <bit>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace kelvane {

namespace {

// The bin of each 8-bit pattern: patterns with at most two 0/1 changes around the circle get
// one of 58 bins, every other pattern bin 58.
const std::array<std::uint8_t, 256>& lbpBins()
{
    static const std::array<std::uint8_t, 256> bins = [] {
        std::array<std::uint8_t, 256> out{};
        std::uint8_t next = 0;
        for (int p = 0; p < 256; ++p) {
            // Comparing a pattern with itself turned by one bit counts the changes around the
            // circle: 00001111 against 00011110 differs in 2 bits and gets its own bin, 01010101
            // against 10101010 differs in 8 and goes to bin 58.
            const unsigned rotated = static_cast<unsigned>(((p << 1) | (p >> 7)) & 0xFF);
            const int changes = std::popcount(static_cast<unsigned>(p) ^ rotated);
            out[static_cast<std::size_t>(p)] = changes <= 2 ? next++ : 58;
        }
        return out;
    }();
    return bins;
}

} // namespace

// As the face search (FaceWatcher.cpp): a check still running on its pool when the process ends
// meets OpenCV's torn-down thread-local storage, and OpenCV throws. A face OpenCV cannot read has
// no print rather than ending the program.
LBPColourFeature LBPColourFeature::from(const VideoFrame& face)
try {
    LBPColourFeature out;
    if (face.empty()) return out;
    cv::Mat rgb(face.height, face.width, CV_8UC3, const_cast<std::uint8_t*>(face.rgb.data()));
    cv::Mat gray, small;
    cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
    cv::resize(gray, small, cv::Size(side, side), 0, 0, cv::INTER_AREA);
    cv::equalizeHist(small, small);
    const auto& bins = lbpBins();
    out.histogram.assign(static_cast<std::size_t>(cells * cells * pattern), 0.0f);
    const int cellSize = side / cells;
    // The outermost pixels are left out, as they lack some of the eight neighbours.
    for (int y = 1; y < side - 1; ++y) {
        const std::uint8_t* up = small.ptr<std::uint8_t>(y - 1);
        const std::uint8_t* row = small.ptr<std::uint8_t>(y);
        const std::uint8_t* down = small.ptr<std::uint8_t>(y + 1);
        for (int x = 1; x < side - 1; ++x) {
            const std::uint8_t c = row[x];
            const unsigned code = (up[x - 1] >= c) << 7 | (up[x] >= c) << 6 | (up[x + 1] >= c) << 5 |
                                  (row[x + 1] >= c) << 4 | (down[x + 1] >= c) << 3 | (down[x] >= c) << 2 |
                                  (down[x - 1] >= c) << 1 | (row[x - 1] >= c);
            // Cells are 16 pixels wide: x 40, y 20 falls in column 2 of row 1, so cell 6, whose
            // bins start at 6 * 59 = 354.
            const int cell = std::min(y / cellSize, cells - 1) * cells + std::min(x / cellSize, cells - 1);
            out.histogram[static_cast<std::size_t>(cell * pattern + bins[code])] += 1.0f;
        }
    }
    cv::Mat colour;
    cv::resize(rgb, colour, cv::Size(cells, cells), 0, 0, cv::INTER_AREA);
    const cv::Scalar mean = cv::mean(colour);
    const double meanBrightness = std::max(1.0, (mean[0] + mean[1] + mean[2]) / 3);
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x) {
            const auto& p = colour.at<cv::Vec3b>(y, x);
            // The floor of 1 avoids dividing by zero in a black cell. A cell of 120, 90, 60 has
            // the sum 270 and stores 0.44 and 0.33; with a crop mean of 120 its brightness becomes
            // 90 / 120 / 4 = 0.19.
            const double sum = std::max(1.0, double(p[0]) + p[1] + p[2]);
            out.colours.push_back(static_cast<float>(p[0] / sum));
            out.colours.push_back(static_cast<float>(p[1] / sum));
            out.colours.push_back(static_cast<float>(sum / 3 / meanBrightness / 4));
        }
    for (int cell = 0; cell < cells * cells; ++cell) {
        // Cells at the rim count fewer pixels (225 in a corner, 256 inside), so each is scaled to
        // a sum of 1.
        float sum = 0;
        for (int b = 0; b < pattern; ++b) sum += out.histogram[static_cast<std::size_t>(cell * pattern + b)];
        if (sum > 0)
            for (int b = 0; b < pattern; ++b) out.histogram[static_cast<std::size_t>(cell * pattern + b)] /= sum;
    }
    return out;
} catch (const cv::Exception&) {
    return {};
}

// A raw gap of 0.30 gives 0.6, one of 0.24 gives 0.48 and one of 0.36 gives 0.72.
float LBPColourFeature::distance(const LBPColourFeature& other) const { return rawGap(other) / rawThreshold * 0.6f; }

float LBPColourFeature::rawGap(const LBPColourFeature& other) const
{
    if (histogram.size() != other.histogram.size() || histogram.empty()) return 0;
    // Per cell the half chi-square of two normalized histograms lies in 0 … 1.
    double sum = 0;
    for (std::size_t i = 0; i < histogram.size(); ++i) {
        const double a = histogram[i], b = other.histogram[i];
        // Bins empty on both sides are skipped, as they would divide 0 by 0. Two cells with no bin
        // in common add up to 2, hence the halving below.
        if (a + b > 0) sum += (a - b) * (a - b) / (a + b);
    }
    double colour = 0;
    if (colours.size() == other.colours.size() && !colours.empty()) {
        for (std::size_t i = 0; i < colours.size(); ++i) colour += std::fabs(colours[i] - other.colours[i]);
        colour /= static_cast<double>(cells * cells);
    }
    return static_cast<float>(sum / 2 / (cells * cells) + colourWeight * colour);
}

} // namespace kelvane
