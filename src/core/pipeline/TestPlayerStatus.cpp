#include "core/pipeline/TestPlayerStatus.hpp"

namespace kelvane {

void to_json(Json& j, const TestPlayerStatus& v)
{
    j = Json::object();
    json::put(j, "id", v.id);
    json::put(j, "name", v.name);
    json::put(j, "position", v.position);
    json::put(j, "duration", v.duration);
    json::put(j, "video", v.video);
    json::put(j, "ended", v.ended);
}

void from_json(const Json& j, TestPlayerStatus& v)
{
    v.id = json::optional<std::string>(j, "id");
    v.name = json::require<std::string>(j, "name");
    v.position = json::require<double>(j, "position");
    v.duration = json::optional<double>(j, "duration");
    v.video = json::require<bool>(j, "video");
    v.ended = json::require<bool>(j, "ended");
}

} // namespace kelvane
