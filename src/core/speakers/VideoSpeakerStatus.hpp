#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/settings/VideoFaceFrame.hpp"
#include "core/speakers/VideoSpeakerSwitchInfo.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The state of speaker recognition from the stage picture as the pages, the API and the
// window show it; one snapshot per request.
struct VideoSpeakerStatus {
    bool enabled = false;
    std::string mode = "auto";
    // The video source of the settings.
    std::string source;
    // "aus", "fehlt" (switched on, no NDI runtime) or the input's state word.
    std::string picture = "aus";
    std::int64_t pictureWidth = 0;
    std::int64_t pictureHeight = 0;
    double pictureFps = 0;
    bool sharp = false;
    std::vector<std::string> reasons;
    std::optional<std::string> speaker;
    std::optional<std::string> gender;
    std::optional<std::string> card;
    std::int64_t requestCount = 0;
    std::int64_t error = 0;
    std::int64_t running = 0;
    std::optional<std::int64_t> latencyMedianMs;
    std::optional<std::int64_t> latencyP90Ms;
    std::int64_t textRequests = 0;
    double usd = 0;
    bool costsLimitReached = false;
    std::int64_t faceTrigger = 0;
    std::optional<std::int64_t> faceMs;
    std::vector<VideoSpeakerSwitchInfo> switchover;
    // The LLM judge can be asked (its key is present).
    bool available = false;
    bool audioStimmwahl = false;
    std::optional<std::int64_t> cropWidthPx;
    bool cropZuKlein = false;
    std::string detection = "aus";
    double now = 0;
    std::vector<VideoFaceFrame> faces;
    std::optional<std::int64_t> speakerTile;
    std::optional<std::string> verdictGender;
    std::optional<double> verdictConfidence;
    std::optional<double> verdictT;
    std::optional<std::string> decisionText;
    std::optional<double> decisionT;

    bool operator==(const VideoSpeakerStatus&) const = default;
};

void to_json(JSON& j, const VideoSpeakerStatus& s);
void from_json(const JSON& j, VideoSpeakerStatus& s);

} // namespace kelvane
