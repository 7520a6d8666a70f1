// prepare, start, pause, resume and stop of a service; voices and the default translator.
#include <chrono>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "core/bible/BibleReferenceParser.hpp"
#include "core/cues/CueCoordinator.hpp"
#include "core/settings/PlatformLanguages.hpp"
#include "core/translation/TranslationCoordinator.hpp"
#include "engine/cues/SessionCues.hpp"
#include "engine/input_monitor/SessionInputMonitor.hpp"
#include "engine/interface_outputs/SessionInterfaceOutputs.hpp"
#include "engine/propresenter/SessionProPresenter.hpp"
#include "engine/recording/ServiceRecorder.hpp"
#include "engine/remote/SessionRemote.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/sound_gate/SessionSoundGate.hpp"
#include "engine/speaker_recognition/SessionSpeakerRecognition.hpp"
#include "engine/speakers/SessionSpeakers.hpp"
#include "engine/test_files/SessionTestFiles.hpp"
#include "engine/video_speaker/SessionVideoSpeaker.hpp"
#include "engine/voice/VoiceDirector.hpp"

namespace kelvane {

namespace asio = boost::asio;

// Runs prepareSteps() once it is needed. A waiting caller returns normally even when the first
// set-up failed, so whoever needs the result has to look at lifecycle_.prepare, as start() does.
LiveSession::Task<void> LiveSession::prepare()
{
    assertOnStrand();
    using Prepare = LifecycleState::Prepare;
    if (lifecycle_.prepare == Prepare::done) co_return;
    if (lifecycle_.prepare == Prepare::running) {
        // One set-up only: later callers wait for the first, which cancels the timer when done.
        try {
            co_await lifecycle_.prepareDone->async_wait(asio::use_awaitable);
        } catch (const boost::system::system_error&) {
            // The first set-up ends the wait by cancelling the timer; that error is the signal.
        }
        co_return;
    }
    lifecycle_.prepare = Prepare::running;
    // A timer that in practice does not expire by itself, used as a signal: cancelling it wakes
    // all waiters. It exists before the first suspension, so a caller that sees running also finds
    // it.
    lifecycle_.prepareDone = std::make_unique<asio::steady_timer>(strand_, asio::steady_timer::time_point::max());
    try {
        co_await prepareSteps();
    } catch (...) {
        // A failed step leaves prepare() to be tried again; waiters are released either way.
        lifecycle_.prepare = Prepare::notYet;
        if (lifecycle_.prepareDone) lifecycle_.prepareDone->cancel();
        throw;
    }
    // The state is set before the waiters are woken, so they see done.
    lifecycle_.prepare = Prepare::done;
    lifecycle_.prepareDone->cancel();
}

// May run again after a failure, so steps that must not repeat check what is already there: the
// synthesizer, the tunnel, the one-time note and the two timers. The voices come before
// refreshVoiceDescriptions(), which asks the synthesizer and fills the set startLane() depends on.
LiveSession::Task<void> LiveSession::prepareSteps()
{
    areas_->cues_->setup();
    if (config_.audioEnabled && !voices_.synthesizer) {
        if (!config_.synthesizer && !voices_.director) voices_.director = makeVoiceDirector();
        voices_.synthesizer = config_.synthesizer ? config_.synthesizer : voices_.director;
        // A speaker chosen before the director existed is its first context.
        configureVoiceDirector();
        updateVoiceContext("Start");
    }
    if (!lifecycle_.missingLogged) {
        lifecycle_.missingLogged = true;
        std::vector<std::string> parts;
        if (config_.audioEnabled && !voices_.synthesizer) parts.push_back("Stimmen (nur Text)");
        if (auto speakers = soundGate().description(); !speakers.empty()) parts.push_back(speakers);
        if (!config_.propresenter.service) parts.push_back("ProPresenter");
        if (!extensions_.makeRecorder) parts.push_back("Aufnahme");
        std::string missing;
        // The opening words come once, then commas, as in "Noch nicht eingebaut: ProPresenter,
        // Aufnahme".
        for (const auto& part : parts) missing += (missing.empty() ? "Noch nicht eingebaut: " : ", ") + part;
        if (!missing.empty()) note(LogLevel::info, std::move(missing));
    }
    if (config_.onlineTunnelEnabled && !control_.onlineTunnel) {
        auto info = postingLog(LogLevel::info);
        auto warning = postingLog(LogLevel::warning);
        control_.onlineTunnel = OnlineTunnel::create(
            [info, warning](const std::string& m, bool w) { (w ? warning : info)(m); }, config_.onlineTunnel);
        control_.onlineTunnel->setEnabled(settings().onlineAccess);
    }
    co_await refreshVoiceDescriptions();
    co_await refreshTranslatorName();
    if (settings().remoteToken.empty()) areas_->remote_->firstToken();
    if (config_.bundledSpeakers) co_await areas_->speakerCards_->installBundledSpeakers();
    co_await propresenter().applySettings();
    pipeline_.audioInputDescription = describeInput();

    // The timer loops hold the session weakly and go on by themselves, so a repeated set-up must
    // not start a second one.
    if (!lifecycle_.listenerTimer) {
        tasks_.spawn(runListenerTimer(weak_from_this()), "Hörer-Takt");
        lifecycle_.listenerTimer = 1;
    }
    if (config_.monitorResources && !resources_.timer) {
        resources_.timer = true;
        tasks_.spawn(runResourceTimer(weak_from_this()), "Ressourcen");
    }
}

LiveSession::Task<void> LiveSession::runListenerTimer(std::weak_ptr<LiveSession> weak)
{
    std::optional<asio::steady_timer> timer;
    if (auto self = weak.lock()) timer.emplace(self->strand_);
    if (!timer) co_return;
    for (;;) {
        // Only the weak pointer is held during the wait, so this loop does not keep the session
        // alive. The next second starts after the tick has finished: ticks of this loop cannot
        // overlap, and a slow one delays the next.
        timer->expires_after(std::chrono::seconds(1));
        co_await timer->async_wait(asio::use_awaitable);
        auto self = weak.lock();
        if (!self) co_return;
        co_await self->listenerTick();
    }
}

// Both results are gathered in local variables and stored together at the end, so code that runs
// while a voice is awaited sees the former, complete state.
LiveSession::Task<void> LiveSession::refreshVoiceDescriptions()
{
    assertOnStrand();
    configureVoiceDirector();
    std::map<std::string, std::string> descriptions;
    std::set<std::string> capable;
    // A copy, because the settings may change during the awaits in the loop.
    const auto languages = settings().languages;
    auto synthesizer = voices_.synthesizer;
    for (const auto& language : languages) {
        if (!language.offered) continue;
        // The product edition speaks only the languages the platform has a voice for.
        if ((language.voiceIdentifier && language.voiceIdentifier->empty()) ||
            !PlatformLanguages::voiceAllowed(language.code)) {
            descriptions[language.code] = "nur Text";
        } else if (synthesizer) {
            auto description = co_await synthesizer->voiceDescription(language.code);
            if (description) {
                // The description also decides: exactly "nur Text" keeps the language out of
                // laneCapable, so rewording it on one side only would allow a voice lane for a
                // text-only language.
                descriptions[language.code] = *description;
                // A plan that gives the language no voice leaves it to the text.
                if (*description != "nur Text") capable.insert(language.code);
            } else {
                descriptions[language.code] = "keine Stimme installiert";
            }
        } else {
            descriptions[language.code] = "nur Text";
        }
    }
    voices_.voiceDescriptions = std::move(descriptions);
    languages_.laneCapable = std::move(capable);
}

// The first translator in the chain that answers as available gives the name; one that throws is
// logged and passed over. If none is available, the name is empty.
LiveSession::Task<void> LiveSession::refreshTranslatorName()
{
    assertOnStrand();
    std::vector<std::string> targets;
    for (const auto& language : settings().languages)
        if (language.offered) targets.push_back(language.code);
    auto chain = makeTranslators();
    const SourceLanguage source = service_.source;
    std::string name;
    for (const auto& translator : chain.translators) {
        bool available = false;
        try {
            available = co_await translator->isAvailable(targets, source);
        } catch (const std::exception& e) {
            note(LogLevel::warning, "Übersetzer " + translator->name() + " antwortet nicht: " + e.what());
        }
        if (available) {
            name = translator->name();
            break;
        }
    }
    translation_.defaultTranslatorName = name;
    // Fills the name only while none is recorded, so one already there is kept.
    if (translation_.tracker->last().empty()) translation_.tracker->setLast(name);
}

void LiveSession::noteVoiceFallback(std::string text)
{
    assertOnStrand();
    text += " · lokal erzeugte Computerstimme springt ein";
    const double t = now();
    // The warning is renewed on each call, the log only after more than 30 s: logged at 100, a
    // call at 120 renews the warning alone and one at 131 is logged again. text is copied here
    // because the note takes it over.
    voices_.voiceWarning = VoiceState::Warning{text, t};
    if (t - voices_.lastVoiceWarningLog > 30) {
        voices_.lastVoiceWarningLog = t;
        note(LogLevel::warning, std::move(text));
    }
}

LiveSession::Task<void> LiveSession::start()
{
    KELVANE_ENTER_STRAND(strand_, start());
    if (service_.live || service_.stopping || service_.starting) co_return;
    // From now on the pipeline feeds the meters and listening.
    areas_->inputMonitor_->serviceStarts();
    listening_.startedMonitor = false;
    // Marked before the first suspension, so a start() during the first prepare() returns.
    service_.starting = true;
    co_await prepare();
    service_.starting = false;
    // Checked again after the wait: prepare() returns normally to a caller that only waited for a
    // failed set-up.
    if (service_.live || service_.stopping || lifecycle_.prepare != LifecycleState::Prepare::done) co_return;

    const auto& s = settings();
    const double t = now();
    // Gives the work of this service its own number; startLane() compares it after its waits.
    ++service_.epoch;
    service_.live = true;
    service_.paused = false;
    service_.sessionStart = t;
    pipeline_.sessionClockRunning = false;
    commit_.sentences.clear();
    commit_.nextSeq = 1;
    commit_.previousQuoteCandidate.reset();
    commit_.quoteBlocked.clear();
    commit_.handOver.clear();
    // The sound gate's counts are the service's, as the test translator's are.
    commit_.gateDropped = 0;
    commit_.gatePassed = 0;
    voices_.latency.reset();
    if (s.propresenterPrepareVerses)
        if (auto references = BibleReferenceParser::references(s.hintsForToday); !references.empty())
            prepareVerses(references, "der Hinweise");

    if (auto cues = areas_->cues_->coordinator()) cues->reset();
    if (!service_.live) co_return;

    // With automatic recognition a service begins with the language in the settings, not the one
    // last recognised; an unknown value falls back to German. A locked source is left alone.
    if (s.sourceLanguageAuto && !service_.sourceLocked) {
        auto first = SourceLanguage::fromRawValue(s.sourceLanguage).value_or(SourceLanguage::de());
        if (first != service_.source) {
            service_.source = first;
            emit(PipelineEvent::Source{first});
        }
    }
    translation_.tracker->setLast(translation_.defaultTranslatorName);
    pipeline_.lastLoud = t;
    pipeline_.silenceWarned = false;
    // stop() leaves the scene at pause, so the next service moves on to sermon; another scene
    // chosen in between is kept, unless the sound gate is on.
    if (service_.scene == Scene::pause || s.soundGate) service_.scene = Scene::sermon;
    service_.visitorScene = Scene::sermon;
    soundGate().newService();
    // The cost limit counts per service: paid voices speak again until it is reached anew.
    voices_.sessionCharacters = 0;
    speakerRecognition().reset();

    auto& l = languages_;
    // Emptied before reconcileTextLanguages(), so that the set holds only this service's
    // languages. That call needs live and the source to be set already: it returns at once without
    // a service, and the source decides which language runs without readers.
    l.textRunning.clear();
    for (auto& [code, audience] : l.audience) audience.textIdleSince.reset();
    l.textForListeningOnly.clear();
    l.textStopNow.clear();
    l.adminHeldLastTick.clear();
    // The result is not used: the events go out further down, after Live.
    reconcileTextLanguages();

    startCoordinator();
    startRecordingIfWanted();
    emit(PipelineEvent::Live{true});
    emit(PipelineEvent::Scene{service_.scene});
    for (const auto& language : s.languages)
        if (service_.live && l.textRunning.contains(language.code))
            emit(PipelineEvent::LanguageActive{language.code, true});
    if (s.translatorEngine == "claude") meterService(MeterStep::started);
    note(LogLevel::info,
         "Sitzung gestartet, Quellsprache " + service_.source.rawValue + ", Übersetzer " + s.translatorEngine);
    startPipeline();
    areas_->interfaceOutputs_->resetMeasurements();
    co_await areas_->interfaceOutputs_->refresh();
    // The refresh may have let a stop() in, which has already stopped the video speaker; starting
    // it now would leave it running with no service.
    if (service_.live && !service_.stopping) videoSpeaker().start();
}

// live stays true, so a pause does not end the lanes or the text languages; the open sentence is
// thrown away rather than committed.
LiveSession::Task<void> LiveSession::pause()
{
    KELVANE_ENTER_STRAND(strand_, pause());
    if (!service_.live || service_.paused) co_return;
    service_.paused = true;
    pipeline_.segmenter->discard();
    areas_->cues_->allowed(false);
    meterService(MeterStep::paused);
    if (translation_.coordinator) translation_.coordinator->setTranslating(false);
    co_await clearProvisional();
    emit(PipelineEvent::Paused{true});
    note(LogLevel::info, "Pause");
}

LiveSession::Task<void> LiveSession::resume()
{
    KELVANE_ENTER_STRAND(strand_, resume());
    if (!service_.live || !service_.paused) co_return;
    service_.paused = false;
    // Translation comes back only if the scene translates: resuming in a scene without translation
    // leaves it off.
    if (translation_.coordinator) translation_.coordinator->setTranslating(scene::translates(service_.scene));
    meterService(MeterStep::resumed);
    emit(PipelineEvent::Paused{false});
    note(LogLevel::info, "Weiter");
    co_return;
}

LiveSession::Task<void> LiveSession::stop()
{
    KELVANE_ENTER_STRAND(strand_, stop());
    if (!service_.live || service_.stopping) co_return;
    // Stays true until the last line, so start() and a second stop() return while this one is
    // suspended. live goes false before the first wait, which makes startLane() refuse new lanes
    // and drop those still starting; stopAllLanes() could otherwise miss a lane stored after it
    // copied the codes.
    service_.stopping = true;
    service_.live = false;
    service_.paused = false;
    // Everything still under way for this service compares the epoch and drops out.
    ++service_.epoch;
    stopPipeline();
    videoSpeaker().stop();
    commit_.handOver.clear();

    areas_->cues_->allowed(false);
    if (areas_->soundGate_) areas_->soundGate_->stop();
    co_await clearProvisional();

    co_await stopAllLanes();
    co_await areas_->interfaceOutputs_->refresh();

    // The member is emptied before finish(), so code that tests translation_.coordinator no longer
    // reaches it.
    if (auto coordinator = std::exchange(translation_.coordinator, nullptr)) coordinator->finish();
    translation_.coordinatorTask.reset();
    // recordLaneTiming() finds no recorder while this one finishes, so timing reports that arrive
    // now are not recorded.
    if (auto recorder = std::exchange(service_.recorder, nullptr)) co_await recorder->finish();
    meterService(MeterStep::ended);
    co_await finishFileWrites();

    const std::size_t count = commit_.sentences.size();
    commit_.sentences.clear();
    service_.sessionStart.reset();
    service_.scene = Scene::pause;
    service_.sceneSource = "manual";
    auto& l = languages_;
    // No LanguageActive events are sent here; the Live event with false tells of the end.
    l.textRunning.clear();
    for (auto& [code, audience] : l.audience) audience.textIdleSince.reset();
    l.textForListeningOnly.clear();
    l.textStopNow.clear();
    l.adminHeldLastTick.clear();
    areas_->inputMonitor_->clearLevel();
    emit(PipelineEvent::Live{false});
    emit(PipelineEvent::Scene{Scene::pause});
    note(LogLevel::info, "Sitzung beendet, " + std::to_string(count) + " Sätze");
    // A test file restarts the service at once: listening and the input monitor carry over.
    const bool testRestart = areas_->testFiles_->restarting();
    if (listening_.on && !testRestart) applyListening(false, std::nullopt, std::nullopt);
    if (!testRestart) areas_->testFiles_->endTestFile();
    pipeline_.replayFrom = 0;
    if (!testRestart) areas_->inputMonitor_->serviceEnded();
    service_.stopping = false;
}

} // namespace kelvane
