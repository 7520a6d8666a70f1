// The status snapshot and its language rows.
#include <algorithm>
#include <cmath>

#include "core/text/Text.hpp"
#include "core/translation/TokenUsageStore.hpp"
#include "core/voice/ElevenCreditMeter.hpp"
#include "engine/cues/SessionCues.hpp"
#include "engine/input_monitor/SessionInputMonitor.hpp"
#include "engine/interface_outputs/SessionInterfaceOutputs.hpp"
#include "engine/propresenter/SessionProPresenter.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/speaker_recognition/SessionSpeakerRecognition.hpp"
#include "engine/speech_model/SessionSpeechModel.hpp"
#include "engine/test_files/SessionTestFiles.hpp"
#include "engine/voice/VoiceDirector.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Builds the picture of the session that the outside sees. `status()` enters the strand and calls
// `statusSnapshot()`, which makes one row per offered language through `languageStatus()` and then
// gathers the state of the service, the pipeline, the voices and the other areas. Reading is not
// wholly passive: the snapshot caches the title and the input description and may make areas and
// stores on their first use.
constexpr double voiceWarningWindow = 60.0;

} // namespace

LiveSession::Task<SessionInfo> LiveSession::status()
{
    // The snapshot asserts the strand and does not suspend, so once entered, its values come from
    // one moment of the session's state.
    KELVANE_ENTER_STRAND(strand_, status());
    co_return statusSnapshot();
}

LiveSession::Task<LatencyReport> LiveSession::latencyReport()
{
    KELVANE_ENTER_STRAND(strand_, latencyReport());
    co_return voices_.latency.report();
}

LanguageStatus LiveSession::languageStatus(const Language& language) const
{
    const std::string& code = language.code;
    const bool isSource = code == service_.source.rawValue;
    // The source language is spoken in the room and gets no voice. A red resource level takes the
    // voice from every row, even one whose lane is still running.
    const bool voiceCapable =
        !isSource && languages_.laneCapable.contains(code) && resources_.level != ResourceLevel::red;
    auto voice = voices_.voiceDescriptions.find(code);
    LanguageStatus row(code, language.nativeName, language.rtl, voiceCapable,
                       service_.live && languages_.textRunning.contains(code), readerCount(code), listenerCount(code),
                       voices_.latency.textLatency(code), voices_.latency.audioLatency(code),
                       voice == voices_.voiceDescriptions.end() ? std::string("nur Text") : voice->second);
    // Counts down to the stop of an idle voice: with a limit of 120 s and 45 s idle it shows 75.
    // An overdue stop shows 0, and a voice that is not idle shows nothing.
    std::optional<double> voiceStopIn;
    if (auto since = voiceIdleSince(code))
        voiceStopIn = std::max(0.0, settings().idleStreamStopSeconds - (now() - *since));
    // `withRuntime` and `withVoicePaid` return a new row, so the result has to be assigned back.
    row = row.withRuntime(code == Language::alwaysRunning(service_.source), textStopIn(code), voiceStopIn,
                          languages_.lanes.contains(code));
    // Only the director's cloud voices are paid ones.
    if (voiceCapable) row = row.withVoicePaid(voices_.director && voices_.director->choice(code).isPaid());
    // These maps can still hold entries while no service is live, hence the test of `live` here
    // and in the two lookups below. A language without an entry keeps the row's default, which
    // differs from "not translated".
    if (auto it = translation_.translated.find(code); service_.live && it != translation_.translated.end())
        row.translated = it->second;
    // A cause is shown only beside a text that was not translated; an entry left from earlier
    // stays hidden once a translation arrives.
    if (auto it = translation_.untranslatedCause.find(code);
        service_.live && row.translated == false && it != translation_.untranslatedCause.end())
        row.untranslatedCause = it->second;
    if (auto it = translation_.servedBy.find(code); service_.live && it != translation_.servedBy.end())
        row.translator = it->second;
    return row;
}

SessionInfo LiveSession::statusSnapshot()
{
    assertOnStrand();
    const auto& s = settings();
    const auto& service = service_;

    std::vector<LanguageStatus> rows;
    rows.reserve(s.languages.size());
    for (const auto& language : s.languages)
        if (language.offered) rows.push_back(languageStatus(language));
    std::int64_t listeners = 0;
    // Sums over all audiences, not just the offered rows, so the total can exceed what the rows
    // show. An audience without a count adds 0.
    for (const auto& [code, audience] : languages_.audience) listeners += audience.listeners.value_or(0);

    std::optional<double> uptime;
    std::string title;
    if (service.sessionStart) {
        uptime = now() - *service.sessionStart;
        auto& cached = control_.title;
        // The start time is the key of the cache: repeated snapshots reuse the text, and a new
        // start formats it anew.
        if (!cached || cached->first != *service.sessionStart)
            cached.emplace(*service.sessionStart,
                           "Gottesdienst " +
                               text::formatGermanDate(*service.sessionStart, "EEEE, d. MMMM yyyy, HH:mm"));
        title = cached->second;
    }
    std::optional<std::string> lastSentence;
    if (!commit_.sentences.empty()) lastSentence = commit_.sentences.back().text;
    // All four must hold: the switch may be on while the current scene is one that is not
    // recorded.
    const bool recording = service.live && service.recorder && control_.recorderSwitch && scene::records(service.scene);
    // `rows`, `title` and `lastSentence` are moved from here and must not be read further down.
    SessionInfo info(service.live, service.paused, service.scene, service.source, std::move(rows), listeners, uptime,
                     std::move(title), translation_.tracker->last(), resources_.level, areas_->inputMonitor_->level(),
                     std::move(lastSentence), recording, resources_.cpu, resources_.memoryMB, resources_.freeMemoryMB);
    info.hints = s.hintsForToday;
    // Described once and kept in the pipeline state; only an empty description is worked out
    // again.
    if (pipeline_.audioInputDescription.empty()) pipeline_.audioInputDescription = describeInput();
    info.audioInputName = pipeline_.audioInputDescription;
    info.audioInputKind = inputKind();
    info.testPlayer = areas_->testFiles_->playerStatus();
    info.sceneSource = service.sceneSource;
    // Set only where the visitors' scene differs from the service's own, so an empty field means
    // both are the same.
    if (service.live && s.soundGate && service.visitorScene != service.scene) info.visitorScene = service.visitorScene;
    info.sourceAuto = s.sourceLanguageAuto && !service.sourceLocked;
    info.propresenter = propresenter().status();
    info.lookahead = areas_->cues_->status();
    // The warning is not deleted, it just stops being shown: one raised at 100 is reported at 159
    // and gone from 160 on.
    if (voices_.voiceWarning && now() - voices_.voiceWarning->at < voiceWarningWindow)
        info.voiceWarning = voices_.voiceWarning->text;
    info.audioTransport = s.audioTransport;
    info.listen = listenStatus();
    info.lanes = laneStatuses();
    info.guestNet = guestNetwork_->status();
    info.interfaceOutput = areas_->interfaceOutputs_->status();
    info.recognizer = pipeline_.recognizer;
    info.modelDownload = areas_->speechModel_->download();
    if (!s.whisperModel.empty()) info.speechModel = s.whisperModel;
    if (translation_.testTranslations > 0) info.testTranslations = translation_.testTranslations;
    addOnDeviceStatus(info);
    for (const auto& [kind, text] : service.systemHints) info.systemHints.push_back(text);
    // Credits and the director's status make sense only with a director; this test also keeps the
    // credit meter from being made without one.
    if (voices_.director) {
        info.elevenCredits = creditMeter()->snapshot(now());
        info.voice = voiceDirectorStatus();
    }
    info.speaker = speakerRecognition().status();
    info.voiceUsage = voiceStore()->summary(now());
    if (control_.onlineTunnel) {
        // Taken once, so that state, connections and error belong to the same moment.
        const auto tunnel = control_.onlineTunnel->snapshot();
        info.online = OnlineStatus{s.onlineAccess, tunnel.state, tunnel.connections, tunnel.error,
                                   std::string(OnlineTunnel::address)};
    }
    return info;
}

} // namespace kelvane
