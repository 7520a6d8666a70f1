#pragma once

// What the speaker-by-picture page reads of the detection: the state, speaker and last-change
// lines of its "Zustand" rows, the tags of the detection row under the picture, and the frames
// the crop editor draws over the picture (the speaker's tile, the face boxes, the verdict's
// label). Pure functions of the polled status, the settings and the clock; the page model
// binds them, the tests read them as tables.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/base/LiveTexts.hpp"
#include "core/settings/VideoCrop.hpp"
#include "core/settings/VideoFaceFrame.hpp"
#include "core/settings/VideoRaster.hpp"
#include "core/settings/VideoSpeakerSettings.hpp"
#include "core/speakers/VideoSpeakerStatus.hpp"

namespace kelvane {

// A verdict of the picture analysis counts on screen for this long, in seconds, edges included.
inline constexpr double detectionVerdictVisible = 10.0;

struct DetectionText {
    std::string text;
    Tone tone = Tone::grey;
    bool operator==(const DetectionText&) const = default;
};

// The detection data the crop group hands to the editor's overlay.
struct DetectionDisplay {
    VideoSpeakerStatus status;
    // In percent of the whole picture.
    std::vector<VideoFaceFrame> faces;

    // The index of the widest face whose centre lies in the clamped crop (edges included); the
    // first of equal width wins.
    std::optional<std::size_t> speakerFace(const VideoCrop& crop) const;
    // "Frau · 87 %", while the verdict is at most 10 seconds old at `now` (seconds since 1970).
    std::optional<std::string> verdictText(double now) const;
};

// A rectangle in points of the editor.
struct DetectionRect {
    double x = 0;
    double y = 0;
    double b = 0;
    double h = 0;
    bool operator==(const DetectionRect&) const = default;
};

struct DetectionOverlay {
    struct Face {
        DetectionRect frame;
        // The speaker's face: drawn in full and thicker.
        bool speaker = false;
        bool operator==(const Face&) const = default;
    };
    struct Label {
        std::string text;
        double x = 0;
        double y = 0;
        bool operator==(const Label&) const = default;
    };
    // The tile in which the speaker was found; none when the number names no tile of the grid.
    std::optional<DetectionRect> speakerTile;
    std::vector<Face> faces;
    // The verdict over the speaker's face.
    std::optional<Label> verdict;
    bool operator==(const DetectionOverlay&) const = default;
};

namespace DetectionTexts {

// The verdict label stands this far above its face box, but never above the picture.
inline constexpr double verdictGap = 18.0;

// The row "Zustand": text and dot colour.
DetectionText stateText(const VideoSpeakerSettings& settings, const VideoSpeakerStatus& status, bool ndiAvailable);
// The row "Sprecher".
std::string speakerText(const VideoSpeakerStatus& status);
// The row "Letzter Wechsel". `timeOfDay` writes a time (seconds since 1970) in the locale's
// standard time style; `format` gives the decimal separator of the duration.
std::string switchText(const VideoSpeakerStatus& status, const std::function<std::string(double)>& timeOfDay,
                       const NumberFormat& format);
// The tags of the detection row at `now`, in their order.
std::vector<DetectionText> brands(const VideoSpeakerStatus& status, double now);
// The display name of an arming reason; an unknown one comes back as it is.
std::string reasonName(const std::string& reason);

// The overlay for an editor of w × h points over the committed crop.
DetectionOverlay overlay(const DetectionDisplay& display, const VideoRaster& raster, const VideoCrop& crop, double w,
                         double h, double now);

} // namespace DetectionTexts

} // namespace kelvane
