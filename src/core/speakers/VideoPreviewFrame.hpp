#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/settings/VideoFaceFrame.hpp"

namespace kelvane {

// The latest preview of the stage picture: a JPEG with the face boxes drawn in, and the size
// of the source picture it was made from.
struct VideoPreviewFrame {
    std::string jpeg;
    std::int64_t width = 0;
    std::int64_t height = 0;
    // The faces found, in percent of the source picture.
    std::vector<VideoFaceFrame> faces;

    bool operator==(const VideoPreviewFrame&) const = default;
};

} // namespace kelvane
