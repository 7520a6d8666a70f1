#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/settings/VideoCrop.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// Speaker recognition from the stage picture. Every way in (settings file, partial change
// from the admin interface) ends in `clamped`, so a stored block is always in range.
struct VideoSpeakerSettings {
    bool enabled = false;
    // Full NDI name of the picture source; empty: none.
    std::string ndiSource;
    // "auto": judge while an event armed the detection; "dauernd": always; "aus": never.
    std::string mode = "auto";
    // Least seconds between two picture requests.
    double pacer = 0.2;
    // Width of the JPEG sent to the LLM, pixels.
    std::int64_t width = 512;
    std::string model = "claude-haiku-5-5";
    bool textSharp = true;
    bool textHaiku = true;
    bool faceSharp = true;
    bool guestSharp = true;
    bool genderVeto = false;
    bool audioStimmwahl = false;
    // 0: no limit.
    double costsLimitUSD = 1.0;
    VideoCrop crop = VideoCrop::full;
    // Canonical raster name.
    std::string raster = "1x1";

    static constexpr std::array<std::string_view, 3> modes{"auto", "dauernd", "aus"};
    static constexpr double pacerMin = 0.2, pacerMax = 2.0;
    static constexpr std::int64_t widthMin = 256, widthMax = 1024;
    static constexpr double costsMin = 0, costsMax = 20;
    static constexpr std::size_t ndiSourceMaxLength = 200;

    VideoSpeakerSettings clamped() const;
    // A partial change; false (and the block unchanged) when any listed value is refused.
    bool apply(const JSON& change);
    JSON dictionary() const;

    bool operator==(const VideoSpeakerSettings&) const = default;
};

void to_json(JSON& j, const VideoSpeakerSettings& s);
// Tolerant per key, then clamped; fails only for a value that is no object.
void from_json(const JSON& j, VideoSpeakerSettings& s);

} // namespace kelvane
