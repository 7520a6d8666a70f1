// Saving and applying the settings, the hints for today, and the seam of the settings area
// (SessionSettings: the admin pages' settings, logins and glossary).
#include <cstdio>

#include "core/bible/BibleReferenceParser.hpp"
#include "core/settings/AdminSettings.hpp"
#include "core/speakers/SpeakerProfileStore.hpp"
#include "core/text/Text.hpp"
#include "core/translation/TranslationCoordinator.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/ClearOnExit.hpp"
#include "core/util/JSON.hpp"
#include "engine/cues/SessionCues.hpp"
#include "engine/input_monitor/SessionInputMonitor.hpp"
#include "engine/interface_outputs/SessionInterfaceOutputs.hpp"
#include "engine/propresenter/SessionProPresenter.hpp"
#include "engine/seam/SessionHelpers.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/session/LiveSessionHost.hpp"
#include "engine/session_log/SessionLog.hpp"
#include "engine/settings/SessionSettings.hpp"
#include "engine/sound_gate/SessionSoundGate.hpp"
#include "engine/speaker_recognition/SessionSpeakerRecognition.hpp"
#include "engine/speaker_recognition/SpeakerRuntime.hpp"
#include "engine/video_speaker/SessionVideoSpeaker.hpp"
#include "server/GlossarySuggestions.hpp"

namespace kelvane {

namespace asio = boost::asio;

// Saves settings and carries their changes into the running session. saveSettings and
// storeSettings both change and save a copy of the store and then install it; when saving fails,
// the first keeps the change for this run, while the second rethrows and installs nothing. Changes
// from the settings area arrive in settingsStored, which queues them in control_, and
// drainSettingsApplications hands them to applySettings one at a time. The queue and its applying
// flag have no lock and rely on the strand.
void LiveSession::saveSettings(const std::function<void(AppSettings&)>& change)
{
    assertOnStrand();
    SettingsStore copy = stores_.settings;
    change(copy.settings());
    try {
        copy.save();
        systemHint("einstellungen", std::nullopt);
    } catch (const std::exception& e) {
        // Kept for this run: the change came from a button, which has no error to show. Each
        // failed save is its own line; the hint stays until one works.
        const std::string line = std::string("Einstellung nicht gespeichert: ") + e.what();
        note(LogLevel::warning, line);
        // A failed write is the stores' hint already.
        if (!dynamic_cast<const WriteError*>(&e)) service_.systemHints["einstellungen"] = line;
    }
    setSettingsStore(std::move(copy));
}

void LiveSession::storeSettings(const std::function<void(AppSettings&)>& change)
{
    assertOnStrand();
    // Working on a copy means that an exception from the change or from saving leaves the
    // session's store as it was.
    SettingsStore copy = stores_.settings;
    change(copy.settings());
    try {
        copy.save();
    } catch (const std::exception& e) {
        // Nothing changes: a page that showed the new value would show what the next start
        // does not have. The caller answers with the failure; the status keeps it in view.
        const std::string line = std::string("Einstellungen nicht gespeichert: ") + e.what();
        note(LogLevel::error, line);
        if (!dynamic_cast<const WriteError*>(&e)) service_.systemHints["einstellungen"] = line;
        throw;
    }
    // Reached only after a successful save, so the hint of an earlier failure ends here.
    systemHint("einstellungen", std::nullopt);
    setSettingsStore(std::move(copy));
}

class LiveSession::Areas::SettingsHost final : public LiveSessionHost<SessionSettings::Host> {
public:
    using LiveSessionHost::LiveSessionHost;

    GuestNetwork& guestNetwork() override { return *session_.guestNetwork_; }
    // By now settings() gives the new values and old holds the earlier ones. The recording switch
    // and the takeover of the input act at once; the rest needs co_await, which this method cannot
    // do, and goes into the queue.
    void settingsStored(const AppSettings& old, const std::string& document) override
    {
        // A language code that cannot be read falls back to the current source, so the application
        // has a language in any case.
        const SourceLanguage newSource =
            SourceLanguage::fromRawValue(session_.settings().sourceLanguage).value_or(session_.service_.source);
        session_.service_.recordingOn = session_.settings().recordingEnabled;
        session_.note(LogLevel::info, "Einstellungen gespeichert");

        bool inputTaken = false;
        // A configured audio source gives way only when the saved document itself names the kind
        // of input: {"audio":{"kind":"ndi"}} takes over, {"audio":{}} does not. Once
        // startSourceOverridden is set, later documents skip this block.
        if (session_.config_.audioSource && !session_.pipeline_.startSourceOverridden) {
            try {
                const JSON parsed = json::parse(document);
                const JSON* audio = parsed.is_object() && parsed.contains("audio") ? &parsed["audio"] : nullptr;
                if (audio && audio->is_object() && audio->contains("kind")) {
                    session_.pipeline_.startSourceOverridden = true;
                    session_.pipeline_.audioInputDescription = session_.describeInput();
                    session_.note(LogLevel::info, "Eingang aus den Einstellungen übernommen (" + session_.inputKind() +
                                                      "); der Startparameter galt nur als Anfangswert");
                    inputTaken = true;
                }
            } catch (const std::exception&) {
                // The area merged it already; a second look that fails only means no takeover.
            }
        }
        // Applications run one after another, each against its own earlier settings.
        session_.control_.applications.push_back(LiveSession::ControlState::Application{old, newSource, inputTaken});
        // One drain is enough, since a running one also reaches the entry just queued. The flag is
        // set before the spawn, so a second save that comes before the coroutine starts does not
        // spawn another.
        if (!session_.control_.applying) {
            session_.control_.applying = true;
            session_.tasks_.spawn(
                [](std::weak_ptr<LiveSession> weak) -> Task<void> {
                    // The weak pointer is a parameter and not a capture: parameters live in the
                    // coroutine's frame, while the lambda object is gone after this statement.
                    if (auto self = weak.lock()) co_await self->drainSettingsApplications();
                }(session_.weak_from_this()),
                "Einstellungen anwenden");
        }
    }
    const std::vector<GlossaryEntry>& glossary() const override { return session_.stores_.glossary.entries(); }
    void replaceGlossary(std::vector<GlossaryEntry> entries) override
    {
        session_.stores_.glossary.replace(std::move(entries));
        // Read back from the store because entries was moved from; the corrector and the
        // coordinator thus work with the same list the store holds.
        const auto& stored = session_.stores_.glossary.entries();
        session_.stores_.misheard = MisheardCorrector(stored);
        if (session_.translation_.coordinator) session_.translation_.coordinator->setGlossary(stored);
    }
    Task<Bytes> glossarySuggestions(std::int64_t sessions, std::int64_t minCount) override
    {
        // The recordings and the log are the log area's, the glossary this area's.
        return glossarySuggestionsOf(
            SuggestionSources(session_, *session_.areas_->sessionLog_, *session_.areas_->settingsArea_), sessions,
            minCount);
    }
};

void LiveSession::Areas::makeSettingsArea(LiveSession& session)
{
    settingsHost_ = std::make_shared<SettingsHost>(session);
    settingsArea_ = std::make_shared<SessionSettings>(*settingsHost_, session.strand_);
}

LiveSession::Task<void> LiveSession::drainSettingsApplications()
{
    assertOnStrand();
    // Clears the flag on an exception too; left set, it would keep later saves from starting a
    // drain.
    ClearOnExit done{control_.applying};
    // Checked anew after each application, because further saves can queue entries while
    // applySettings is suspended.
    while (!control_.applications.empty()) {
        auto next = std::move(control_.applications.front());
        control_.applications.pop_front();
        co_await applySettings(std::move(next.old), std::move(next.source), next.inputTaken);
    }
}

// Compares old with the live settings(), not with a snapshot: if two saves are queued, the first
// application already sees the values of the second. old is needed up to the last comparison, so
// no step may move from it.
LiveSession::Task<void> LiveSession::applySettings(AppSettings old, SourceLanguage source, bool inputTaken)
{
    assertOnStrand();
    if (!(old.videoSpeaker == settings().videoSpeaker)) videoSpeaker().settingsChanged(old.videoSpeaker);
    areas_->cues_->applySettings(old.lookahead);
    {
        const auto& cur = settings();
        if (!(cur.voiceBaseTempo == old.voiceBaseTempo)) {
            char line[160];
            std::snprintf(line, sizeof line, "Grundtempo der Stimmen: Mac %.2f · Apple %.2f · ElevenLabs %.2f",
                          cur.voiceBaseTempo.mac, cur.voiceBaseTempo.apple, cur.voiceBaseTempo.eleven);
            note(LogLevel::info, line);
        }
    }
    // Renewed before a restart, whose log line quotes it.
    pipeline_.audioInputDescription = describeInput();
    if (control_.onlineTunnel) control_.onlineTunnel->setEnabled(settings().onlineAccess);
    // A changed language alone does not count here. Going from de to en with the same input and
    // the same automatic setting gives false, and setSourceLanguage further down does its own
    // restart.
    const bool restart =
        inputTaken || inputSettingsChanged(old, settings()) || old.sourceLanguageAuto != settings().sourceLanguageAuto;
    if (restart) {
        const auto& cur = settings();
        // New language settings replace a lock made by hand; a new input alone leaves both lock
        // and language as they are.
        if (cur.sourceLanguageAuto != old.sourceLanguageAuto || cur.sourceLanguage != old.sourceLanguage) {
            if (service_.sourceLocked) {
                service_.sourceLocked = false;
                emit(PipelineEvent::SourceAuto{cur.sourceLanguageAuto});
            }
            service_.source = source;
            emit(PipelineEvent::Source{source});
        }
        if (service_.live) {
            stopPipeline();
            const bool automatic = cur.sourceLanguageAuto && !service_.sourceLocked;
            note(LogLevel::info, "Pipeline neu gestartet: Eingang " + pipeline_.audioInputDescription +
                                     ", Quellsprache " +
                                     (automatic ? std::string("automatisch") : service_.source.rawValue));
            startPipeline();
        } else if (areas_->inputMonitor_->running()) {
            // The meters and listening outside a service follow the new input at once.
            areas_->inputMonitor_->stop();
            areas_->inputMonitor_->start();
        }
    } else if (settings().sourceLanguage != old.sourceLanguage) {
        // If the language is automatic at this point, this call also locks it to the new one, as a
        // choice by the operator would.
        co_await setSourceLanguage(source);
    }
    if (settings().speakerDetection != old.speakerDetection) {
        // Reset when switching on as well as off, so that detection does not go on from earlier
        // decisions.
        speakerRecognition().runtime().decider.reset();
        note(LogLevel::info, std::string("Sprechererkennung ") + (settings().speakerDetection ? "an" : "aus"));
        // With nobody enrolled there is no one to recognize, and the model is not loaded here.
        if (settings().speakerDetection && !speakerStore()->enrolled().empty()) speakerRecognition().loadModel();
    }
    if (settings().soundGate != old.soundGate) {
        const bool gate = settings().soundGate;
        soundGate().switched();
        note(LogLevel::info, std::string("Rede/Gesang-Erkennung ") + (gate ? "an" : "aus"));
        // Switching the gate on during a service moves it to the sermon scene; a service already
        // there is spared a second scene event and log line.
        if (service_.live && gate && service_.scene != Scene::sermon)
            co_await applyScene(Scene::sermon, "Rede/Gesang-Erkennung");
    }
    // A raised cost limit lets paid voices speak again.
    updateVoiceContext("Einstellungen");
    co_await refreshVoiceDescriptions();
    translation_.tracker->setLast("");
    co_await refreshTranslatorName();
    co_await updateActiveLanguages();
    // Handed over whether or not these values changed; only the log line below depends on a
    // difference.
    if (auto coordinator = translation_.coordinator) {
        coordinator->setActiveLanguages(activeTextLanguages());
        coordinator->setHints(updateTranslationContext());
        coordinator->setFillerFilter(settings().fillerFilter);
    }
    if (settings().fillerFilter != old.fillerFilter)
        note(LogLevel::info, std::string("Füllwörter weglassen ") + (settings().fillerFilter ? "an" : "aus"));
    co_await applySpeedSettings(old);
    co_await propresenter().applySettings();
    if (!(settings().interfaceOutput == old.interfaceOutput))
        co_await areas_->interfaceOutputs_->noteChange(old.interfaceOutput);
}

LiveSession::Task<void> LiveSession::setHints(std::string text)
{
    KELVANE_ENTER_STRAND(strand_, setHints(std::move(text)));
    // Uses the forgiving way of saving: if the file cannot be written, the hints still hold for
    // this run and the steps below go ahead.
    saveSettings([&](AppSettings& s) { s.hintsForToday = text; });
    if (settings().propresenterPrepareVerses) prepareVerses(BibleReferenceParser::references(text), "der Hinweise");
    if (translation_.coordinator) translation_.coordinator->setHints(updateTranslationContext());
    emit(PipelineEvent::Hints{text});
    // Counts characters as a reader sees them, not bytes: "Grüße" is 5, though it takes 7 bytes in
    // UTF-8.
    note(LogLevel::info, "Hinweise geändert (" + std::to_string(text::graphemeCount(text)) + " Zeichen)");
}

} // namespace kelvane
