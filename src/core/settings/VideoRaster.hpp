#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane {

// The tile grid of a multiview picture; `breath` is the fixed 2+8 layout of an ATEM mixer
// (4 × 4 cells, tiles from a table).
struct VideoRaster {
    int columnCount = 1;
    int rowCount = 1;
    bool breath = false;

    static const VideoRaster whole;
    static const VideoRaster atem2plus8;
    static constexpr std::array<std::string_view, 8> presets{"1x1", "2x1", "1x2", "2x2",
                                                             "3x2", "3x3", "4x4", "atem2plus8"};

    // Values below 1 become 1; never ATEM.
    static VideoRaster make(int columnCount, int rowCount);
    // A preset name or a grid text ("ATEM 2+8", "3 × 2", "4X4"); nullopt otherwise.
    static std::optional<VideoRaster> parse(std::string_view text);

    int count() const;
    // ATEM: "PVW", "PGM", "CAM n"; a grid: the number.
    std::string tileTitle(int n) const;
    // Canonical key: "atem2plus8" or columns "x" rows.
    std::string name() const;
    std::string title() const;

    bool operator==(const VideoRaster&) const = default;
};

inline constexpr VideoRaster VideoRaster::whole{1, 1, false};
inline constexpr VideoRaster VideoRaster::atem2plus8{4, 4, true};

} // namespace kelvane
