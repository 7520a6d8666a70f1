#include "core/pipeline/VoiceLangStatus.hpp"

namespace kelvane {

void to_json(Json& j, const VoiceLangStatus& v)
{
    j = Json::object();
    json::put(j, "code", v.code);
    json::put(j, "name", v.name);
    json::put(j, "voice", v.voice);
    json::put(j, "paid", v.paid);
    json::put(j, "listeners", v.listeners);
    json::put(j, "hearing", v.hearing);
}

void from_json(const Json& j, VoiceLangStatus& v)
{
    v.code = json::require<std::string>(j, "code");
    v.name = json::require<std::string>(j, "name");
    v.voice = json::require<std::string>(j, "voice");
    v.paid = json::require<bool>(j, "paid");
    v.listeners = json::require<std::int64_t>(j, "listeners");
    v.hearing = json::require<bool>(j, "hearing");
}

} // namespace kelvane
