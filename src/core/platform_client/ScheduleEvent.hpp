#pragma once

// The platform's next scheduled broadcast, read from the answer of
// GET api/v1/live/zeitplan/naechster together with how far the platform's clock is ahead of
// ours, so that a broadcast starts on the platform's time and not on a drifting local clock.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform_client/GateMode.hpp"

namespace kelvane {

struct ScheduleEvent {
    struct Reply;

    std::string id;
    std::string name;
    // Seconds since 1970.
    double start = 0;
    double end = 0;
    // The start exactly as the platform wrote it; sent back in "start".
    std::string startText;
    std::string startTimeOfDay;
    std::string endTimeOfDay;
    bool begun = false;
    std::optional<std::string> speaker;
    std::optional<std::string> source;
    std::vector<std::string> targetLanguages;
    std::vector<std::string> audioLanguages;
    GateMode mode = GateMode::auto_;

    // Nothing when the answer is not a JSON object. `now`: local seconds since 1970 at receipt.
    static std::optional<Reply> read(std::string_view bytes, double now);
    // Whether the broadcast is due at local time `now` with the platform `offset` seconds ahead.
    bool startDue(double now, double offset) const;
    static std::optional<double> datum(std::string_view text);

    bool operator==(const ScheduleEvent&) const = default;
};

struct ScheduleEvent::Reply {
    std::optional<ScheduleEvent> event;
    // Seconds the platform's clock is ahead of the local one; negative when behind.
    double offset = 0;
    // A broadcast is running now.
    bool running = false;

    bool operator==(const Reply&) const = default;
};

} // namespace kelvane
