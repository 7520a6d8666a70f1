#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/settings/VideoAusschnitt.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// Speaker recognition from the stage picture. Every way in (settings file, partial change
// from the admin interface) ends in `clamped`, so a stored block is always in range.
struct VideoSprecherSettings {
    bool enabled = false;
    // Full NDI name of the picture source; empty: none.
    std::string ndiSource;
    // "auto": judge while an event armed the detection; "dauernd": always; "aus": never.
    std::string modus = "auto";
    // Least seconds between two picture requests.
    double takt = 0.2;
    // Width of the JPEG sent to the LLM, pixels.
    std::int64_t breite = 512;
    std::string model = "claude-haiku-5-5";
    bool textScharf = true;
    bool textHaiku = true;
    bool gesichtScharf = true;
    bool gastScharf = true;
    bool geschlechtsVeto = false;
    bool tonStimmwahl = false;
    // 0: no limit.
    double kostenGrenzeUSD = 1.0;
    VideoAusschnitt ausschnitt = VideoAusschnitt::voll;
    // Canonical raster name.
    std::string raster = "1x1";

    static constexpr std::array<std::string_view, 3> modi{"auto", "dauernd", "aus"};
    static constexpr double taktMin = 0.2, taktMax = 2.0;
    static constexpr std::int64_t breiteMin = 256, breiteMax = 1024;
    static constexpr double kostenMin = 0, kostenMax = 20;
    static constexpr std::size_t ndiSourceMaxLength = 200;

    VideoSprecherSettings clamped() const;
    // A partial change; false (and the block unchanged) when any listed value is refused.
    bool apply(const JSON& change);
    JSON dictionary() const;

    bool operator==(const VideoSprecherSettings&) const = default;
};

void to_json(JSON& j, const VideoSprecherSettings& s);
// Tolerant per key, then clamped; fails only for a value that is no object.
void from_json(const JSON& j, VideoSprecherSettings& s);

} // namespace kelvane
