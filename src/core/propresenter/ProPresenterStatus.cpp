#include "core/propresenter/ProPresenterStatus.hpp"

namespace kelvane {

void to_json(Json& j, const ProPresenterStatus& v)
{
    j = Json::object();
    json::put(j, "connected", v.connected);
    json::put(j, "host", v.host);
    json::put(j, "port", v.port);
    json::put(j, "playlistName", v.playlistName);
    json::put(j, "presentationName", v.presentationName);
    json::put(j, "slideIndex", v.slideIndex);
    json::put(j, "slideText", v.slideText);
    json::put(j, "slideSource", v.slideSource);
    json::put(j, "slideConfidence", v.slideConfidence);
    json::put(j, "slideReferences", v.slideReferences);
    json::put(j, "preparedCount", v.preparedCount);
    json::put(j, "preparedVerses", v.preparedVerses);
    json::put(j, "lastContextUpdate", v.lastContextUpdate);
    json::put(j, "autoScene", v.autoScene);
    json::put(j, "autoSpeakerID", v.autoSpeakerID);
    json::put(j, "manualOverride", v.manualOverride);
    json::put(j, "lastError", v.lastError);
    json::put(j, "leinwand", v.leinwand);
    json::put(j, "countdown", v.countdown);
    json::put(j, "timerNames", v.timerNames);
}

void from_json(const Json& j, ProPresenterStatus& v)
{
    v.connected = json::require<bool>(j, "connected");
    v.host = json::require<std::string>(j, "host");
    v.port = json::require<std::int64_t>(j, "port");
    v.playlistName = json::optional<std::string>(j, "playlistName");
    v.presentationName = json::optional<std::string>(j, "presentationName");
    v.slideIndex = json::optional<std::int64_t>(j, "slideIndex");
    v.slideText = json::optional<std::string>(j, "slideText");
    v.slideSource = json::optional<SlideTextSource>(j, "slideSource");
    v.slideConfidence = json::optional<double>(j, "slideConfidence");
    v.slideReferences = json::require<std::vector<std::string>>(j, "slideReferences");
    v.preparedCount = json::require<std::int64_t>(j, "preparedCount");
    v.preparedVerses = json::require<std::int64_t>(j, "preparedVerses");
    v.lastContextUpdate = json::optional<double>(j, "lastContextUpdate");
    v.autoScene = json::optional<Scene>(j, "autoScene");
    v.autoSpeakerID = json::optional<std::string>(j, "autoSpeakerID");
    v.manualOverride = json::require<bool>(j, "manualOverride");
    v.lastError = json::optional<std::string>(j, "lastError");
    v.leinwand = json::optional<LeinwandStand>(j, "leinwand");
    v.countdown = json::optional<CountdownStand>(j, "countdown");
    v.timerNames = json::require<std::vector<std::string>>(j, "timerNames");
}

} // namespace kelvane
