#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/InterfaceOutputStatus.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// Meter of one interface line; levels are linear 0 to 1.
struct InterfaceLineLevel {
    // Language code of the line, or "original".
    std::string code;
    double peak = 0;
    double rms = 0;

    bool operator==(const InterfaceLineLevel&) const = default;
};

// Meter of the audio-interface output: the main line, the output state and one entry per line.
struct InterfaceLevel {
    double peak = 0;
    double rms = 0;
    InterfaceOutputStatus::State state = InterfaceOutputStatus::State::off;
    std::optional<std::vector<InterfaceLineLevel>> lines;

    bool operator==(const InterfaceLevel&) const = default;
};

void to_json(JSON& j, const InterfaceLineLevel& v);
void from_json(const JSON& j, InterfaceLineLevel& v);
void to_json(JSON& j, const InterfaceLevel& v);
void from_json(const JSON& j, InterfaceLevel& v);

} // namespace kelvane
