#pragma once

#include <optional>
#include <string>

#include "core/records/RunningOrderKind.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The running-order entry a screen slide was matched to.
struct ScreenMatch {
    std::string id;
    RunningOrderKind art = RunningOrderKind::verse;
    std::optional<std::string> partID;
    std::string label;
    // 0 to 1 with at most two decimals when built through make().
    double confidence = 0;
    std::string reason;

    // Normalizes confidence: below 0 or not a number gives 0, otherwise capped at 1 and
    // rounded to two decimals (halves away from zero).
    static ScreenMatch make(std::string id, RunningOrderKind art, std::optional<std::string> partID, std::string label,
                            double confidence, std::string reason);

    bool operator==(const ScreenMatch&) const = default;
};

void to_json(JSON& j, const ScreenMatch& v);
void from_json(const JSON& j, ScreenMatch& v);

} // namespace kelvane
