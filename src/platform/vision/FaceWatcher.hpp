#pragma once

// Finds the faces in a picture and tells whether the person in front of the camera changed
// since the last call; a new face arms the costlier LLM judgement, and the boxes go to the
// operator's preview. Nothing leaves the machine. Faces are OpenCV's Haar frontal-face
// cascade (opencv-data); "same person" is the LBP and colour descriptor of the largest
// face (LBPColourFeature).
//
// No lock: calls on one watcher must not overlap (the session runs one check at a time, off
// its strand). The static functions share only the loaded cascade and may run on any thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/settings/VideoFaceFrame.hpp"
#include "platform/vision/LBPColourFeature.hpp"
#include "platform/vision/VideoTestPattern.hpp"

namespace kelvane {

class FaceWatcher {
public:
    // A face in fractions of the picture, origin top left.
    struct Face {
        double x = 0, y = 0, width = 0, height = 0;
    };
    // Tests replace the detector and the descriptor; the defaults are the cascade and the LBP
    // histogram.
    struct Recognizer {
        std::function<std::vector<Face>(const VideoFrame&)> faces;
        std::function<std::optional<LBPColourFeature>(const VideoFrame& face)> feature;
        std::function<float(const LBPColourFeature&, const LBPColourFeature&)> distance;
    };
    struct Result {
        bool fresh = false;
        int faces = 0;
        double seconds = 0;
        // Kept faces in the detector's order.
        std::vector<VideoFaceFrame> frame;
    };

    FaceWatcher();
    explicit FaceWatcher(Recognizer recognizer);

    double minFaceWidth = 0.08;
    float newDistance = 0.6f;
    double gap = 1.5;

    void reset();
    Result check(const VideoFrame& picture, double at);

    // Boxes of the at most 12 widest faces at least `minWidth` wide, widest first.
    static std::vector<VideoFaceFrame> frame(const VideoFrame& picture, double minWidth);
    static std::vector<VideoFaceFrame> frame(const std::string& jpeg, double minWidth);
    static std::vector<VideoFaceFrame> frame(const Recognizer& recognizer, const VideoFrame& picture, double minWidth);

    // The descriptor of the largest face in a JPEG, as check() compares it; none without a face.
    static std::optional<LBPColourFeature> feature(const std::string& jpeg, double minWidth = 0.08);
    static std::optional<VideoFrame> decode(const std::string& jpeg);

    // The cascade's file could be loaded; without it no face is ever found.
    static bool isAvailable();
    static Recognizer standard();
    // The Haar cascade over the picture.
    static std::vector<Face> hairFaces(const VideoFrame& picture);

private:
    Recognizer recognizer_;
    std::optional<LBPColourFeature> lastPrint_;
    double lastFaceAt_ = 0;
    int pendingNew_ = 0;
};

} // namespace kelvane
