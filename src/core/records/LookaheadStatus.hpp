#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/records/Cue.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// Read-only status of look-ahead and director: switches, running-order counts, call
// statistics, cost estimates and the pause switch. A default-constructed record is the
// empty status.
struct LookaheadStatus {
    bool enabled = false;
    std::string model;
    // Entries of the running order, of them verses and names.
    std::int64_t runningOrder = 0;
    std::int64_t verse = 0;
    std::int64_t names = 0;
    bool active = false;
    bool available = false;
    std::int64_t calls = 0;
    std::int64_t errors = 0;
    double usd = 0;
    // Absent before the first answer with a latency.
    std::optional<std::int64_t> avgLatencyMs;
    // Estimates for 60 minutes of speech.
    double estimateUSD = 0;
    std::int64_t estimateCalls = 0;
    std::int64_t promptTokens = 0;
    std::int64_t cues = 0;
    std::optional<Cue> lastCue;
    bool cueDirector = false;
    std::string cueDirectorModel;
    std::string cueDirectorEffort;
    std::int64_t cueDirectorCalls = 0;
    std::int64_t cueDirectorErrors = 0;
    std::int64_t cueDirectorTruncated = 0;
    double cueDirectorUSD = 0;
    std::optional<std::int64_t> cueDirectorAvgLatencyMs;
    double cueDirectorEstimateUSD = 0;
    bool paused = false;
    // Seconds since 1970.
    std::optional<double> pausedSince;
    std::optional<std::string> pausedFrom;

    bool operator==(const LookaheadStatus&) const = default;
};

void to_json(JSON& j, const LookaheadStatus& v);
void from_json(const JSON& j, LookaheadStatus& v);

} // namespace kelvane
