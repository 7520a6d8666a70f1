#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace kelvane {

// The timing of every language's HLS stream: segment length, playlist window and the start
// point announced to players. Decided here only.
struct HLSProfile {
    double segmentSeconds = 0.5;
    std::int64_t windowSegments = 12;
    // Negative: counted back from the live end. Absent: no start tag.
    std::optional<double> startOffset;

    static const HLSProfile standard;
    static const HLSProfile fast;
    static const HLSProfile minimal;

    // From the setting `audioTransport` and the environment (KELVANELIVE_HLS_SEG, _WIN,
    // _START override for tuning). Never fails: invalid values fall back to the defaults.
    static HLSProfile forTransport(const std::string& transport, const std::map<std::string, std::string>& environment);
    // The three tuning variables of this process.
    static std::map<std::string, std::string> processEnvironment();

    bool operator==(const HLSProfile&) const = default;
};

inline const HLSProfile HLSProfile::standard{0.5, 12, std::nullopt};
inline const HLSProfile HLSProfile::fast{0.5, 12, -1.5};
inline const HLSProfile HLSProfile::minimal{0.5, 12, -1.0};

} // namespace kelvane
