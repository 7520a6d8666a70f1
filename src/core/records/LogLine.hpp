#pragma once

#include <string>

#include "core/records/LogLevel.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// One line of the session log.
struct LogLine {
    // Wall-clock seconds since 1970, with fraction.
    double t = 0;
    LogLevel level = LogLevel::info;
    std::string message;

    bool operator==(const LogLine&) const = default;
};

void to_json(JSON& j, const LogLine& v);
// All three keys are required.
void from_json(const JSON& j, LogLine& v);

} // namespace kelvane
