/*
 * Reads and writes a log line as JSON by way of one shared field table.
 */
#include "core/records/LogLine.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

namespace {

constexpr auto logLineFields = std::tuple{
    json::field("t", &LogLine::t),
    json::field("level", &LogLine::level),
    json::field("message", &LogLine::message),
};

} // namespace

// The level field relies on LogLevel's own JSON conversion.
void to_json(JSON& j, const LogLine& v) { json::putFields(j, v, logLineFields); }
void from_json(const JSON& j, LogLine& v) { v = json::readFields(j, logLineFields); }

} // namespace kelvane
