#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "core/util/JSONFwd.hpp"

namespace kelvane {

// Severity of a log line. JSON form: the raw value; "Warning" is no level.
enum class LogLevel { info, warning, error };

template <> struct json::EnumNames<LogLevel> {
    static constexpr std::array<std::pair<LogLevel, std::string_view>, 3> table{{
        {LogLevel::info, "info"},
        {LogLevel::warning, "warning"},
        {LogLevel::error, "error"},
    }};
};

void to_json(JSON& j, LogLevel v);
void from_json(const JSON& j, LogLevel& v);

} // namespace kelvane
