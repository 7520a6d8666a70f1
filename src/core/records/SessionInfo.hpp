#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/records/ElevenCreditsStatus.hpp"
#include "core/records/GuestNetStatus.hpp"
#include "core/records/InterfaceOutputStatus.hpp"
#include "core/records/LaneStatus.hpp"
#include "core/records/LanguageStatus.hpp"
#include "core/records/ListenStatus.hpp"
#include "core/records/LookaheadStatus.hpp"
#include "core/records/OnDeviceTranslatorStatus.hpp"
#include "core/records/OnlineStatus.hpp"
#include "core/records/ProPresenterStatus.hpp"
#include "core/records/RecognizerStatus.hpp"
#include "core/records/ResourceLevel.hpp"
#include "core/records/Scene.hpp"
#include "core/records/SourceLanguage.hpp"
#include "core/records/SpeakerStatus.hpp"
#include "core/records/SpeechModelDownload.hpp"
#include "core/records/TestPlayerStatus.hpp"
#include "core/records/TokenUsageSummary.hpp"
#include "core/records/VoiceDirectorStatus.hpp"
#include "core/util/JSONFwd.hpp"

namespace kelvane {

// The status snapshot of the live session at one moment: a plain value that the user
// interface, the web pages, the JSON API and the show-control adapters read, and compare with
// the previous one to act only on a change.
//
// JSON: the always-fields are written on every encode and required when read (the initial
// values below are not applied on decode); the optional fields are written only when they
// hold a value, and missing or null reads as absent. Unknown keys are ignored.
struct SessionInfo {
    // always
    bool live = false;
    bool paused = false;
    // The operator's scene, the one the toggles and the show-control desks follow.
    Scene scene = Scene::pause;
    SourceLanguage source;
    std::vector<LanguageStatus> languages;
    std::int64_t listeners = 0;
    // Seconds since the session's start; absent while no start time is set.
    std::optional<double> uptime;
    std::string title;
    // Name of the translator that delivered the most recent translation.
    std::string translator;
    ResourceLevel resourceLevel = ResourceLevel::green;
    // Peak of the newest input block, 0 to 1.
    double inputLevel = 0;
    std::optional<std::string> lastSentence;
    bool recording = false;
    // Percent of one core; can exceed 100.
    std::optional<double> cpu;
    std::optional<double> memoryMB;
    std::optional<double> freeMemoryMB;
    std::string hints;
    std::string audioInputName;
    // "device", "ndi" or "replay".
    std::string audioInputKind = "device";
    // "manual" or "auto".
    std::string sceneSource = "manual";
    // The scene the visitors' pages show, present only while it is not `scene`: the sound gate
    // heard singing during a spoken scene.
    std::optional<Scene> visitorScene;
    bool sourceAuto = false;
    std::optional<ProPresenterStatus> propresenter;
    std::optional<LookaheadStatus> lookahead;
    std::optional<TokenUsageSummary> tokenUsage;
    std::optional<TokenUsageSummary> voiceUsage;
    std::optional<std::string> voiceWarning;
    std::optional<ElevenCreditsStatus> elevenCredits;
    // "hls", "hls-fast" or "hls-min".
    std::string audioTransport = "hls";
    std::optional<SpeakerStatus> speaker;
    std::optional<VoiceDirectorStatus> voice;
    std::optional<ListenStatus> listen;
    // An empty list and an absent list are different values.
    std::optional<std::vector<LaneStatus>> lanes;
    std::optional<OnlineStatus> online;
    std::optional<GuestNetStatus> guestNet;
    std::optional<TestPlayerStatus> testPlayer;
    std::optional<InterfaceOutputStatus> interfaceOutput;
    // What recognises the sermon and what keeps it from recognising; the live session fills
    // it once a service's recognizer has been prepared.
    std::optional<RecognizerStatus> recognizer;
    // The recognizer model the operator asked to install, as far as its download has come;
    // absent before the first request of this run.
    std::optional<SpeechModelDownload> modelDownload;
    // The Whisper model the settings name ("tiny", "base", "small"); absent: none is named and
    // the recognizer takes the largest model in the folder.
    std::optional<std::string> speechModel;
    // Texts of this service that the test translator gave instead of a translation; absent
    // before any.
    std::optional<std::int64_t> testTranslations;
    // The translator without a network, in the editions that offer it.
    std::optional<OnDeviceTranslatorStatus> onDeviceTranslation;
    // What failed and is not mended (a recording, a store, the input that could not be
    // written or read), one German line each, for the technician beside the log.
    std::vector<std::string> systemHints;

    // Not live, not paused, scene pause, sermon language German, nothing else set.
    SessionInfo() = default;
    SessionInfo(bool live, bool paused, Scene scene, SourceLanguage source, std::vector<LanguageStatus> languages,
                std::int64_t listeners, std::optional<double> uptime, std::string title, std::string translator,
                ResourceLevel resourceLevel, double inputLevel, std::optional<std::string> lastSentence, bool recording,
                std::optional<double> cpu, std::optional<double> memoryMB, std::optional<double> freeMemoryMB);

    // Field by field; a not-a-number never equals itself.
    bool operator==(const SessionInfo&) const = default;
};

void to_json(JSON& j, const SessionInfo& v);
void from_json(const JSON& j, SessionInfo& v);

} // namespace kelvane
