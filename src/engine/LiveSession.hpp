#pragma once

// The live session: runs one church service after another, from the audio input through
// recognition, sentence commit and translation to the pipeline events of every subscriber.
// Built once by the engine (create), prepared once (prepare), then started and stopped per
// service.
//
// An actor on the engine strand: every member function runs on `strand()` (the synchronous
// ones assert it), except events(), which may be called from any thread. Callbacks from other
// threads (sources, recognizers) only post work that holds the session weakly; every task the
// session owns holds it weakly too and is cancelled by shutdown(), so io_context::run() can
// return. Reentrancy: state is re-read after every co_await.
//
// The state is declared here, grouped by concern; the member functions are defined in one
// file per area (LiveSession*.cpp), so that later subsystems add their own file. Public are
// the controller operations and what the program needs to run the session; the rest is
// private, and tests reach it through their one LiveSessionProbe (tests/engine). The header
// includes only what its declarations need; the area files include the rest.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/ts/netfwd.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/ablauf/AblaufStore.hpp"
#include "core/bible/BibleReference.hpp"
#include "core/bible/BibleStore.hpp"
#include "core/control/BibleController.hpp"
#include "core/control/ControllerRoles.hpp"
#include "core/control/LiveSessionController.hpp"
#include "core/control/SpeechModelController.hpp"
#include "core/control/TranslationModelController.hpp"
#include "core/pipeline/DualRecognizerControl.hpp"
#include "core/records/AudioChunk.hpp"
#include "core/records/Cue.hpp"
#include "core/records/LaneStatus.hpp"
#include "core/records/Language.hpp"
#include "core/records/ListenStatus.hpp"
#include "core/records/LogLine.hpp"
#include "core/records/PipelineEvent.hpp"
#include "core/records/RecognitionEvent.hpp"
#include "core/records/RecognizerStatus.hpp"
#include "core/records/ResourceLevel.hpp"
#include "core/records/Scene.hpp"
#include "core/records/Sentence.hpp"
#include "core/records/SourceLanguage.hpp"
#include "core/records/SpeakerStatus.hpp"
#include "core/records/VoiceRegieStatus.hpp"
#include "core/settings/SettingsStore.hpp"
#include "core/speakers/VoicePlan.hpp"
#include "core/text/GlossaryStore.hpp"
#include "core/text/MisheardCorrector.hpp"
#include "core/text/SentenceSource.hpp"
#include "core/translation/TrainingStore.hpp"
#include "core/util/AsyncStream.hpp"
#include "core/util/StrandCheck.hpp"
#include "core/util/StrandEntry.hpp"
#include "core/util/TaskGroup.hpp"
#include "core/voice/LatencyTracker.hpp"
#include "core/voice/LevelMeter.hpp"
#include "core/voice/ListenSink.hpp"
#include "engine/LiveSessionConfig.hpp"
#include "engine/SpeakerAnalysis.hpp"
#include "engine/SprecherEngine.hpp"
#include "engine/StrandReturn.hpp"
#include "engine/SystemStats.hpp"
#include "engine/TestFiles.hpp"
#include "engine/TestRecordingBuffer.hpp"
#include "engine/TranslatorChain.hpp"
#include "engine/TranslatorTracker.hpp"

namespace kelvane {

namespace test {
class LiveSessionProbe;
}

class ElevenCreditMeter;
class LaneTap;
class LanguageAudioLane;
class PronunciationPreviewCache;
class SpeakerEmbedder;
class SessionSpeakerRecognition;
class SpeakerProfileStore;
struct SpeakerRuntime;
class VoiceCloneLedger;
struct SpeakerProfile;
struct VideoPerson;
struct VideoSprecherSettings;
struct VideoSprecherStatus;
class LiveSession;
class LiveEngine;
class PronunciationAdvisor;
class ProvisionalText;
class SessionCues;
class SessionProPresenter;
class SessionRecorder;
class SessionDiagnostics;
class SessionInterfaceOutputs;
struct InterfaceOutputSettings;
struct InterfaceOutputStatus;
struct OutputDeviceInfo;
class SessionSampleRecording;
class SessionVideoSprecher;
class CueCoordinator;
class SpeechModelInstaller;
class AppleTranslator;
struct OnDeviceTranslationStatus;
class SessionSoundGate;
class SessionTraining;
class TokenUsageStore;
class TranslationCoordinator;
class TranslationMinuteMeter;
class VoiceDirector;
struct LaneTiming;
struct LookaheadSettings;
struct LookaheadStatus;
struct SegmentedSentence;
struct TokenUsage;
using LiveSessionPtr = std::shared_ptr<LiveSession>;

class LiveSession final : public LiveSessionController,
                          public BibleController,
                          public SpeechModelController,
                          public TranslationModelController,
                          public std::enable_shared_from_this<LiveSession> {
public:
    using Strand = boost::asio::strand<boost::asio::any_io_executor>;
    using EventStream = AsyncStream<PipelineEvent>;

    // Service state and the outside view (LiveSessionLifecycle.cpp, LiveSessionEvents.cpp).
    struct ServiceState {
        bool live = false;
        bool stopping = false;
        bool paused = false;
        // A start() is waiting for the first prepare(); a second start() returns.
        bool starting = false;
        Scene scene = Scene::pause;
        Scene visitorScene = Scene::pause;
        std::string sceneSource = "manual";
        SourceLanguage source;
        bool sourceLocked = false;
        std::optional<double> sessionStart;
        // Raised at every start and stop; work of an ended service compares it and drops out.
        std::uint64_t epoch = 0;
        bool recordingOn = false;
        std::shared_ptr<SessionRecorder> recorder;
        std::deque<LogLine> log;
        std::map<std::uint64_t, EventStream::Continuation> subscribers;
        // What failed and is not mended yet, by its kind ("aufnahme", "einstellungen", …):
        // the status's system hints, so a failure does not stay in the log alone.
        std::map<std::string, std::string> systemHints;
    };

    static LiveSessionPtr create(boost::asio::any_io_executor executor, LiveSessionConfig config);
    ~LiveSession();
    LiveSession(const LiveSession&) = delete;
    LiveSession& operator=(const LiveSession&) = delete;

    // Once, before the first service (LiveSessionLifecycle.cpp).
    Task<void> prepare();
    // Cancels every task the session owns, stops the input and ends the coordinator, so the
    // executor runs dry. The session is unusable for services afterwards.
    void shutdown();

    // What the program reads and calls besides the controller operations: it runs the
    // session's strand, prints its log and events, and builds the server from its files.
    const LiveSessionConfig& config() const { return config_; }
    const Strand& strand() const { return strand_; }
    const AppSettings& settings() const { return stores_.settings.settings(); }
    // Lives as long as the session; the server's online gate asks it about every peer.
    const GuestNetworkPtr& guestNetwork() const { return guestNetwork_; }
    const ServiceState& service() const { return service_; }
    // Registered before it is returned.
    EventStream subscribe();
    void note(LogLevel level, std::string message);
    // Sets the hint of `kind` (a warning line when it is new) or, with none, clears it.
    void systemHint(const std::string& kind, std::optional<std::string> text);
    // The last `limit` lines, oldest first; a negative limit gives none.
    std::vector<LogLine> logTail(int limit) const;
    static constexpr std::size_t logLimit = 200;
    // The object that answers each controller role: the session, or the area that is the role
    // itself (training, interface outputs, diagnostics, the speaker by picture). Each holds the session.
    ControllerRoles roles();

    // The controller operations.
    // Every operation of the interface may be called from outside the strand (the web
    // server's connections); those entries re-enter themselves on the strand through
    // enter(). Called on the strand, they run directly, as the session's own calls do.

    // Any thread. Registration happens on the strand later: the first events may be missed.
    EventStream events() override;
    Task<SessionInfo> status() override;
    Task<StatusWithLog> statusWithLog() override;
    Task<std::vector<Sentence>> sentences(std::int64_t since, std::int64_t limit) override;

    Task<void> start() override;
    Task<void> pause() override;
    Task<void> resume() override;
    Task<void> stop() override;
    Task<void> setScene(Scene scene) override;
    Task<void> setSourceLanguage(SourceLanguage source) override;
    Task<void> setSourceAuto(bool on) override;
    Task<void> setLanguage(std::string code, bool active) override;
    Task<void> setRecording(bool on) override;
    Task<void> setHints(std::string text) override;

    Task<void> clientConnected(std::string language, bool audio) override;
    Task<void> clientDisconnected(std::string language, bool audio) override;
    Task<void> audioHeartbeat(std::string language, std::string client) override;
    Task<void> adminAudioHeartbeat(std::string language, std::string client) override;
    Task<void> adminAudioSignOff(std::string language, std::string client) override;
    Task<void> setOutputMetering(bool on) override;
    Task<void> setAdminInputMeter(std::string client, bool on) override;

    Task<Bytes> settingsJSON() override;
    Task<Bytes> updateSettings(Bytes json) override;
    Task<std::vector<GlossaryEntry>> glossary() override;
    Task<void> setGlossary(std::vector<GlossaryEntry> entries) override;
    Task<std::optional<Role>> checkPassword(std::string password) override;
    Task<std::optional<Role>> checkToken(std::string token) override;
    Task<std::optional<std::string>> passwordStamp(Role role) override;

    Task<Bytes> audioDevicesJSON() override;
    Task<Bytes> elevenLabsVoicesJSON() override;
    Task<Bytes> appleVoicesJSON() override;
    Task<std::optional<PCMSubscription>> pcmSubscribe(std::string language) override;
    Task<void> pcmUnsubscribe(std::string language, std::string id) override;
    Task<Bytes> ndiSourcesJSON(double timeout) override;
    Task<Path> audioTestRecord(double seconds) override;
    Task<std::optional<Path>> audioTestRecordingURL() override;
    Task<Bytes> listenJSON(Bytes json) override;

    Task<Bytes> testFilesJSON() override;
    Task<void> playTestFile(std::string id) override;
    Task<void> playTestFile(std::string id, std::optional<double> from) override;
    Task<void> stopTestFile() override;
    Task<void> seekTestFile(double seconds) override;
    Task<std::optional<TestPlayerStatus>> testPlayerStatus() override;
    Task<std::optional<TestFileMedia>> testFileMedia(std::string id) override;
    Task<Bytes> costsJSON() override;
    Task<Bytes> elevenLabsAccountJSON() override;

    // The token of the settings; the first call on a fresh installation makes one.
    Task<std::string> remoteToken() override;
    // A new random token, saved at once; the old one stops working with the next request.
    // WriteError when it could not be saved: the old token stays.
    Task<std::string> regenerateRemoteToken() override;
    // One action of the panel, then the remote status document (LiveSessionRemote.cpp).
    Task<Bytes> remote(std::string action, std::optional<std::string> argument) override;

    Task<std::optional<ProPresenterStatus>> propresenterStatus() override;
    Task<ProPresenterTestResult> propresenterTest(std::string host, int port) override;
    Task<std::vector<ProPresenterPlaylist>> propresenterPlaylists(bool reload) override;
    Task<PlaylistMapping> propresenterMapping() override;
    Task<PlaylistMapping> setPropresenterMapping(Bytes json) override;
    Task<SlideContext> propresenterRefresh() override;
    Task<std::optional<SlideContext>> propresenterContext() override;
    Task<Bytes> propresenterThumbnail(std::int64_t index) override;
    Task<std::vector<GlossarySuggestion>> propresenterSuggestions() override;

    Task<Bytes> pronunciationInfoJSON() override;
    Task<Bytes> pronunciationSuggest(Bytes json) override;
    Task<Bytes> pronunciationPreview(Bytes json) override;
    Task<std::optional<Bytes>> pronunciationPreviewAudio(std::string id) override;

    // Speaker cards, enrolment and voice clones (LiveSessionSpeakers.cpp).
    Task<Bytes> speakersJSON() override;
    Task<Bytes> saveSpeaker(Bytes json) override;
    Task<Bytes> deleteSpeaker(std::string id) override;
    Task<Bytes> setSpeakerMode(std::string mode) override;
    Task<Bytes> enrollSpeaker(std::string id, Bytes audio, std::string fileExtension) override;
    Task<Bytes> enrollSpeakerLive(std::string id, double seconds) override;
    Task<Bytes> checkCloneSample(std::string id, Bytes audio, std::string fileExtension, std::optional<double> start,
                                 std::optional<double> end) override;
    Task<Bytes> cloneSpeakerVoice(std::string id, Bytes audio, std::string fileExtension, bool consent, bool enroll,
                                  std::optional<double> start, std::optional<double> end) override;
    Task<Bytes> deleteSpeakerClone(std::string id, std::string voiceID) override;
    // Speaker photos (LiveSessionSpeakerPhoto.cpp).
    Task<Bytes> setSpeakerPhoto(std::string id, Bytes image) override;
    Task<Bytes> deleteSpeakerPhoto(std::string id) override;
    Task<std::optional<Path>> speakerPhotoFile(std::string id) override;
    // Speaker card exchange and the supplied cards (LiveSessionSpeakerCards.cpp).
    Task<Bytes> importSpeakers(Bytes json) override;
    Task<Bytes> speakerCardsJSON() override;

    Task<std::optional<Path>> recordingsFolder() override;
    Task<std::optional<Path>> logFolder() override;
    Task<std::optional<std::string>> runningRecording() override;
    Task<std::vector<LogLine>> recentLog(std::int64_t limit) override;
    Task<void> noteLine(LogLevel level, std::string message) override;
    // The playback app's state (LiveSessionPlayback.cpp).
    Task<void> playbackGeaendert(PlaybackStand stand) override;
    // The song order the AI director's prompt lists; empty while no bridge app sent one.
    const std::vector<std::string>& liedablauf() const { return playback_.liedablauf; }

    // The recognizer model by name (LiveSessionSpeechModel.cpp).
    Task<SpeechModelDownload> speechModelDownload() override;
    Task<SpeechModelDownload> installSpeechModel(std::string name) override;
    // Stops the recognizer's or the on-device translator's model download under way.
    Task<void> cancelSpeechModel();
    Task<void> cancelTranslationModel();
    // The on-device translator's model (LiveSessionOnDevice.cpp).
    Task<SpeechModelDownload> translationModelDownload() override;
    Task<SpeechModelDownload> installTranslationModel(std::string name) override;

    // Bibles (LiveSessionBibles.cpp).
    Task<Bytes> biblesJSON() override;
    Task<Bytes> importBible(std::string language, Bytes data) override;

    // The running order (LiveSessionAblauf.cpp), in ablauf.json beside the settings, and the
    // glossary suggestions from this session and the recordings.
    Task<Ablauf> ablauf() override;
    Task<AblaufGesetzt> setAblauf(Bytes json) override;
    Task<std::vector<std::string>> ablaufGezeigt(std::string id, std::optional<std::string> teil,
                                                 std::optional<double> t) override;
    Task<std::vector<std::string>> ablaufGezeigtListe() override;
    Task<std::vector<std::string>> ablaufWarnungen() override;
    Task<Bytes> glossarySuggestions(std::int64_t sessions, std::int64_t minCount) override;

    // The online tunnel, made by prepare() when the configuration allows it; none before.
    const OnlineTunnelPtr& onlineTunnel() const { return control_.onlineTunnel; }

    // Mean, median and count per stage and language over the newest sentences of this service.
    Task<LatencyReport> latencyReport();

    // Private by intent; public for make_shared.
    struct Private {};
    LiveSession(Private, Strand strand, LiveSessionConfig config);

private:
    // Answered by the areas in roles(): the roles' defaults are out of reach on the session, so
    // a caller that holds the session asks the area's role instead of getting a default.
    using CueController::denkFeed;
    using CueController::recentCues;
    using CueController::setVorausschauPause;
    using CueController::vorausschauPause;
    using DiagnosticsController::diagnosticsUploadJSON;
    using DiagnosticsController::startDiagnosticsUpload;
    using InterfaceOutputsController::interfaceOutputJSON;
    using InterfaceOutputsController::setInterfaceOutput;
    using TrainingController::setTraining;
    using TrainingController::training;
    using TrainingController::trainingTranslate;
    using VideoSprecherController::setVideoSprecher;
    using VideoSprecherController::videoSprecherJSON;
    using VideoSprecherController::videoVorschau;

    // Tests read the state and drive the steps of tasks and timers through it.
    friend class test::LiveSessionProbe;
    // The engine forwards the desktop's operations that no web route has (listening, the input
    // monitor and its meter hold, the interface output, the admin password, the network
    // settings, the speaker recognition's status); they stay private to everyone else.
    friend class LiveEngine;
    // The account and online-sending parts' seam: languages, glossary, input tap, meter hold
    // and the interface outputs fed from the platform.
    friend class KontoSitzungAdapter;
    // Every area's seam forwards its shared operations through this one template
    // (LiveSessionHost.hpp); the area's own host is a nested class of the session.
    template <class> friend class LiveSessionHost;

    using InputTap = std::function<void(const AudioChunk&)>;

    struct SourceChange {
        double at = 0; // session time
        SourceLanguage source;
    };

    // Stores, loaded at construction (LiveSession.cpp).
    struct Stores {
        SettingsStore settings;
        GlossaryStore glossary;
        MisheardCorrector misheard;
    };

    // One pipeline run and the per-chunk state (LiveSessionPipeline.cpp, LiveSessionInput.cpp).
    struct PipelineState {
        std::unique_ptr<SentenceSource> segmenter;
        // Generation of the run whose task is under way; stopping its source ends it.
        std::optional<std::uint64_t> task;
        std::uint64_t generation = 0;
        // The run's source; `started` and `stopped` keep a source stopped before its start
        // from starting at all.
        struct Run {
            AudioSourcePtr source;
            bool stopped = false;
        };
        std::shared_ptr<Run> run;
        DualRecognizerControlPtr dualControl;
        std::string audioInputDescription;
        bool startSourceOverridden = false;
        double replayFrom = 0;
        bool sessionClockRunning = false;
        double timeBase = 0;
        double lastChunkAudioEnd = 0;
        double lastChunkWall = 0;
        std::int64_t chunksThisRun = 0;
        // Chunks the recognizer fell too far behind to read (the pipe keeps the newest).
        std::int64_t droppedChunks = 0;
        double inputLevel = 0;
        // The input level events, at most 30 a second.
        PeakAccumulator inputPeaks{1.0 / 30};
        double lastLoud = 0;
        bool silenceWarned = false;
        InputTap inputTap;
        std::vector<SourceChange> sourceChanges;
        // What the last prepared run recognises with, or why it recognises nothing; kept
        // after the service ends, since the next start meets the same models.
        std::optional<RecognizerStatus> recognizer;
    };

    // Sentences and their commit (LiveSessionCommit.cpp).
    struct CommitState {
        std::deque<Sentence> sentences;
        std::int64_t nextSeq = 1;
        std::string previousSentenceText;
        struct QuoteCandidate {
            std::int64_t seq = 0;
            std::string text;
            double end = 0;
        };
        std::optional<QuoteCandidate> previousQuoteCandidate;
        std::map<std::int64_t, std::set<std::string>> quoteBlocked;
        int misheardSentences = 0;
        int misheardReplacements = 0;
        // Committed sentences waiting for their hand-over (cues, recorder, translation), in
        // seq order; one drain at a time.
        struct HandOver {
            Sentence sentence;
            std::map<std::string, std::string> verseTranslations;
            std::uint64_t epoch = 0;
        };
        std::deque<HandOver> handOver;
        bool handingOver = false;
        int gateDropped = 0;
        int gatePassed = 0;
    };

    // Translation (LiveSessionTranslation.cpp).
    struct TranslationState {
        std::shared_ptr<TranslationCoordinator> coordinator;
        // Service epoch of the event loop; it ends when the coordinator finishes its stream.
        std::optional<std::uint64_t> coordinatorTask;
        TranslatorTrackerPtr tracker = std::make_shared<TranslatorTracker>();
        std::string defaultTranslatorName;
        std::string provisionalOpen;
        // Per language of the service: whether its latest text was a translation (false: the
        // test translator's marked source text), and how many texts the test translator gave.
        std::map<std::string, bool> translated;
        std::int64_t testTranslations = 0;
        // The languages the technician was warned are not translated; a translation into one
        // takes it off, so that falling back again is told again.
        std::set<std::string> testWarned;
        // The chain's translators before the test translator, as the warning names them.
        std::string realTranslators;
        // Per language of the service: the translator that gave its latest text.
        std::map<std::string, std::string> servedBy;
        // Languages whose readers were told, through the operator's log, that the on-device
        // translation was held back; a translation shown in the language clears it.
        std::set<std::string> heldBackWarned;
        // Per language whose latest text was the marked source text: why, as the status row's
        // untranslatedCause names it.
        std::map<std::string, std::string> untranslatedCause;
        // The translator the sentence source cuts for: the chain's first until another one
        // delivers (wantsClauses).
        std::string clausesFor;
        // Only the marked source text reached the readers so far: no clauses are cut.
        bool markedOnly = false;
    };

    // One running voice lane (LiveSessionLanes.cpp).
    struct LaneState {
        std::shared_ptr<LanguageAudioLane> lane;
        // 16 kHz: lane meters and listening on the computer.
        std::shared_ptr<LaneTap> tap;
        // 48 kHz: the audio-interface outputs, enabled by them.
        std::shared_ptr<LaneTap> ifTap;
        double startedAt = 0;
        // The stream writer's start, which turns stream positions into wall-clock times.
        std::optional<double> streamStart;
        bool playlistReady = false;
        // Set to stop the lane's playlist watch.
        std::shared_ptr<bool> watchCancelled;
        double backlog = 0;
        std::int64_t pending = 0;
    };

    // Target languages, readers and listeners (LiveSessionLanguages.cpp, admin listening in
    // LiveSessionListening.cpp).
    struct LanguageState {
        // Who reads and hears one language, and since when its text has had nobody. An empty
        // field was never set (or has been cleared), which the rules tell apart from zero.
        struct Audience {
            // Visitors' text pages.
            std::optional<int> readers;
            // Visitors' players with a recent heartbeat; counted from the first heartbeat on.
            std::optional<int> listeners;
            // Visitors' players: client id → last heartbeat.
            std::map<std::string, double> heartbeats;
            std::optional<double> lastHeartbeatAt;
            // Admin pages listening in: client id → last heartbeat.
            std::map<std::string, double> adminHeartbeats;
            std::optional<double> lastAdminHeartbeatAt;
            std::optional<double> textIdleSince;
        };
        std::map<std::string, Audience> audience;
        std::set<std::string> textRunning;
        std::set<std::string> textForListeningOnly;
        std::set<std::string> textStopNow;
        std::set<std::string> adminHeldLastTick;
        std::set<std::string> startingLanes;
        std::set<std::string> laneCapable;
        // "code|client" → time of the page's sign-off; blocks its heartbeats for a moment.
        std::map<std::string, double> adminSignedOffAt;
        std::map<std::string, LaneState> lanes;
        // Lanes whose stream writer failed to open: no new try before `retryAt`, one log
        // line per streak of failures.
        struct StartFailure {
            double retryAt = 0;
        };
        std::map<std::string, StartFailure> laneStartFailures;
        std::map<std::string, std::map<std::uint64_t, AsyncStream<std::string>::Continuation>> pcmSubscribers;
        std::int64_t runtimeTicks = 0;
    };

    // Listening on the computer (LiveSessionListening.cpp).
    struct ListeningState {
        // Made at the first successful switch-on and kept.
        ListenSinkPtr sink;
        bool on = false;
        double volume = 0.5;
        // "input" or a language code.
        std::string source = "input";
        std::optional<std::string> error;
        // Listening started the input monitor and has to stop it again.
        bool startedMonitor = false;
    };

    // Lane meters (LiveSessionListening.cpp).
    struct MeteringState {
        int clients = 0;
        // Generation of the running meter task; raising it ends the task.
        std::optional<std::uint64_t> task;
        std::uint64_t generation = 0;
        std::int64_t ticks = 0;
        bool lastLevelsEmpty = true;
    };

    // Input monitor outside a service and the test recording (LiveSessionMonitor.cpp).
    struct MonitorState {
        AudioSourcePtr source;
        // Generation of the monitor's reading task; stopping the monitor raises it.
        std::uint64_t generation = 0;
        std::set<std::string> holders;
        bool holdStartedMonitor = false;
        std::optional<TestRecordingBuffer> testRecording;
        std::optional<std::filesystem::path> testRecordingURL;
    };

    // The resource traffic light (LiveSessionResources.cpp).
    struct ResourceState {
        ResourceLevel level = ResourceLevel::green;
        // Start of the current run of green readings while the light is not green.
        std::optional<double> greenSince;
        SystemStats stats;
        std::optional<double> cpu;
        std::optional<double> memoryMB;
        std::optional<double> freeMemoryMB;
        bool timer = false;
    };

    // Voices (LiveSessionLifecycle.cpp).
    struct VoiceState {
        SpeechSynthesizerPtr synthesizer;
        // The same object as `synthesizer` when the director speaks (LiveSessionDirector.cpp).
        std::shared_ptr<VoiceDirector> director;
        std::map<std::string, std::string> voiceDescriptions;
        struct Warning {
            std::string text;
            double at = 0;
        };
        std::optional<Warning> voiceWarning;
        double lastVoiceWarningLog = -1e300;
        // Characters the cloud voices spoke in this service, priced against the cost limit.
        std::int64_t sessionCharacters = 0;
        // Recorded whenever a sentence's stage times change; emptied at every start.
        LatencyTracker latency{20};
    };

    // Subsystems built later; each held behind its interface.
    struct Extensions {
        // Makes the recorder of a service; from the configuration.
        RecorderFactory makeRecorder;
    };

    // Speaker cards, voice clones, cloud credits and voice previews (LiveSessionSpeakers.cpp,
    // LiveSessionPreview.cpp). The stores are made on first use; they guard themselves, so the
    // blocking work off the strand may read them.
    struct SpeakerState {
        std::shared_ptr<SpeakerProfileStore> store;
        std::shared_ptr<VoiceCloneLedger> ledger;
        std::shared_ptr<ElevenCreditMeter> credits;
        std::shared_ptr<TokenUsageStore> voiceUsage;
        std::shared_ptr<SpeakerEmbedder> embedder;
        // One clone and one enrolment at a time.
        bool cloning = false;
        bool enrolling = false;
        // Cloud voice id -> display name, also held by the voice director.
        std::map<std::string, std::string> elevenNames;
        // "auto", "male", "female", "guest" or a card id.
        std::string mode = "auto";
        std::shared_ptr<PronunciationPreviewCache> previews;
        // Renders previews while the session has no voice director of its own.
        std::shared_ptr<VoiceDirector> previewDirector;
    };

    // The translation's stores and meters (LiveSessionStores.cpp). The meters are shared with
    // the translators' usage reports, which may outlive the session; their file writes run on
    // one background thread, in call order, never on the strand.
    struct TranslationStores {
        std::optional<TrainingStore> training;
        BibleStorePtr bibles;
        std::shared_ptr<TokenUsageStore> tokens;
        std::shared_ptr<TranslationMinuteMeter> minutes;
        // Verses made ready for quotation detection (from the hints of the day), until the
        // slide context holds them.
        std::vector<PreparedVerse> preparedVerses;
    };

    // The control side: status, scene and source, settings, access and the recording switch
    // (LiveSessionStatus/Scene/Settings/Access.cpp).
    struct ControlState {
        // The switch last handed to the running recorder.
        bool recorderSwitch = false;
        // The title of the current service start, formatted once per start.
        std::optional<std::pair<double, std::string>> title;
        // Made on first use, kept for the session's life.
        std::shared_ptr<ProvisionalText> provisional;
        // Settings updates waiting for their application, in order; one drain at a time.
        struct Application {
            AppSettings old;
            SourceLanguage source;
            bool inputTaken = false;
        };
        std::deque<Application> applications;
        bool applying = false;
        // Follows AppSettings::onlineAccess from prepare() on (LiveSessionLifecycle.cpp).
        OnlineTunnelPtr onlineTunnel;
    };

    // prepare() and the timers (LiveSessionLifecycle.cpp).
    struct LifecycleState {
        enum class Prepare { notYet, running, done };
        Prepare prepare = Prepare::notYet;
        // Callers that arrive while the first prepare() runs wait for this timer's cancel.
        std::unique_ptr<boost::asio::steady_timer> prepareDone;
        // Set once the listener timer runs (for the session's life).
        std::optional<std::uint64_t> listenerTimer;
        bool missingLogged = false;
    };

    // Test files (LiveSessionTestFiles.cpp).
    struct TestFileState {
        // A test file restarts the service: its stop keeps the test input.
        bool restarting = false;
    };

    // Service accounts (LiveSessionAccounts.cpp).
    struct AccountAnswer {
        JSON account;
        double at = 0;
    };
    struct AccountState {
        std::optional<AccountAnswer> cache;
        bool fetching = false;
        std::optional<double> fakeStart;
    };

    // The running order (LiveSessionAblauf.cpp): its store, opened on first use. The entries
    // shown on screen are the cue planner's.
    struct AblaufState {
        std::optional<AblaufStore> store;
    };

    // The playback app's song order (LiveSessionPlayback.cpp): the prompt lines of the last
    // state the coupling hub handed over.
    struct PlaybackState {
        std::vector<std::string> liedablauf;
    };

    const SettingsStore& settingsStore() const { return stores_.settings; }
    // Replaces the store; a changed guest block goes to the guest-network filter.
    void setSettingsStore(SettingsStore store);
    const GlossaryStore& glossaryStore() const { return stores_.glossary; }

    // Translation stores and meters (LiveSessionStores.cpp)
    const TrainingStore& trainingStore() const { return *translationStores_.training; }
    const BibleStorePtr& bibles() const { return translationStores_.bibles; }
    // "tokens.json" and "claude-minutes.json" in the data folder, made on first use.
    const std::shared_ptr<TokenUsageStore>& tokenStore();
    const std::shared_ptr<TranslationMinuteMeter>& minuteMeter();
    // Waits for the meters' file writes posted so far.
    Task<void> finishFileWrites();
    const std::vector<PreparedVerse>& preparedVerses() const { return translationStores_.preparedVerses; }
    // Prices the LLM's token report at `model` and books it into the token store.
    std::function<void(const TokenUsage&)> usageHandler(std::string model);
    // Books the look-ahead's and director's tokens with their cost, as usageHandler does.
    std::function<void(const TokenUsage&, double)> cueUsageHandler();
    // Makes ready the verses of `references` for quotation detection; logs how many.
    void prepareVerses(const std::vector<BibleReference>& references, const std::string& origin);
    // Tells the minute meter about the service (in order, off the strand).
    enum class MeterStep { started, paused, resumed, ended };
    void meterService(MeterStep step);

    // Read-only views, for the status and for tests.
    const PipelineState& pipeline() const { return pipeline_; }
    const CommitState& commits() const { return commit_; }
    const TranslationState& translation() const { return translation_; }
    const LanguageState& languages() const { return languages_; }
    const VoiceState& voices() const { return voices_; }
    const ListeningState& listening() const { return listening_; }
    const MeteringState& metering() const { return metering_; }
    const MonitorState& monitor() const { return monitor_; }
    const ResourceState& resources() const { return resources_; }
    const ControlState& control() const { return control_; }
    const SpeakerState& speakerState() const { return speakers_; }
    Extensions& extensions() { return extensions_; }
    bool translating() const;

    // Events and log (LiveSessionEvents.cpp)
    void emit(PipelineEvent event);
    static constexpr std::size_t subscriberBuffer = 1000;

    // Input and recognizer (LiveSessionInput.cpp)
    AudioSourcePtr makeAudioSource();
    std::string inputKind() const;
    std::string describeInput() const;
    SpeechRecognizerPtr makeRecognizer();

    // Pipeline (LiveSessionPipeline.cpp)
    void startPipeline();
    void stopPipeline();
    Task<void> restartPipeline(double from);
    Task<void> handleInputChunk(std::vector<std::int16_t> samples, std::uint64_t generation, double sampleRate,
                                double at);
    void setInputTap(InputTap tap);
    static constexpr std::size_t pipeCapacity = 300;

    // The sound gate (SessionSoundGate; its seam in LiveSessionSound.cpp), made on first use.
    class SoundGateHost;
    SessionSoundGate& soundGate();
    // What the other areas ask of the gate, each forwarded to it.
    void feedSoundGate(const AudioChunk& chunk);
    void soundGateNewRun(bool clearTimeline);
    void soundGateNewService();
    void soundGateSwitched();
    void stopSoundClassifier();
    std::optional<SpeakerAnalysis::GateDecision> soundGateAdmits(double start, double end, std::string_view text,
                                                                 const SourceLanguage& source);
    void soundGateCheckText(const Sentence& sentence);
    bool soundGateShowsPartial(double at);
    void soundGateClearSinging();
    std::string soundClass();
    std::string soundGateMissing();

    // Recognition (LiveSessionRecognition.cpp)
    Task<void> handleRecognition(RecognitionEvent event, std::uint64_t generation);
    // The open text as the live line shows it: what the sentence source still holds of the
    // latest partial, misheard words corrected and hesitations dropped as the settings say.
    std::string openLine(std::string_view partial);

    // Commit (LiveSessionCommit.cpp)
    Task<void> commit(std::vector<SegmentedSentence> segments);
    std::string correctMisheard(const std::string& text, const SourceLanguage& source, bool count);
    // Marks a sentence that reads a prepared verse (and the first half of a quotation spoken
    // over two sentences) and returns the verse texts of the active languages.
    std::map<std::string, std::string> detectQuotation(Sentence& sentence, double start, double end);
    static constexpr std::size_t sentenceLimit = 5000;

    // Languages (LiveSessionLanguages.cpp)
    std::vector<std::string> activeTextLanguages() const;
    bool isLanguageWanted(const std::string& code) const;
    // The counts of the language's audience; 0 before the first client.
    int readerCount(const std::string& code) const;
    int listenerCount(const std::string& code) const;
    std::pair<std::vector<std::string>, std::vector<std::string>> reconcileTextLanguages();
    Task<void> updateActiveLanguages();
    std::optional<double> textStopIn(const std::string& code) const;
    std::optional<double> voiceIdleSince(const std::string& code) const;
    Task<void> listenerTick();
    bool noteSourceChange(const SourceLanguage& language, double at);
    Task<void> flushOpenSentence();
    static constexpr std::size_t sourceChangeLimit = 32;
    static constexpr std::size_t clientIDLimit = 128;
    static constexpr std::size_t clientsPerLanguageLimit = 2000;

    // Translation (LiveSessionTranslation.cpp)
    TranslatorChain makeTranslators();
    void startCoordinator();
    Task<void> handleCoordinatorEvent(PipelineEvent event, std::uint64_t epoch);
    // Whether the test translator delivered this text; counts it and warns the technician.
    bool noteTestTranslation(std::int64_t seq, const std::string& language);
    Task<void> applySpeedSettings(AppSettings previous);

    // Lifecycle (LiveSessionLifecycle.cpp)
    // The set-up steps of prepare(), which owns the state and the waiters.
    Task<void> prepareSteps();
    Task<void> refreshVoiceDescriptions();
    // Voice director (LiveSessionDirector.cpp)
    // Made once, at the first prepare(), when the configuration asks for it.
    std::shared_ptr<VoiceDirector> makeVoiceDirector();
    // Model, voice settings, base tempo and the plan of the settings into the director.
    void configureVoiceDirector();
    // Feeds the sentence's current stage times to the latency statistics.
    void recordLatency(const Sentence& sentence) { voices_.latency.record(sentence); }
    Task<void> refreshTranslatorName();
    void noteVoiceFallback(std::string text);
    // Counts characters the cloud voices spoke; once their cost reaches the operator's limit,
    // says so and lets only free voices speak for the rest of the service.
    void checkVoiceCostLimit(std::int64_t characters);
    // US dollars of this service's cloud characters, unrounded.
    double voiceSessionUSD();
    // No limit (0 or less), or this service's cost still below it.
    bool paidVoicesAllowed();
    // The director's state for the status: speaker, sound gate, costs, voices per language.
    VoiceRegieStatus voiceRegieStatus();

    // Raw lane audio for the web server (LiveSession.cpp)
    using PCMStream = AsyncStream<std::string>;
    void publishPCM(const std::string& language, const std::vector<std::int16_t>& samples, double sampleRate);
    // Takes the subscriber out of the table (and its language when it was the last one).
    std::optional<PCMStream::Continuation> dropPCMSubscriber(const std::string& language, std::uint64_t id);

    // The rest of the controller interface (LiveSessionAdapter.cpp)
    static constexpr int statusLogLines = 50;

    // Status (LiveSessionStatus.cpp)
    SessionInfo statusSnapshot();
    LanguageStatus languageStatus(const Language& language) const;
    // The on-device translator of the makers, in the editions that offer it (LiveSessionOnDevice.cpp).
    std::shared_ptr<AppleTranslator> onDeviceTranslator() const;
    // Its status and each offered language's pair status.
    void addOnDeviceStatus(SessionInfo& info);
    // What the status reads of the resource monitor.
    ResourceLevel resourceLevel() const { return resources_.level; }
    std::optional<double> cpuPercent() const { return resources_.cpu; }
    std::optional<double> memoryMB() const { return resources_.memoryMB; }
    std::optional<double> freeMemoryMB() const { return resources_.freeMemoryMB; }

    // Scene and source language (LiveSessionScene.cpp)
    Task<void> applyScene(Scene scene, std::string reason);
    Task<void> sourceDetected(SourceLanguage source);

    // Settings, hints and glossary (LiveSessionSettings.cpp)
    AppSettings currentSettings() const { return settings(); }
    Task<void> applySettings(AppSettings old, SourceLanguage source, bool inputTaken);
    // Copy the store, change the copy, save it, put it back. A failed save keeps the change
    // in memory and logs one warning.
    void saveSettings(const std::function<void(AppSettings&)>& change);
    // As saveSettings(), but a failed save throws and changes nothing.
    void storeSettings(const std::function<void(AppSettings&)>& change);
    // Saves `copy` and takes it as the settings; a failed save logs, throws and keeps the old.
    void takeSavedSettings(SettingsStore copy);

    // Interim translations (LiveSessionProvisional.cpp)
    bool provisionalOn() const;
    // None when no translator for interim texts can be made.
    std::shared_ptr<ProvisionalText> ensureProvisional();
    Task<void> refreshProvisional();
    Task<void> deliverProvisional(std::int64_t seq, std::string language, std::string text);
    // Empties the open text and clears every language's interim line.
    Task<void> clearProvisional();

    // Access and recording (LiveSessionAccess.cpp)
    void resetAdminPassword();
    void startRecordingIfWanted();

    // ProPresenter link (SessionProPresenter, made on first use; LiveSessionProPresenter.cpp)
    class ProPresenterHost;
    SessionProPresenter& propresenter();
    Task<void> applyPropresenterSettings();
    void stopPropresenter();
    Task<void> propresenterManualChange();
    const std::optional<SlideContext>& slideContext();
    const std::optional<ProPresenterStatus>& linkStatus();
    // The running order's verses join the slide context; how many were new.
    std::size_t joinSlideVerses(std::vector<PreparedVerse> verses, double at);
    // The hints of the moment to the translation coordinator.
    void handOverHints();
    // The hints for the translation prompt: the day's hints, the slides, the current slide.
    std::string updateTranslationContext();

    // Pronunciation help and running costs (LiveSessionVoices.cpp)
    // The configuration's advisor, else one for the settings' model that books its usage.
    PronunciationAdvisor makePronunciationAdvisor();
    // A request's "language" when the settings or the default table know it, else "en".
    std::string requestLanguage(const JSON& request) const;

    // Speaker cards and voice clones (LiveSessionSpeakers.cpp)
    // "speakers.json", "eleven-clones.json" and "elevenlabs-credits.json" beside the settings.
    const std::shared_ptr<SpeakerProfileStore>& speakerStore();
    const std::shared_ptr<VoiceCloneLedger>& cloneLedger();
    // "elevenlabs-usage.json": the cloud voices' characters, priced.
    const std::shared_ptr<TokenUsageStore>& voiceStore();
    const std::shared_ptr<SpeakerEmbedder>& speakerEmbedder();
    const std::shared_ptr<PronunciationPreviewCache>& pronunciationPreviews();
    // The clone keys of one card: "cloneConsentAt", "cloneByApp", "appClones".
    JSON cloneJSON(const SpeakerProfile& card);
    // One card of the speakers document: no embedding, the photo as its address.
    JSON speakerRow(const SpeakerProfile& card);
    std::string speakersDocument();
    // One card of the export: its keys without the file name, its photo as "photoBase64".
    std::optional<JSON> cardExportRow(const SpeakerProfile& card);
    // The supplied cards not yet offered, once each; at prepare() when the config says so.
    Task<void> installBundledSpeakers();
    // The token of a session that has none: saved when it can be, else for this run only.
    std::string firstRemoteToken();
    // The small upright JPEG of any picture a card is given; none for an unreadable one.
    static std::optional<std::string> preparedSpeakerPhoto(const std::string& image);
    // Embeds 16 kHz samples (at least 15 s) for the card and stores the embedding.
    Task<void> enrollSamples(SpeakerProfile card, std::vector<float> samples, std::string source);
    // The card the voice follows: the recognised one in "auto", the chosen one otherwise.
    std::optional<SpeakerProfile> currentSpeakerProfile();
    // Whom the voice follows, in one line for people; the log sets the name in quotes.
    std::string speakerStateText(bool quotedName = false);
    // Languages of running lanes whose chosen voice is a paid cloud voice.
    std::set<std::string> paidVoiceLanguages();
    // Live speaker recognition by voice (SessionSpeakerRecognition; its seam in
    // LiveSessionSpeakerRecognition.cpp), made on first use, and what the other areas ask of it.
    class SpeakerRecognitionHost;
    SessionSpeakerRecognition& speakerRecognition();
    SpeakerRuntime& speakerRuntime();
    // A new service: decisions, pauses, window and scores; the mode, the model and the
    // timeline stay.
    void resetSpeakerState();
    void loadSpeakerModel();
    // Every input chunk, in session time.
    void feedSpeakerAudio(const AudioChunk& chunk);
    // The voice context (LiveSessionVoiceContext.cpp).
    // The voice recognition decides who speaks, unless the picture recognition is set to.
    bool videoSprecherInCharge() const;
    kelvane::VoiceState currentVoiceState();
    // The voice director's speaker, clone, gender, plan and cost permission; on a change of
    // speaker it goes into the voice timeline at `at` (the audio reached so far without).
    void updateVoiceContext(const std::string& reason, std::optional<double> at = std::nullopt);
    // The speaker who was speaking when the sentence began, onto the sentence, so a later
    // change does not reach it.
    void stampSpeaker(std::int64_t seq, std::optional<double> at);
    // A new session clock from 0: the old times mean nothing on it.
    void clearVoiceTimeline();
    // None without cards.
    std::optional<SpeakerStatus> speakerStatus();
    // A card deleted: no decision, run or score names it any more.
    void forgetSpeakerCard(const std::string& id);

    // Voice previews (LiveSessionPreview.cpp)
    std::shared_ptr<VoiceDirector> directorForPreview();

    // Test files (LiveSessionTestFiles.cpp)
    std::vector<TestFiles::Folder> testFolders() const;
    // The file the replay input reads (or would read), if any.
    std::optional<std::filesystem::path> currentReplayURL() const;
    // None unless a replay runs in a live service.
    std::optional<TestPlayerStatus> makeTestPlayerStatus() const;
    // Gives back the input that was set before the first test file; also at every stop
    // that is no test restart.
    void endTestFile();

    // Voice lanes (LiveSessionLanes.cpp)
    Task<void> startLane(std::string code);
    Task<void> stopLane(std::string code);
    void markPlaylistReady(const std::string& code);
    void laneWentIdle(const std::string& code);
    Task<void> recordLaneTiming(LaneTiming timing);
    std::vector<LaneStatus> laneStatuses() const;
    static constexpr double laneRetrySeconds = 30;

    // Audio-interface outputs (SessionInterfaceOutputs, the session's InterfaceOutputsController;
    // its host and these forwarders in LiveSessionInterface.cpp). The area is made with the
    // session; its controller on its own first use.
    class InterfaceOutputsHost;
    void makeInterfaceOutputs();
    SessionInterfaceOutputs& interfaceOutputs();
    std::vector<OutputDeviceInfo> interfaceDevices();
    // Whether a running audio-interface line plays the language's voice.
    bool interfaceCarries(const std::string& code) const;
    // When a line last held or let go of the language; none when none ever did.
    std::optional<double> interfaceLastHeld(const std::string& code) const;
    void feedInterfaceOriginal(const AudioChunk& chunk);
    void closeInterfaceOutputs();
    void resetInterfaceMeasurements();
    Task<void> refreshOutputs();
    // Enables the interface taps of the lanes the lines play and hands them to the controller.
    void updateInterfaceTaps();
    Task<void> setOnlineAusgang(bool on);
    std::vector<std::string> onlineAusgangSprachen();
    void onlineTon(const std::string& code, std::span<const float> samples, double rate);
    Task<std::optional<InterfaceOutputStatus>> saveInterfaceOutput(InterfaceOutputSettings next);
    Task<void> noteInterfaceChange(InterfaceOutputSettings old);
    std::optional<InterfaceOutputStatus> interfaceOutputStatus();
    void publishInterfaceLevel();
    void recordInterfaceStart(const LaneTiming& timing, std::optional<double> synthesized);

    // Listening on the computer, admin listening, lane meters (LiveSessionListening.cpp)
    Task<ListenStatus> setListening(std::optional<bool> on, std::optional<double> volume,
                                    std::optional<std::string> source);
    ListenStatus applyListening(std::optional<bool> on, std::optional<double> volume,
                                std::optional<std::string> source);
    // None when the configuration has no listening output.
    std::optional<ListenStatus> listenStatus() const;
    std::string listenSourceDescription() const;
    void noteListenEnded(const std::string& source);
    Task<void> releaseLaneIfUnheard(std::string code);
    int adminListenerCount(const std::string& language) const;
    bool laneHasAudience(const std::string& code) const;
    Task<void> recountListeners();
    bool meteringWanted() const;
    void updateMeterTask();
    Task<void> meterTick();

    // Input monitor, meter holds and test recording (LiveSessionMonitor.cpp)
    void startInputMonitor();
    void stopInputMonitor();
    void setInputMeterHold(const std::string& holder, bool on, bool mayAskPermission);
    const std::set<std::string>& inputMeterHolders() const { return monitor_.holders; }
    bool inputMonitorRunning() const { return monitor_.source != nullptr; }
    void startMonitorForHold();
    void handleMonitorChunk(AudioChunk chunk, std::uint64_t generation);
    // What every input chunk goes through first, in the service's pump and in the monitor
    // alike: the input gain, the input tap and listening to the input.
    void hearInputChunk(AudioChunk& chunk);
    // The pump's hand-over to a test recording; whether it still wants more.
    bool feedTestRecording(const std::vector<std::int16_t>& samples, double sampleRate);
    // Input level events, at most 30 a second, each with the highest peak since the last.
    void noteInputLevel(double level);
    static constexpr double testRecordingLimit = 60;
    // The test recording without the limit asked of a caller: a live enrolment takes up to 120 s.
    Task<Path> recordTestClip(double seconds);

    // Enrolment sample recording (SessionSampleRecording; its host in
    // LiveSessionSampleRecording.cpp). The input is held open through the meter hold outside a
    // service and heard through the pump during one.
    class SampleRecordingHost;
    Task<AppSampleRecording> sampleRecording();
    Task<AppSampleRecording> startSampleRecording();
    Task<AppSampleRecording> stopSampleRecording();
    // Made on first use.
    SessionSampleRecording& sampleRecorder();
    void feedSampleRecording(const AudioChunk& chunk);
    // Why no input can be recorded; none when one is chosen.
    std::optional<std::string> missingInput() const;

    // Resource monitor (LiveSessionResources.cpp)
    Task<void> resourceTick();

    // Service accounts and costs (LiveSessionAccounts.cpp)
    // The cloud-voice account answer, cached: a failure counts for at least 60 s (with
    // standard ages exactly 60 s), any other answer for maxAge (standard: 300 s); while a
    // fetch runs the cached answer is given. Never fails.
    Task<AccountAnswer> elevenAccount(double maxAge, bool standardAges);
    // A test account with "fakeCreditsPerChar" or "fakeCreditsPerMinute": "used" grows with
    // the characters sent and the minutes since it was first seen.
    JSON applyFakeCredits(JSON account);
    // The cloud-voice key, looked up off the strand since the keychain may block; the lookup
    // and the base address are the session's (tests point them at a fake). None when there is
    // no lookup or it fails.
    Task<std::optional<std::string>> elevenLabsKey();
    // The calibrated credit meter of the cloud voice, made on first use.
    const std::shared_ptr<ElevenCreditMeter>& creditMeter();

    // Diagnostics upload (SessionDiagnostics, the session's DiagnosticsController; its host in
    // LiveSessionDiagnostics.cpp). Made with the session, kept for its life.
    class DiagnosticsHost;
    void makeDiagnostics();
    SessionDiagnostics& diagnostics();

    // The training area, the session's TrainingController; made with the session, kept for
    // its life (LiveSessionTraining.cpp).
    class TrainingHost;
    void makeTrainingArea();

    // Speaker recognition from the picture (SessionVideoSprecher.hpp, the session's
    // VideoSprecherController; its host and these forwarders in LiveSessionVideoSprecher.cpp);
    // made with the session.
    class VideoSprecherHost;
    void makeVideoSprecher();
    SessionVideoSprecher& videoSprecher();
    VideoSprecherStatus videoSprecherStatus();
    const std::optional<VideoPerson>& videoPerson();
    void startVideoSprecher();
    void stopVideoSprecher();
    void shutdownVideoSprecher();
    void videoSprecherSettingsChanged(const VideoSprecherSettings& old);
    // Every committed sentence: the phrase rules and the LLM text judge arm the picture judge.
    void checkSpeakerText(const Sentence& sentence);
    void noteSpeakerCue(const Cue& cue);
    void noteShownAblaufEintrag(const std::optional<Ablauf::Eintrag>& entry);

    // Running order (LiveSessionAblauf.cpp)
    AblaufStore& ablaufStore();

    // Cues and look-ahead (SessionCues, the session's CueController, made at construction;
    // its host in LiveSessionCues.cpp): the coordinator made once, its settings and clients
    // after a settings change, and the inputs it listens to.
    class CuesHost;
    void makeCues();
    SessionCues& cues();
    LookaheadStatus lookaheadStatus();
    void setupCues();
    void applyLookaheadSettings(const LookaheadSettings& previous);
    void cueSentence(const Sentence& sentence);
    void cuePartial(const std::string& text);
    void cueVoice(const std::string& name);
    void cueSound(const SoundGateWindow& window);
    void cueAllowed(bool allowed);
    // Cues may come now: live, not paused, a spoken scene, and no singing or music at the gate.
    bool speechGateOpen();
    // None before the first prepare().
    const std::shared_ptr<CueCoordinator>& cueCoordinator() const;

    // Clears an "under way" flag however the drain that set it ends.
    struct ClearOnExit {
        bool& flag;
        ~ClearOnExit() { flag = false; }
    };
    void assertOnStrand() const;
    bool onStrand(const boost::asio::any_io_executor& caller) const { return runsOnStrand(caller, strand_); }
    // Runs `op` on the strand for a caller elsewhere. The caller's cancellation does not
    // reach it: a connection that goes away never cuts a session operation off halfway.
    template <class T> Task<T> enter(Task<T>&& op) { return enterStrand(strand_, std::move(op)); }
    template <class T, class... Params, class... Args>
    Task<T> enter(Task<T> (LiveSession::*op)(Params...), Args&&... args)
    {
        return enter((this->*op)(std::forward<Args>(args)...));
    }
    double now() const { return config_.clock->now(); }
    void construct();
    // Notes a recognizer model download an earlier run left unfinished (LiveSessionSpeechModel.cpp).
    void findUnfinishedSpeechModel();
    static SpeechModelDownload unfinishedDownload(const std::string& name);
    // Construction steps of the translation stores: standard glossary, Bible store, training.
    void constructTranslationStores();
    // A log line written before anybody can subscribe: kept and filed, not emitted.
    void noteAtConstruction(LogLevel level, std::string message);
    // A log function for components on other threads: posts note() holding the session weakly.
    std::function<void(const std::string&)> postingLog(LogLevel level);

    static Task<void> runPipeline(std::weak_ptr<LiveSession> weak, SpeechRecognizerPtr recognizer,
                                  SourceLanguage language, std::shared_ptr<PipelineState::Run> run,
                                  std::vector<std::string> contextual, double base, std::uint64_t generation);
    static Task<void> runPump(std::weak_ptr<LiveSession> weak, AsyncStream<AudioChunk> input,
                              AsyncStream<AudioChunk>::Continuation pipe, double base, std::uint64_t generation);
    static Task<void> runRecognition(std::weak_ptr<LiveSession> weak, AsyncStream<RecognitionEvent> events, double base,
                                     std::uint64_t generation);
    static Task<void> runCoordinatorEvents(std::weak_ptr<LiveSession> weak,
                                           std::shared_ptr<TranslationCoordinator> coordinator, std::uint64_t epoch);
    static Task<void> runListenerTimer(std::weak_ptr<LiveSession> weak);
    Task<void> handOverSentences();
    void applyDualChanges(std::vector<DualRecognizerControl::Change> changes, bool& changed);
    void onDualSourceChange();
    static Task<void> runPlaylistWatch(std::weak_ptr<LiveSession> weak, std::string code,
                                       std::filesystem::path playlist, std::shared_ptr<bool> cancelled);
    static Task<void> runMeterTask(std::weak_ptr<LiveSession> weak, std::uint64_t generation);
    static Task<void> runResourceTimer(std::weak_ptr<LiveSession> weak);
    static Task<void> runMonitor(std::weak_ptr<LiveSession> weak, AsyncStream<AudioChunk> input,
                                 std::uint64_t generation);
    static Task<void> runTestRecordingReader(std::weak_ptr<LiveSession> weak, AsyncStream<AudioChunk> input);
    // Stops every lane (end of the service, red resources), one after the other.
    Task<void> stopAllLanes();
    bool laneStartAllowed(const std::string& code) const;
    void pruneHeartbeats(const std::string& code);
    bool hasRecentHeartbeat(const std::string& code) const;
    void removeSubscriber(std::uint64_t id);
    Task<void> drainSettingsApplications();

    Strand strand_;
    std::shared_ptr<StrandReturn<Strand>> strandReturn_;
    const LiveSessionConfig config_;
    TaskGroup tasks_;
    std::atomic<std::uint64_t> nextSubscriberID_{1};
    // False once the session shuts down: a card import running on its own thread stops making
    // photos, so the stop does not wait for them.
    const std::shared_ptr<std::atomic<bool>> importsGoOn_ = std::make_shared<std::atomic<bool>>(true);

    Stores stores_;
    const GuestNetworkPtr guestNetwork_;
    ServiceState service_;
    PipelineState pipeline_;
    CommitState commit_;
    TranslationState translation_;
    LanguageState languages_;
    VoiceState voices_;
    ListeningState listening_;
    MeteringState metering_;
    MonitorState monitor_;
    // Made at the operator's first request; shared with its download's thread.
    std::shared_ptr<SpeechModelInstaller> speechModels_;
    // A recognizer model whose download an earlier run left unfinished, until the next go.
    std::optional<std::string> unfinishedSpeechModel_;
    // The on-device translator's model download, made likewise (LiveSessionOnDevice.cpp).
    std::shared_ptr<SpeechModelInstaller> translationModels_;
    ResourceState resources_;
    Extensions extensions_;
    ControlState control_;
    LifecycleState lifecycle_;
    TranslationStores translationStores_;
    TestFileState testFiles_;
    AccountState accounts_;
    SpeakerState speakers_;
    AblaufState ablauf_;
    // Speaker recognition by picture (SessionVideoSprecher.hpp); made with the session.
    std::shared_ptr<SessionVideoSprecher> videoSprecher_;
    PlaybackState playback_;
    std::shared_ptr<CuesHost> cuesHost_;
    std::shared_ptr<SessionCues> cues_;
    std::shared_ptr<ProPresenterHost> propresenterHost_;
    std::shared_ptr<SessionProPresenter> propresenter_;
    std::shared_ptr<SoundGateHost> soundGateHost_;
    std::shared_ptr<SessionSoundGate> soundGate_;
    std::shared_ptr<SpeakerRecognitionHost> speakerRecognitionHost_;
    std::shared_ptr<SessionSpeakerRecognition> speakerRecognition_;
    // Each host before its area, which is destroyed first.
    std::shared_ptr<SampleRecordingHost> sampleRecordingHost_;
    std::shared_ptr<SessionSampleRecording> sampleRecording_;
    std::shared_ptr<DiagnosticsHost> diagnosticsHost_;
    std::shared_ptr<SessionDiagnostics> diagnostics_;
    std::shared_ptr<InterfaceOutputsHost> interfaceOutputsHost_;
    std::shared_ptr<SessionInterfaceOutputs> interfaceOutputs_;
    std::shared_ptr<TrainingHost> trainingHost_;
    std::shared_ptr<SessionTraining> training_;
};

} // namespace kelvane
