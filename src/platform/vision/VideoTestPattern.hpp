#pragma once

// Pictures of the stage video that need no camera: the multiview test picture of the
// demonstration (grid lines of a multiview layout with a drawn face in one tile), cropping to
// a speaker-by-picture crop and JPEG encoding for the preview.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/settings/VideoCrop.hpp"
#include "core/settings/VideoRaster.hpp"

namespace kelvane {

// 8-bit RGB, rows top to bottom.
struct VideoFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    VideoFrame() = default;
    VideoFrame(int w, int h);
    bool empty() const { return width <= 0 || height <= 0; }
    std::uint8_t* pixel(int x, int y) { return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
    const std::uint8_t* pixel(int x, int y) const { return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
};

namespace VideoTestPattern {
// How a drawn person looks: skin, hair (long or short), beard, glasses, head shape. Two of
// them stand at the lectern in the fixture sequences of the speaker-by-picture tests.
struct Person {
    std::uint8_t skin[3] = {224, 180, 150};
    std::uint8_t haar[3] = {60, 40, 25};
    std::uint8_t clothing[3] = {40, 60, 110};
    bool longHair = false;
    bool bart = false;
    bool glasses = false;
    // Width of the head over its height.
    double kopfform = 0.8;
};
// A woman with long dark-blond hair and a red top, and a man with short black hair, a beard
// and glasses.
Person anna();
Person jonas();

// A close-up at the lectern: a plain wall, the person's head and shoulders and a microphone.
// `offset` moves the person by a fraction of the width, `size` scales them, `light`
// brightens (> 1) or darkens the whole picture: the small changes between two pictures of
// one person half a second apart.
std::optional<VideoFrame> closeUp(int width, int height, const Person& person, double offset = 0, double size = 1,
                                  double light = 1);

// A black picture with the tiles of `raster` in the palette's colours (each 2 pixels inside
// its crop, a lighter title band along its foot) and a face drawn in tile `faceIn` (from
// 1). Tile titles are not drawn: the program carries no font. None for a size below 16 × 16
// or above 8192 × 8192.
std::optional<VideoFrame> multiview(int width, int height, const VideoRaster& raster, std::optional<int> faceIn,
                                    const std::vector<std::string>& title = {});
} // namespace VideoTestPattern

namespace VideoFrameJPEG {
// Scaled to `width` (keeping the aspect ratio; never enlarged) and encoded with `quality`
// 0 … 1. None on failure.
std::optional<std::string> encode(const VideoFrame& frame, int width, double quality);
} // namespace VideoFrameJPEG

namespace VideoFrameCrop {
// The crop (clamped first) of the frame; none for an empty frame.
std::optional<VideoFrame> crop(const VideoFrame& frame, const VideoCrop& area);
} // namespace VideoFrameCrop

} // namespace kelvane
