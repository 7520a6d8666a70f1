// The scene and the sermon language, switched from outside (admin page, API, playlist
// automation, settings): fixed, automatic or locked, restarting the pipeline where needed.
#include "core/translation/TranslationCoordinator.hpp"
#include "engine/cues/SessionCues.hpp"
#include "engine/propresenter/SessionProPresenter.hpp"
#include "engine/recording/ServiceRecorder.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/sound_gate/SessionSoundGate.hpp"

namespace kelvane {

namespace asio = boost::asio;

namespace {

// Switches the scene and the source language and brings the running service in line with them.
// setScene marks the choice as manual and leaves the work to applyScene, which updates the service
// state, the sound gate, the cues, the recorder and the translation before it announces the scene.
// The language is automatic while the setting is on and sourceLocked is off; setSourceLanguage and
// setSourceAuto move between these states and restart a live pipeline where recognition changes.
// Automatic mode is limited to German and English, which sourceLine tests.
bool sourceLine(const SourceLanguage& s) { return s == SourceLanguage::de() || s == SourceLanguage::en(); }

} // namespace

LiveSession::Task<void> LiveSession::setScene(Scene scene)
{
    KELVANE_ENTER_STRAND(strand_, setScene(scene));
    service_.sceneSource = "manual";
    co_await propresenter().manualChange();
    co_await applyScene(scene, "manuell");
}

LiveSession::Task<void> LiveSession::applyScene(Scene scene, std::string reason)
{
    assertOnStrand();
    service_.scene = scene;
    // The visitors see the operator's choice; the sound gate turns them to the song again with
    // its next window that hears singing.
    service_.visitorScene = scene;
    soundGate().clearVisitorSinging();
    // Text gathered before a scene without translation is dropped, so that it does not run into
    // the first sentence after it.
    if (!scene::translates(scene)) pipeline_.segmenter->discard();
    // A worship block the operator signals by the scene is a pause to the cue planner: it
    // hears nothing of it (partials stop with the translation) and would take the next
    // introduction for one before worship.
    areas_->cues_->allowed(soundGate().speechOpen());
    if (auto recorder = service_.recorder) co_await recorder->noteScene(scene, pipeline_.lastChunkAudioEnd);
    // Scene and pause both count: changing to a translated scene during a pause leaves translation
    // off.
    if (translation_.coordinator)
        translation_.coordinator->setTranslating(scene::translates(scene) && !service_.paused);
    emit(PipelineEvent::Scene{scene});
    note(LogLevel::info, "Szene " + std::string(toString(scene)) + " (" + reason + ")");
}

LiveSession::Task<void> LiveSession::setSourceLanguage(SourceLanguage language)
{
    KELVANE_ENTER_STRAND(strand_, setSourceLanguage(std::move(language)));
    auto& service = service_;
    // Any other language cannot be automatic, so here the setting itself is switched off, not just
    // locked.
    if (!sourceLine(language) && settings().sourceLanguageAuto) {
        saveSettings([](AppSettings& s) { s.sourceLanguageAuto = false; });
        service.sourceLocked = false;
        emit(PipelineEvent::SourceAuto{false});
    }
    // Read after the block above, which may end automatic mode, and before the lock is set below;
    // later the old state could no longer be told.
    const bool wasAutomatic = settings().sourceLanguageAuto && !service.sourceLocked;
    const std::string code = language.rawValue;
    if (language == service.source) {
        // Choosing the current language again locks it if it was automatic. If it was fixed
        // already, nothing changes and a live pipeline is spared the restart.
        if (!wasAutomatic) co_return;
        service.sourceLocked = true;
        emit(PipelineEvent::SourceAuto{false});
        note(LogLevel::info, "Quellsprache auf " + code + " gesperrt");
    } else {
        if (wasAutomatic) {
            service.sourceLocked = true;
            emit(PipelineEvent::SourceAuto{false});
        }
        service.source = language;
        saveSettings([&](AppSettings& s) { s.sourceLanguage = code; });
        emit(PipelineEvent::Source{language});
        co_await updateActiveLanguages();
        if (wasAutomatic || service_.sourceLocked)
            note(LogLevel::info, "Quellsprache auf " + code + " gesperrt");
        else
            note(LogLevel::info, "Quellsprache " + code);
    }
    // Reached after a new language or a new lock; the running pipeline was started for the earlier
    // state.
    if (service_.live) {
        stopPipeline();
        note(LogLevel::info, "Erkennung mit neuer Quellsprache neu gestartet (Replay beginnt von vorn)");
        startPipeline();
    }
}

LiveSession::Task<void> LiveSession::setSourceAuto(bool on)
{
    KELVANE_ENTER_STRAND(strand_, setSourceAuto(on));
    auto& service = service_;
    if (on) {
        if (!sourceLine(service.source)) {
            note(LogLevel::warning, "Automatik der Quellsprache gibt es nur für Deutsch/Englisch (Predigtsprache " +
                                        service.source.rawValue + ")");
            co_return;
        }
        // With the setting off, it is switched on and any old lock removed. With the setting on,
        // only the lock stands in the way and the settings need no saving.
        if (!settings().sourceLanguageAuto) {
            saveSettings([](AppSettings& s) { s.sourceLanguageAuto = true; });
            service.sourceLocked = false;
            emit(PipelineEvent::SourceAuto{true});
            note(LogLevel::info, "Quellsprache automatisch (Einstellung eingeschaltet)");
            if (service.live) {
                stopPipeline();
                startPipeline();
            }
            co_return;
        }
        if (!service.sourceLocked) co_return;
        service.sourceLocked = false;
        emit(PipelineEvent::SourceAuto{true});
        note(LogLevel::info, "Quellsprache automatisch");
        if (service.live) {
            stopPipeline();
            note(LogLevel::info, "Erkennung mit zwei Erkennern neu gestartet");
            startPipeline();
        }
        co_return;
    }
    if (service.sourceLocked) co_return;
    // Only the lock is set and the stored setting stays on, so setSourceAuto(true) can later
    // return to automatic by lifting it.
    service.sourceLocked = true;
    emit(PipelineEvent::SourceAuto{false});
    note(LogLevel::info, "Quellsprache auf " + service.source.rawValue + " gesperrt");
    // With the setting off the language was fixed before, and the lock changes nothing for
    // recognition.
    if (service.live && settings().sourceLanguageAuto) {
        stopPipeline();
        note(LogLevel::info, "Erkennung mit einem Erkenner neu gestartet");
        startPipeline();
    }
}

LiveSession::Task<void> LiveSession::sourceDetected(SourceLanguage source)
{
    assertOnStrand();
    // The open sentence is flushed only when noteSourceChange returns true; otherwise it simply
    // goes on.
    if (noteSourceChange(source, pipeline_.lastChunkAudioEnd)) co_await flushOpenSentence();
}

} // namespace kelvane
