/*
 * Maps the listen-in status to a JSON object and back; the keys are spelled out in both functions
 * and must stay the same in each.
 */
#include "core/voice/ListenStatus.hpp"

namespace kelvane {

void to_json(Json& j, const ListenStatus& v)
{
    j = Json::object();
    json::put(j, "on", v.on);
    json::put(j, "volume", v.volume);
    json::put(j, "output", v.output);
    json::put(j, "feedbackRisk", v.feedbackRisk);
    json::put(j, "error", v.error);
    json::put(j, "source", v.source);
}

void from_json(const Json& j, ListenStatus& v)
{
    v.on = json::require<bool>(j, "on");
    v.volume = json::require<double>(j, "volume");
    v.output = json::require<std::string>(j, "output");
    v.feedbackRisk = json::require<bool>(j, "feedbackRisk");
    // The one field read as optional, so a status without an error can be read back.
    v.error = json::optional<std::string>(j, "error");
    v.source = json::require<std::string>(j, "source");
}

} // namespace kelvane
