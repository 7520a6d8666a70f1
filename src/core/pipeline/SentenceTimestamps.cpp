#include "core/pipeline/SentenceTimestamps.hpp"

namespace kelvane {

void to_json(Json& j, const SentenceTimestamps& v)
{
    j = Json::object();
    json::put(j, "speechEnd", v.speechEnd);
    json::put(j, "recognized", v.recognized);
    json::put(j, "translated", v.translated);
    json::put(j, "synthesized", v.synthesized);
    json::put(j, "firstAudio", v.firstAudio);
    json::put(j, "audioAt", v.audioAt);
}

void from_json(const Json& j, SentenceTimestamps& v)
{
    using Times = std::map<std::string, double>;
    v.speechEnd = json::optional<double>(j, "speechEnd");
    v.recognized = json::optional<double>(j, "recognized");
    v.translated = json::require<Times>(j, "translated");
    v.synthesized = json::require<Times>(j, "synthesized");
    v.firstAudio = json::require<Times>(j, "firstAudio");
    v.audioAt = json::optional<Times>(j, "audioAt");
}

} // namespace kelvane
