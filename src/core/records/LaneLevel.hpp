#pragma once

#include <cstdint>
#include <string>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// Meter value and backlog of one language lane, sent with the lane-levels event.
struct LaneLevel {
    std::string code;
    // 0 to 1; 0 when nothing was drained in this meter step.
    double peak = 0;
    double backlog = 0;
    std::int64_t pending = 0;
    std::int64_t listeners = 0;
    std::int64_t adminListeners = 0;
    std::int64_t interfaceListeners = 0;

    bool operator==(const LaneLevel&) const = default;
};

void to_json(JSON& j, const LaneLevel& v);
void from_json(const JSON& j, LaneLevel& v);

} // namespace kelvane
