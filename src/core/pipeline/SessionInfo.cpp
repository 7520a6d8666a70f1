#include "core/pipeline/SessionInfo.hpp"

#include <utility>

namespace kelvane {

SessionInfo::SessionInfo(bool live, bool paused, Scene scene, SourceLanguage source,
                         std::vector<LanguageStatus> languages, std::int64_t listeners, std::optional<double> uptime,
                         std::string title, std::string translator, ResourceLevel resourceLevel, double inputLevel,
                         std::optional<std::string> lastSentence, bool recording, std::optional<double> cpu,
                         std::optional<double> memoryMB, std::optional<double> freeMemoryMB)
    : live(live), paused(paused), scene(scene), source(std::move(source)), languages(std::move(languages)),
      listeners(listeners), uptime(uptime), title(std::move(title)), translator(std::move(translator)),
      resourceLevel(resourceLevel), inputLevel(inputLevel), lastSentence(std::move(lastSentence)), recording(recording),
      cpu(cpu), memoryMB(memoryMB), freeMemoryMB(freeMemoryMB)
{
}

void to_json(Json& j, const SessionInfo& v)
{
    j = Json::object();
    json::put(j, "live", v.live);
    json::put(j, "paused", v.paused);
    json::put(j, "scene", v.scene);
    json::put(j, "source", v.source);
    json::put(j, "languages", v.languages);
    json::put(j, "listeners", v.listeners);
    json::put(j, "uptime", v.uptime);
    json::put(j, "title", v.title);
    json::put(j, "translator", v.translator);
    json::put(j, "resourceLevel", v.resourceLevel);
    json::put(j, "inputLevel", v.inputLevel);
    json::put(j, "lastSentence", v.lastSentence);
    json::put(j, "recording", v.recording);
    json::put(j, "cpu", v.cpu);
    json::put(j, "memoryMB", v.memoryMB);
    json::put(j, "freeMemoryMB", v.freeMemoryMB);
    json::put(j, "hints", v.hints);
    json::put(j, "audioInputName", v.audioInputName);
    json::put(j, "audioInputKind", v.audioInputKind);
    json::put(j, "sceneSource", v.sceneSource);
    json::put(j, "sourceAuto", v.sourceAuto);
    json::put(j, "propresenter", v.propresenter);
    json::put(j, "lookahead", v.lookahead);
    json::put(j, "tokenUsage", v.tokenUsage);
    json::put(j, "voiceUsage", v.voiceUsage);
    json::put(j, "voiceWarning", v.voiceWarning);
    json::put(j, "elevenCredits", v.elevenCredits);
    json::put(j, "audioTransport", v.audioTransport);
    json::put(j, "speaker", v.speaker);
    json::put(j, "voice", v.voice);
    json::put(j, "listen", v.listen);
    json::put(j, "lanes", v.lanes);
    json::put(j, "online", v.online);
    json::put(j, "guestNet", v.guestNet);
    json::put(j, "testPlayer", v.testPlayer);
    json::put(j, "interfaceOutput", v.interfaceOutput);
}

void from_json(const Json& j, SessionInfo& v)
{
    v.live = json::require<bool>(j, "live");
    v.paused = json::require<bool>(j, "paused");
    v.scene = json::require<Scene>(j, "scene");
    v.source = json::require<SourceLanguage>(j, "source");
    v.languages = json::require<std::vector<LanguageStatus>>(j, "languages");
    v.listeners = json::require<std::int64_t>(j, "listeners");
    v.uptime = json::optional<double>(j, "uptime");
    v.title = json::require<std::string>(j, "title");
    v.translator = json::require<std::string>(j, "translator");
    v.resourceLevel = json::require<ResourceLevel>(j, "resourceLevel");
    v.inputLevel = json::require<double>(j, "inputLevel");
    v.lastSentence = json::optional<std::string>(j, "lastSentence");
    v.recording = json::require<bool>(j, "recording");
    v.cpu = json::optional<double>(j, "cpu");
    v.memoryMB = json::optional<double>(j, "memoryMB");
    v.freeMemoryMB = json::optional<double>(j, "freeMemoryMB");
    v.hints = json::require<std::string>(j, "hints");
    v.audioInputName = json::require<std::string>(j, "audioInputName");
    v.audioInputKind = json::require<std::string>(j, "audioInputKind");
    v.sceneSource = json::require<std::string>(j, "sceneSource");
    v.sourceAuto = json::require<bool>(j, "sourceAuto");
    v.propresenter = json::optional<ProPresenterStatus>(j, "propresenter");
    v.lookahead = json::optional<LookaheadStatus>(j, "lookahead");
    v.tokenUsage = json::optional<TokenUsageSummary>(j, "tokenUsage");
    v.voiceUsage = json::optional<TokenUsageSummary>(j, "voiceUsage");
    v.voiceWarning = json::optional<std::string>(j, "voiceWarning");
    v.elevenCredits = json::optional<ElevenCreditsStatus>(j, "elevenCredits");
    v.audioTransport = json::require<std::string>(j, "audioTransport");
    v.speaker = json::optional<SpeakerStatus>(j, "speaker");
    v.voice = json::optional<VoiceRegieStatus>(j, "voice");
    v.listen = json::optional<ListenStatus>(j, "listen");
    v.lanes = json::optional<std::vector<LaneStatus>>(j, "lanes");
    v.online = json::optional<OnlineStatus>(j, "online");
    v.guestNet = json::optional<GuestNetStatus>(j, "guestNet");
    v.testPlayer = json::optional<TestPlayerStatus>(j, "testPlayer");
    v.interfaceOutput = json::optional<InterfaceOutputStatus>(j, "interfaceOutput");
}

} // namespace kelvane
