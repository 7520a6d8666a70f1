/*
 * Builds the session's status snapshot and maps it to JSON. The constructor takes the core values,
 * and everything else starts with the class defaults and is set member by member. One field table
 * drives both JSON directions, so a new member reaches JSON only once it is listed there, whereas
 * the defaulted comparison includes it by itself.
 */
#include "core/records/SessionInfo.hpp"

#include <utility>

#include "core/util/JSON.hpp"

namespace kelvane {

// Parameters carry the members' names: in the initializer list the outer name is the member and
// the inner one the parameter. In the body the plain name would mean the parameter, which for the
// strings, the languages and the source has already been moved from. cpu, memoryMB and
// freeMemoryMB share one type, so swapped arguments still compile. Members from hints onwards keep
// their defaults, for example "device" for audioInputKind and "manual" for sceneSource.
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

namespace {

// Each key equals its member's name, so renaming a member means deciding whether the key that
// readers of the JSON rely on should stay. systemHints is the one entry made with fieldOr; it is a
// plain list, not an optional.
constexpr auto sessionInfoFields = std::tuple{
    json::field("live", &SessionInfo::live),
    json::field("paused", &SessionInfo::paused),
    json::field("scene", &SessionInfo::scene),
    json::field("source", &SessionInfo::source),
    json::field("languages", &SessionInfo::languages),
    json::field("listeners", &SessionInfo::listeners),
    json::field("uptime", &SessionInfo::uptime),
    json::field("title", &SessionInfo::title),
    json::field("translator", &SessionInfo::translator),
    json::field("resourceLevel", &SessionInfo::resourceLevel),
    json::field("inputLevel", &SessionInfo::inputLevel),
    json::field("lastSentence", &SessionInfo::lastSentence),
    json::field("recording", &SessionInfo::recording),
    json::field("cpu", &SessionInfo::cpu),
    json::field("memoryMB", &SessionInfo::memoryMB),
    json::field("freeMemoryMB", &SessionInfo::freeMemoryMB),
    json::field("hints", &SessionInfo::hints),
    json::field("audioInputName", &SessionInfo::audioInputName),
    json::field("audioInputKind", &SessionInfo::audioInputKind),
    json::field("sceneSource", &SessionInfo::sceneSource),
    json::field("visitorScene", &SessionInfo::visitorScene),
    json::field("sourceAuto", &SessionInfo::sourceAuto),
    json::field("propresenter", &SessionInfo::propresenter),
    json::field("lookahead", &SessionInfo::lookahead),
    json::field("tokenUsage", &SessionInfo::tokenUsage),
    json::field("voiceUsage", &SessionInfo::voiceUsage),
    json::field("voiceWarning", &SessionInfo::voiceWarning),
    json::field("elevenCredits", &SessionInfo::elevenCredits),
    json::field("audioTransport", &SessionInfo::audioTransport),
    json::field("speaker", &SessionInfo::speaker),
    json::field("voice", &SessionInfo::voice),
    json::field("listen", &SessionInfo::listen),
    json::field("lanes", &SessionInfo::lanes),
    json::field("online", &SessionInfo::online),
    json::field("guestNet", &SessionInfo::guestNet),
    json::field("testPlayer", &SessionInfo::testPlayer),
    json::field("interfaceOutput", &SessionInfo::interfaceOutput),
    json::field("recognizer", &SessionInfo::recognizer),
    json::field("modelDownload", &SessionInfo::modelDownload),
    json::field("speechModel", &SessionInfo::speechModel),
    json::field("testTranslations", &SessionInfo::testTranslations),
    json::field("onDeviceTranslation", &SessionInfo::onDeviceTranslation),
    json::fieldOr("systemHints", &SessionInfo::systemHints),
};

} // namespace

void to_json(JSON& j, const SessionInfo& v) { json::putFields(j, v, sessionInfoFields); }
// The old snapshot is replaced as a whole, and only after readFields has returned; if that throws,
// v is unchanged.
void from_json(const JSON& j, SessionInfo& v) { v = json::readFields(j, sessionInfoFields); }

} // namespace kelvane
