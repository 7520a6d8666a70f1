#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane {

enum class LaneStage { synthesized, firstAudio };

std::string_view toString(LaneStage stage);
std::optional<LaneStage> laneStageFromString(std::string_view raw);

// A stage time of one sentence, reported by its language's lane.
struct LaneTiming {
    std::int64_t seq = 0;
    std::string language;
    LaneStage stage = LaneStage::synthesized;
    // Lane clock, seconds since 1970.
    double time = 0;
    // firstAudio: where the sentence's first audio lies in the stream, seconds from its start.
    std::optional<double> streamPosition;

    bool operator==(const LaneTiming&) const = default;
};

inline std::string_view toString(LaneStage stage)
{
    return stage == LaneStage::synthesized ? "synthesized" : "firstAudio";
}

inline std::optional<LaneStage> laneStageFromString(std::string_view raw)
{
    if (raw == "synthesized") return LaneStage::synthesized;
    if (raw == "firstAudio") return LaneStage::firstAudio;
    return std::nullopt;
}

} // namespace kelvane
