#include "core/pipeline/LogLine.hpp"

namespace kelvane {

void to_json(Json& j, const LogLine& v)
{
    j = Json::object();
    json::put(j, "t", v.t);
    json::put(j, "level", v.level);
    json::put(j, "message", v.message);
}

void from_json(const Json& j, LogLine& v)
{
    v.t = json::require<double>(j, "t");
    v.level = json::require<LogLevel>(j, "level");
    v.message = json::require<std::string>(j, "message");
}

} // namespace kelvane
