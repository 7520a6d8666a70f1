#pragma once

#include <cstdint>
#include <string>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The countdown currently running or last seen.
struct CountdownState {
    std::string name;
    // Remaining whole seconds; negative once a timer runs over.
    std::int64_t rest = 0;
    bool running = false;
    // "timer" or "video".
    std::string source;
    // Wall-clock seconds since 1970 of the reading.
    double t = 0;

    bool expired() const { return rest <= 0; }

    bool operator==(const CountdownState&) const = default;
};

void to_json(JSON& j, const CountdownState& v);
void from_json(const JSON& j, CountdownState& v);

} // namespace kelvane
