// Construction, stores, raw lane audio and shutdown of the live session.
#include "engine/session/LiveSession.hpp"

#include <cassert>
#include <cmath>
#include <system_error>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "core/cues/CueCoordinator.hpp"
#include "core/cues/CueLog.hpp"
#include "core/text/PartialSegmenter.hpp"
#include "core/text/Text.hpp"
#include "core/translation/TranslationCoordinator.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/AtomicFileNotices.hpp"
#include "core/util/JSON.hpp"
#include "engine/audience/SessionAudience.hpp"
#include "engine/audio/SessionAudio.hpp"
#include "engine/costs/SessionCosts.hpp"
#include "engine/cues/SessionCues.hpp"
#include "engine/diagnostics/SessionDiagnostics.hpp"
#include "engine/input_monitor/SessionInputMonitor.hpp"
#include "engine/interface_outputs/SessionInterfaceOutputs.hpp"
#include "engine/log/AppLog.hpp"
#include "engine/playback/SessionPlayback.hpp"
#include "engine/pronunciation/SessionPronunciation.hpp"
#include "engine/propresenter/SessionProPresenter.hpp"
#include "engine/remote/SessionRemote.hpp"
#include "engine/running_order/SessionRunningOrder.hpp"
#include "engine/seam/SessionHelpers.hpp"
#include "engine/session/LiveSessionAreas.hpp"
#include "engine/session_log/SessionLog.hpp"
#include "engine/settings/SessionSettings.hpp"
#include "engine/sound_gate/SessionSoundGate.hpp"
#include "engine/speakers/SessionSpeakers.hpp"
#include "engine/speech_model/SessionSpeechModel.hpp"
#include "engine/speech_model/SessionTranslationModel.hpp"
#include "engine/test_files/SessionTestFiles.hpp"
#include "engine/training/SessionTraining.hpp"
#include "engine/translation/ProvisionalText.hpp"
#include "engine/video_speaker/SessionVideoSpeaker.hpp"
#include "platform/hls/HLSLanguageDirectory.hpp"

namespace kelvane {

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

// The hint of stores that cannot write, until one can again.
constexpr const char* storeWriteHint = "speichern";

// A data folder keeps its recordings inside it: its settings start from that folder.
AppSettings sessionSettingsDefaults(const LiveSessionConfig& config)
{
    AppSettings defaults;
    if (config.recordingFolder) defaults.recordingFolder = config.recordingFolder->string();
    return defaults;
}

} // namespace

LiveSessionPtr LiveSession::create(asio::any_io_executor executor, LiveSessionConfig config)
{
    auto session = std::make_shared<LiveSession>(Private{}, asio::make_strand(executor), std::move(config));
    session->construct();
    auto& areas = *session->areas_;
    areas.makeInputMonitor(*session);
    areas.makeSettingsArea(*session);
    areas.makeTrainingArea(*session);
    areas.makeInterfaceOutputs(*session);
    areas.makeDiagnostics(*session);
    areas.makeVideoSpeaker(*session);
    areas.makePropresenter(*session);
    areas.makeRunningOrder(*session);
    areas.makeRemote(*session);
    areas.makeCosts(*session);
    areas.makeSessionLog(*session);
    areas.makePlayback(*session);
    areas.makeTestFiles(*session);
    areas.makeAudience(*session);
    areas.makeAudio(*session);
    areas.makePronunciation(*session);
    areas.makeSpeakerCards(*session);
    return session;
}

ControllerRoles LiveSession::roles()
{
    const auto self = shared_from_this();
    auto roles = ControllerRoles::of(self);
    // Sharing the session's ownership: whoever holds an area's role holds the session the
    // area's host refers to.
    roles.set(std::shared_ptr<CueController>(self, areas_->cues_.get()));
    roles.set(std::shared_ptr<TrainingController>(self, areas_->training_.get()));
    roles.set(std::shared_ptr<InterfaceOutputsController>(self, areas_->interfaceOutputs_.get()));
    roles.set(std::shared_ptr<DiagnosticsController>(self, areas_->diagnostics_.get()));
    roles.set(std::shared_ptr<VideoSpeakerController>(self, areas_->videoSpeaker_.get()));
    roles.set(std::shared_ptr<ProPresenterController>(self, &propresenter()));
    roles.set(std::shared_ptr<RunningOrderController>(self, areas_->runningOrder_.get()));
    roles.set(std::shared_ptr<RemoteController>(self, areas_->remote_.get()));
    roles.set(std::shared_ptr<CostsController>(self, areas_->costs_.get()));
    roles.set(std::shared_ptr<PronunciationController>(self, areas_->pronunciation_.get()));
    roles.set(std::shared_ptr<SpeakerController>(self, areas_->speakerCards_.get()));
    roles.set(std::shared_ptr<SessionLogController>(self, areas_->sessionLog_.get()));
    roles.set(std::shared_ptr<PlaybackController>(self, areas_->playback_.get()));
    roles.set(std::shared_ptr<TestFilesController>(self, areas_->testFiles_.get()));
    roles.set(std::shared_ptr<AudienceController>(self, areas_->audience_.get()));
    roles.set(std::shared_ptr<AudioController>(self, areas_->audio_.get()));
    roles.set(std::shared_ptr<SettingsController>(self, areas_->settingsArea_.get()));
    roles.set(std::shared_ptr<AccessController>(self, areas_->settingsArea_.get()));
    roles.set(std::shared_ptr<GlossaryController>(self, areas_->settingsArea_.get()));
    roles.set(std::shared_ptr<SpeechModelController>(self, areas_->speechModel_.get()));
    roles.set(std::shared_ptr<TranslationModelController>(self, areas_->translationModel_.get()));
    return roles;
}

LiveSession::LiveSession(Private, Strand strand, LiveSessionConfig config)
    : strand_(std::move(strand)), strandReturn_(std::make_shared<StrandReturn<Strand>>(strand_)),
      config_(std::move(config)), tasks_(strand_),
      stores_{SettingsStore(config_.settingsURL, sessionSettingsDefaults(config_)), GlossaryStore(config_.glossaryURL),
              MisheardCorrector()},
      guestNetwork_(config_.guestNetwork ? config_.guestNetwork : GuestNetwork::makeSystem()),
      areas_(std::make_unique<Areas>())
{
    pipeline_.segmenter = std::make_unique<PartialSegmenter>(PartialSegmenter::live());
    extensions_.makeRecorder = config_.makeRecorder;
}

LiveSession::~LiveSession()
{
    strandReturn_->close();
    tasks_.cancelAll();
}

void LiveSession::assertOnStrand() const { assert(strand_.running_in_this_thread()); }

void LiveSession::noteAtConstruction(LogLevel level, std::string message)
{
    // As in note(): a quoted file may carry bytes that are no UTF-8.
    if (!text::isValidUTF8(message)) message = text::toValidUTF8(message);
    const double t = now();
    AppLog::append(level, message, t);
    service_.log.push_back(LogLine{t, level, std::move(message)});
    while (service_.log.size() > logLimit) service_.log.pop_front();
}

void LiveSession::construct()
{
    auto& settingsStore = stores_.settings;
    try {
        settingsStore.load();
    } catch (const WriteError& e) {
        // Read (or absent), but the defaults or a migration could not be written: no reading fault.
        noteAtConstruction(LogLevel::error, std::string("Einstellungen nicht gespeichert: ") + e.what());
    } catch (const std::exception& e) {
        // The store has put the unreadable file aside before anything can save over it.
        noteAtConstruction(LogLevel::error, std::string("Einstellungen nicht lesbar: ") + e.what());
    }
    try {
        const int added = stores_.glossary.loadMergingStandard(config_.standardGlossary);
        if (added > 0) {
            const std::string version = config_.standardGlossary ? config_.standardGlossary->version : "";
            noteAtConstruction(LogLevel::info,
                               "Standard-Glossar " + version + ": " + std::to_string(added) + " Begriffe ergänzt");
        }
    } catch (const WriteError& e) {
        // Read, but the merged or new list could not be written: no reading fault.
        noteAtConstruction(LogLevel::error, std::string("Glossar nicht gespeichert: ") + e.what());
    } catch (const std::exception& e) {
        noteAtConstruction(LogLevel::error, std::string("Glossar nicht lesbar: ") + e.what());
    }
    for (const auto& line : stores_.glossary.loadNotes()) noteAtConstruction(LogLevel::warning, "Glossar: " + line);
    areas_->makeSpeechModel(*this);
    areas_->makeTranslationModel(*this);

    auto& s = settingsStore.settings();
    for (const auto& line : settingsStore.loadNotes()) noteAtConstruction(LogLevel::warning, line);
    // Files from before the input kind existed chose the replay by setting a file alone.
    try {
        if (auto bytes = readFile(config_.settingsURL)) {
            JSON raw = JSON::parse(*bytes);
            if (raw.is_object() && !raw.contains("audioInputKind") && s.audioInputKind == "device" && s.replayFile &&
                !s.replayFile->empty()) {
                s.audioInputKind = "replay";
                try {
                    settingsStore.save();
                    noteAtConstruction(LogLevel::info, "Einstellung übernommen: Replay-Datei → Eingang „replay“");
                } catch (const std::exception& e) {
                    // Taken for this run only: the file keeps the old choice until the next save.
                    noteAtConstruction(LogLevel::error,
                                       std::string("Replay-Datei → Eingang „replay“ nicht gespeichert: ") + e.what());
                }
            }
        }
    } catch (const std::exception&) {
        // Unreadable or no JSON: nothing to migrate.
    }
    if (!s.testReturnInputKind.empty()) {
        s.audioInputKind = s.testReturnInputKind;
        s.testReturnInputKind.clear();
        try {
            settingsStore.save();
            noteAtConstruction(LogLevel::info, "Testdatei-Eingang zurückgesetzt auf „" + s.audioInputKind + "“");
        } catch (const std::exception& e) {
            noteAtConstruction(LogLevel::error, "Testdatei-Eingang „" + s.audioInputKind +
                                                    "“ nicht gespeichert: " + std::string(e.what()));
        }
    }

    constructTranslationStores();
    areas_->makeCues(*this);
    guestNetwork_->apply(s.guestNet);
    stores_.misheard = MisheardCorrector(stores_.glossary.entries());
    service_.source = SourceLanguage::fromRawValue(s.sourceLanguage).value_or(SourceLanguage::de());
    service_.recordingOn = s.recordingEnabled;

    std::error_code ignored;
    fs::create_directories(config_.hlsRoot, ignored);
    // Codes come from stored settings: only a plain code names a folder below the root.
    for (const auto& language : s.languages)
        if (auto folder = hlsLanguageDirectory(config_.hlsRoot, language.code)) removeStaleHLSFolder(*folder);

    // A store that starts empty because its file was too long looks to the technician like lost
    // data: the log says where the file lies. Those read so far, this session's own among them,
    // are said in order; the server's and the engine's stores are read later.
    const fs::path dataFolder = config_.settingsURL.parent_path();
    std::vector<std::string> before;
    {
        // Heard only within this block, so no store read on another thread adds to `before`.
        const auto hearing = std::make_shared<int>();
        listenToStoreFiles(dataFolder, hearing, [&before](const std::string& line) { before.push_back(line); });
    }
    for (auto& line : before) noteAtConstruction(LogLevel::warning, std::move(line));
    // The listener outlives the session in the list of listeners until the next line prunes it,
    // and with it the strand's io_context: it holds nothing of either beyond the weak pointer.
    std::weak_ptr<LiveSession> weak = weak_from_this();
    listenToStoreFiles(dataFolder, weak, [weak](const std::string& line) {
        auto self = weak.lock();
        if (!self) return;
        asio::post(self->strand(), [weak, line] {
            if (auto session = weak.lock()) session->note(LogLevel::warning, line);
        });
    });
    // A store that cannot write answers its route with the failure; the hint keeps it in view
    // until a write works again, whichever store fails. The recording below the data folder
    // tells its own files' failures ("Aufnahme: …"): heard here as well, each would be said
    // twice, and its next working write would take away the hint of a store that still fails.
    std::vector<fs::path> recordings{s.recordingFolderPath()};
    if (config_.recordingFolder) recordings.push_back(*config_.recordingFolder);
    listenToStoreWrites(
        dataFolder, weak,
        [weak](const std::optional<std::string>& failure) {
            auto self = weak.lock();
            if (!self) return;
            asio::post(self->strand(), [weak, failure] {
                if (auto session = weak.lock()) session->systemHint(storeWriteHint, failure);
            });
        },
        recordings);
    // A folder that takes nothing is said at once, not at the first change that is lost.
    if (auto failure = dataFolderWriteFailure(dataFolder)) {
        // The listener's hint says the same and adds no line.
        noteAtConstruction(LogLevel::error, *failure);
        service_.systemHints[storeWriteHint] = *failure;
    }
}

void LiveSession::setSettingsStore(SettingsStore store)
{
    assertOnStrand();
    const bool guestChanged = !(store.settings().guestNet == settings().guestNet);
    stores_.settings = std::move(store);
    if (guestChanged) guestNetwork_->apply(settings().guestNet);
}

std::function<void(const std::string&)> LiveSession::postingLog(LogLevel level)
{
    std::weak_ptr<LiveSession> weak = weak_from_this();
    auto strand = strand_;
    return [weak, strand, level](const std::string& text) {
        asio::post(strand, [weak, level, text] {
            if (auto self = weak.lock()) self->note(level, text);
        });
    };
}

void LiveSession::shutdown()
{
    assertOnStrand();
    importsGoOn_->store(false);
    tasks_.cancelAll();
    if (control_.onlineTunnel) control_.onlineTunnel->stop();
    // The link's poll loop and status stream wait on timers of their own: left running they
    // keep the runtime busy after everything else has ended, so the program never exits.
    if (areas_->propresenter_) areas_->propresenter_->shutdown();
    stopPipeline();
    if (translation_.coordinator) translation_.coordinator->finish();
    translation_.coordinator.reset();
    translation_.coordinatorTask.reset();
    lifecycle_.listenerTimer.reset();
    if (auto cues = areas_->cues_->coordinator()) cues->stop();
    if (areas_->soundGate_) areas_->soundGate_->stop();
    resources_.timer = false;
    metering_.task.reset();
    ++metering_.generation;
    areas_->inputMonitor_->shutdown();
    if (control_.provisional) control_.provisional->shutdown();
    if (lifecycle_.prepareDone) lifecycle_.prepareDone->cancel();
    areas_->interfaceOutputs_->closeAll();
    if (areas_->videoSpeaker_) areas_->videoSpeaker_->shutdown();
}

std::optional<LiveSession::PCMStream::Continuation> LiveSession::dropPCMSubscriber(const std::string& language,
                                                                                   std::uint64_t id)
{
    assertOnStrand();
    auto it = languages_.pcmSubscribers.find(language);
    if (it == languages_.pcmSubscribers.end()) return std::nullopt;
    auto entry = it->second.find(id);
    if (entry == it->second.end()) return std::nullopt;
    std::optional<PCMStream::Continuation> continuation(std::move(entry->second));
    it->second.erase(entry);
    if (it->second.empty()) languages_.pcmSubscribers.erase(it);
    return continuation;
}

void LiveSession::publishPCM(const std::string& language, const std::vector<std::int16_t>& samples, double sampleRate)
{
    assertOnStrand();
    auto it = languages_.pcmSubscribers.find(language);
    if (it == languages_.pcmSubscribers.end() || it->second.empty() || samples.empty()) return;
    std::string frame(4 + 2 * samples.size(), '\0');
    const double rounded = std::round(sampleRate);
    const auto rate = static_cast<std::uint32_t>(rounded > 0 && rounded < 4294967295.0 ? rounded : 0);
    for (int i = 0; i < 4; ++i) frame[static_cast<std::size_t>(i)] = static_cast<char>((rate >> (8 * i)) & 0xFF);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto v = static_cast<std::uint16_t>(samples[i]);
        frame[4 + 2 * i] = static_cast<char>(v & 0xFF);
        frame[5 + 2 * i] = static_cast<char>(v >> 8);
    }
    for (auto& [id, continuation] : it->second) continuation.yield(frame);
}

// The plain reads of the header, kept here so that its includers compile none of them.

auto LiveSession::config() const -> const LiveSessionConfig& { return config_; }

auto LiveSession::strand() const -> const Strand& { return strand_; }

auto LiveSession::settings() const -> const AppSettings& { return stores_.settings.settings(); }

auto LiveSession::guestNetwork() const -> const GuestNetworkPtr& { return guestNetwork_; }

auto LiveSession::service() const -> const ServiceState& { return service_; }

auto LiveSession::onlineTunnel() const -> const OnlineTunnelPtr& { return control_.onlineTunnel; }

auto LiveSession::settingsStore() const -> const SettingsStore& { return stores_.settings; }

auto LiveSession::trainingStore() const -> const TrainingStore& { return *translationStores_.training; }

auto LiveSession::bibles() const -> const BibleStorePtr& { return translationStores_.bibles; }

auto LiveSession::preparedVerses() const -> const std::vector<PreparedVerse>&
{
    return translationStores_.preparedVerses;
}

auto LiveSession::pipeline() const -> const PipelineState& { return pipeline_; }

auto LiveSession::commits() const -> const CommitState& { return commit_; }

auto LiveSession::translation() const -> const TranslationState& { return translation_; }

auto LiveSession::languages() const -> const LanguageState& { return languages_; }

auto LiveSession::voices() const -> const VoiceState& { return voices_; }

auto LiveSession::listening() const -> const ListeningState& { return listening_; }

auto LiveSession::metering() const -> const MeteringState& { return metering_; }

auto LiveSession::resources() const -> const ResourceState& { return resources_; }

auto LiveSession::control() const -> const ControlState& { return control_; }

auto LiveSession::speakerState() const -> const SpeakerState& { return speakers_; }

auto LiveSession::extensions() -> Extensions& { return extensions_; }

auto LiveSession::now() const -> double { return config_.clock->now(); }

} // namespace kelvane
