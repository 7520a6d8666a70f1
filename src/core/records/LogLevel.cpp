/*
 * Converts a log level to and from its JSON name through json::EnumNames.
 */
#include "core/records/LogLevel.hpp"

#include "core/util/JSON.hpp"

namespace kelvane {

void to_json(JSON& j, LogLevel v) { j = json::encode(v); }
void from_json(const JSON& j, LogLevel& v) { v = json::decode<LogLevel>(j); }

} // namespace kelvane
