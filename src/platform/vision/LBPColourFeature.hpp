#pragma once

// "Same person" for the face watcher, our own descriptor in place of the platform's feature
// print: a local-binary-pattern histogram of the face crop (uniform 8-neighbour patterns per
// cell of a 4 × 4 grid, on the crop scaled to a fixed square with its contrast equalized) and
// the colour of each cell (chromaticity and brightness against the crop's mean), which tells
// hair, skin and beard apart where the patterns of two faces look alike. Light and size
// between two pictures count little in either.

#include <array>
#include <vector>

#include "platform/vision/VideoTestPattern.hpp"

namespace kelvane {

struct LBPColourFeature {
    static constexpr int side = 64;
    static constexpr int cells = 4;
    static constexpr int pattern = 59; // 58 uniform patterns and one bin for the rest

    std::vector<float> histogram;
    // Per cell: red and green share of the colour, brightness over the crop's mean.
    std::vector<float> colours;

    // Of a face crop (RGB); empty for an empty picture.
    static LBPColourFeature from(const VideoFrame& face);

    // The averaged half chi-square of the cells' histograms (0 … 1) plus the mean colour
    // difference of the cells weighted by `colourWeight`, rescaled so that the watcher's 0.6
    // ("another person") maps to `rawThreshold`: the value midway between the largest distance
    // among one fixture person's pictures and the smallest between two persons'
    // (FaceWatcherFixtures in tests/platform/vision/FaceWatcherTest.cpp prints both).
    float distance(const LBPColourFeature& other) const;
    float rawGap(const LBPColourFeature& other) const;

    static constexpr float colourWeight = 3.0f;
    // Fixtures: one person at most 0.24, two people at least 0.36.
    static constexpr float rawThreshold = 0.30f;
    bool empty() const { return histogram.empty(); }
};

} // namespace kelvane
