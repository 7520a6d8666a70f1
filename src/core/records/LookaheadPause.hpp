#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The operator's switch that pauses the AI look-ahead and director. A default value is not
// paused, with neither time nor name.
struct LookaheadPause {
    // Most characters kept of the name of who paused.
    static constexpr std::size_t maxFrom = 60;

    bool paused = false;
    // Seconds since 1970 when it was paused.
    std::optional<double> since;
    // Who paused it, cleaned by clean().
    std::optional<std::string> by;

    // The name to record: controls and format characters removed, trimmed, at most 60
    // characters; "API" when nothing is left.
    static std::string clean(const std::optional<std::string>& name);

    bool operator==(const LookaheadPause&) const = default;
};

void to_json(JSON& j, const LookaheadPause& v);
void from_json(const JSON& j, LookaheadPause& v);

} // namespace kelvane
