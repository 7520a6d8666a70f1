#pragma once

#include <cstdint>
#include <string>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// One row per voice lane in the session status.
struct LaneStatus {
    std::string code;
    // nativeName from the settings' language table, the code when the table lacks it.
    std::string name;
    std::string voice;
    // Spoken by a cloud voice that uses credits.
    bool paid = false;
    std::int64_t listeners = 0;
    std::int64_t adminListeners = 0;
    double backlog = 0;
    std::int64_t pending = 0;
    // The language's playlist is ready for players.
    bool ready = false;
    std::int64_t interfaceListeners = 0;

    bool operator==(const LaneStatus&) const = default;
};

void to_json(JSON& j, const LaneStatus& v);
void from_json(const JSON& j, LaneStatus& v);

} // namespace kelvane
