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
// The state is declared in LiveSessionState.hpp, grouped by concern; the member functions
// are defined in one file per area (LiveSession*.cpp), so that later subsystems add their
// own file. Public are
// the controller operations and what the program needs to run the session; the rest is
// private, and tests reach it through their one LiveSessionProbe (tests/engine). The header
// includes only what its declarations need; the area files include the rest.

#include <atomic>
#include <span>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/bible/BibleReference.hpp"
#include "core/control/BibleController.hpp"
#include "core/control/ControllerRoles.hpp"
#include "core/control/SessionControlController.hpp"
#include "core/control/SessionStatusController.hpp"
#include "core/records/Cue.hpp"
#include "core/records/LaneStatus.hpp"
#include "core/records/Language.hpp"
#include "core/records/ListenStatus.hpp"
#include "core/records/RecognitionEvent.hpp"
#include "core/records/SpeakerStatus.hpp"
#include "core/records/VoiceDirectorStatus.hpp"
#include "core/speakers/VoicePlan.hpp"
#include "core/util/StrandCheck.hpp"
#include "core/util/StrandEntry.hpp"
#include "core/util/TaskGroup.hpp"
#include "engine/records/SpeakerAnswers.hpp"
#include "engine/seam/StrandReturn.hpp"
#include "engine/session/LiveSessionState.hpp"
#include "engine/speaker_recognition/SpeakerAnalysis.hpp"

namespace kelvane {

namespace test {
class LiveSessionProbe;
}

class SessionSpeakerRecognition;
struct SpeakerProfile;
class LiveSession;
class LiveEngine;
class SessionProPresenter;
class SessionInterfaceOutputs;
class SessionSampleRecording;
class SessionVideoSpeaker;
class OnDeviceTranslator;
class SessionSoundGate;
class SessionInputMonitor;
struct LaneTiming;
struct RunningOrder;
struct SegmentedSentence;
struct TokenUsage;
using LiveSessionPtr = std::shared_ptr<LiveSession>;

// The roles the session answers itself; every other role is an area's (roles()).
class LiveSession final : public SessionStatusController,
                          public SessionControlController,
                          public BibleController,
                          private LiveSessionState,
                          public std::enable_shared_from_this<LiveSession> {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Bytes = std::string;
    using Path = std::filesystem::path;
    using LiveSessionState::EventStream;
    using LiveSessionState::ServiceState;
    using LiveSessionState::Strand;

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
    const LiveSessionConfig& config() const;
    const Strand& strand() const;
    const AppSettings& settings() const;
    // Lives as long as the session; the server's online gate asks it about every peer.
    const GuestNetworkPtr& guestNetwork() const;
    const ServiceState& service() const;
    // Registered before it is returned.
    EventStream subscribe();
    void note(LogLevel level, std::string message);
    // Sets the hint of `kind` (a warning line when it is new) or, with none, clears it.
    void systemHint(const std::string& kind, std::optional<std::string> text);
    // The last `limit` lines, oldest first; a negative limit gives none.
    std::vector<LogLine> logTail(int limit) const;
    static constexpr std::size_t logLimit = 200;
    // The object that answers each controller role: the session, or the area that is the role
    // itself (training, interface outputs, diagnostics, the speaker by picture, cues,
    // ProPresenter, the running order, the remote control, the speaker cards, the costs, the
    // pronunciation, the log, the playback, the test files, the audience, the audio pages, the
    // settings with the logins and the glossary, the model downloads of the recognizer and of
    // the on-device translator).
    // Each holds the session.
    ControllerRoles roles();

    // The controller operations.
    // Every operation of the interface may be called from outside the strand (the web
    // server's connections); those entries re-enter themselves on the strand
    // (KELVANE_ENTER_STRAND). Called on the strand, they run directly, as the session's own
    // calls do.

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

    // Stops the recognizer's or the on-device translator's model download under way (the
    // window's stop; the downloads are areas, SessionSpeechModel and SessionTranslationModel).
    Task<void> cancelSpeechModel();
    Task<void> cancelTranslationModel();

    // Bibles (LiveSessionBibles.cpp).
    Task<Bytes> biblesJSON() override;
    Task<Bytes> importBible(std::string language, Bytes data) override;

    // The online tunnel, made by prepare() when the configuration allows it; none before.
    const OnlineTunnelPtr& onlineTunnel() const;

    // Mean, median and count per stage and language over the newest sentences of this service.
    Task<LatencyReport> latencyReport();

    // Private by intent; public for make_shared.
    struct Private {};
    LiveSession(Private, Strand strand, LiveSessionConfig config);

private:
    // Tests read the state and drive the steps of tasks and timers through it.
    friend class test::LiveSessionProbe;
    // The engine forwards the desktop's operations that no web route has (listening, the input
    // monitor and its meter hold, the interface output, the admin password, the network
    // settings, the speaker recognition's status); they stay private to everyone else.
    friend class LiveEngine;
    // The account and online-sending parts' seam: languages, glossary, input tap, meter hold
    // and the interface outputs fed from the platform.
    friend class LiveSessionPortAdapter;
    // Every area's seam forwards its shared operations through this one template
    // (LiveSessionHost.hpp); the area's own host is a nested class of Areas.
    template <class> friend class LiveSessionHost;

    const SettingsStore& settingsStore() const;
    // Replaces the store; a changed guest block goes to the guest-network filter.
    void setSettingsStore(SettingsStore store);

    // Translation stores and meters (LiveSessionStores.cpp)
    const TrainingStore& trainingStore() const;
    const BibleStorePtr& bibles() const;
    // "tokens.json" and "claude-minutes.json" in the data folder, made on first use.
    const std::shared_ptr<TokenUsageStore>& tokenStore();
    const std::shared_ptr<TranslationMinuteMeter>& minuteMeter();
    // Waits for the meters' file writes posted so far.
    Task<void> finishFileWrites();
    const std::vector<PreparedVerse>& preparedVerses() const;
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
    const PipelineState& pipeline() const;
    const CommitState& commits() const;
    const TranslationState& translation() const;
    const LanguageState& languages() const;
    const VoiceState& voices() const;
    const ListeningState& listening() const;
    const MeteringState& metering() const;
    const ResourceState& resources() const;
    const ControlState& control() const;
    const SpeakerState& speakerState() const;
    Extensions& extensions();
    bool translating() const;

    // Events and log (LiveSessionEvents.cpp)
    void emit(PipelineEvent event);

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

    // The sound gate (SessionSoundGate; its seam in LiveSessionSound.cpp), made on first use.
    SessionSoundGate& soundGate();
    // The feed also commits what the gate awaited.
    void feedSoundGate(const AudioChunk& chunk);

    // Recognition (LiveSessionRecognition.cpp)
    Task<void> handleRecognition(RecognitionEvent event, std::uint64_t generation);
    // The open text as the live line shows it: what the sentence source still holds of the
    // latest partial, misheard words corrected and hesitations dropped as the settings say.
    std::string openLine(std::string_view partial);

    // Commit (LiveSessionCommit.cpp)
    Task<void> commit(std::vector<SegmentedSentence> segments);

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

    // Translation (LiveSessionTranslation.cpp)
    TranslatorChain makeTranslators();
    void startCoordinator();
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
    Task<void> refreshTranslatorName();
    void noteVoiceFallback(std::string text);
    // Counts characters the cloud voices spoke; once their cost reaches the operator's limit,
    // says so and lets only free voices speak for the rest of the service.
    void checkVoiceCostLimit(std::int64_t characters);
    // No limit (0 or less), or this service's cost still below it.
    bool paidVoicesAllowed();
    // The director's state for the status: speaker, sound gate, costs, voices per language.
    VoiceDirectorStatus voiceDirectorStatus();

    // Raw lane audio for the web server (LiveSession.cpp)
    using PCMStream = AsyncStream<std::string>;
    void publishPCM(const std::string& language, const std::vector<std::int16_t>& samples, double sampleRate);
    // Takes the subscriber out of the table (and its language when it was the last one).
    std::optional<PCMStream::Continuation> dropPCMSubscriber(const std::string& language, std::uint64_t id);

    // Status (LiveSessionStatus.cpp)
    SessionInfo statusSnapshot();
    LanguageStatus languageStatus(const Language& language) const;
    // The on-device translator of the makers, in the editions that offer it (LiveSessionOnDevice.cpp).
    std::shared_ptr<OnDeviceTranslator> onDeviceTranslator() const;
    // Its status and each offered language's pair status.
    void addOnDeviceStatus(SessionInfo& info);

    // Scene and source language (LiveSessionScene.cpp)
    Task<void> applyScene(Scene scene, std::string reason);
    Task<void> sourceDetected(SourceLanguage source);

    // Settings, hints and glossary (LiveSessionSettings.cpp). The admin pages' settings, logins
    // and glossary are an area (SessionSettings, the session's SettingsController,
    // AccessController and GlossaryController; its host there).
    Task<void> applySettings(AppSettings old, SourceLanguage source, bool inputTaken);
    // Copy the store, change the copy, save it, put it back. A failed save keeps the change
    // in memory and logs one warning.
    void saveSettings(const std::function<void(AppSettings&)>& change);
    // As saveSettings(), but a failed save throws and changes nothing.
    void storeSettings(const std::function<void(AppSettings&)>& change);

    // Interim translations (LiveSessionProvisional.cpp)
    bool provisionalOn() const;
    Task<void> refreshProvisional();
    // Empties the open text and clears every language's interim line.
    Task<void> clearProvisional();

    // Access and recording (LiveSessionAccess.cpp)
    void resetAdminPassword();
    void startRecordingIfWanted();

    // ProPresenter link (SessionProPresenter, the session's ProPresenterController; its host in
    // LiveSessionProPresenter.cpp). Made with the session, kept for its life.
    SessionProPresenter& propresenter();
    // The hints of the moment to the translation coordinator.
    void handOverHints();
    // The hints for the translation prompt: the day's hints, the slides, the current slide.
    std::string updateTranslationContext();

    // Speaker cards and voice clones (LiveSessionSpeakers.cpp)
    // "speakers.json", "eleven-clones.json" and "elevenlabs-credits.json" beside the settings.
    const std::shared_ptr<SpeakerProfileStore>& speakerStore();
    const std::shared_ptr<VoiceCloneLedger>& cloneLedger();
    // "elevenlabs-usage.json": the cloud voices' characters, priced.
    const std::shared_ptr<TokenUsageStore>& voiceStore();
    const std::shared_ptr<SpeakerEmbedder>& speakerEmbedder();
    const std::shared_ptr<PronunciationPreviewCache>& pronunciationPreviews();
    // The card the voice follows: the recognised one in "auto", the chosen one otherwise.
    std::optional<SpeakerProfile> currentSpeakerProfile();
    // Whom the voice follows, in one line for people; the log sets the name in quotes.
    std::string speakerStateText(bool quotedName = false);
    // Languages of running lanes whose chosen voice is a paid cloud voice.
    std::set<std::string> paidVoiceLanguages();
    // Live speaker recognition by voice (SessionSpeakerRecognition; its seam in
    // LiveSessionSpeakerRecognition.cpp), made on first use, and what the other areas ask of it.
    SessionSpeakerRecognition& speakerRecognition();
    // The voice context (LiveSessionVoiceContext.cpp).
    // The voice recognition decides who speaks, unless the picture recognition is set to.
    bool videoSpeakerInCharge() const;
    kelvane::VoiceState currentVoiceState();
    // The voice director's speaker, clone, gender, plan and cost permission; on a change of
    // speaker it goes into the voice timeline at `at` (the audio reached so far without).
    void updateVoiceContext(const std::string& reason, std::optional<double> at = std::nullopt);
    // The speaker who was speaking when the sentence began, onto the sentence, so a later
    // change does not reach it.
    void stampSpeaker(std::int64_t seq, std::optional<double> at);
    // A new session clock from 0: the old times mean nothing on it.
    void clearVoiceTimeline();

    // Voice lanes (LiveSessionLanes.cpp)
    Task<void> startLane(std::string code);
    Task<void> stopLane(std::string code);
    Task<void> recordLaneTiming(LaneTiming timing);
    std::vector<LaneStatus> laneStatuses() const;

    // Audio-interface outputs (SessionInterfaceOutputs, the session's InterfaceOutputsController;
    // its host in LiveSessionInterface.cpp). The area is made with the session; its controller
    // on its own first use. The session's files call the area itself; the window and the
    // platform's seam through this.
    SessionInterfaceOutputs& interfaceOutputs();

    // Listening on the computer, admin listening, lane meters (LiveSessionListening.cpp)
    Task<ListenStatus> setListening(std::optional<bool> on, std::optional<double> volume,
                                    std::optional<std::string> source);
    ListenStatus applyListening(std::optional<bool> on, std::optional<double> volume,
                                std::optional<std::string> source);
    // None when the configuration has no listening output.
    std::optional<ListenStatus> listenStatus() const;
    Task<void> releaseLaneIfUnheard(std::string code);
    int adminListenerCount(const std::string& language) const;
    bool laneHasAudience(const std::string& code) const;
    Task<void> recountListeners();
    bool meteringWanted() const;
    void updateMeterTask();
    Task<void> meterTick();

    // The input monitor, its meter holds, the input level and the test recording
    // (SessionInputMonitor; its host in LiveSessionMonitor.cpp), made with the session.
    SessionInputMonitor& inputMonitor();
    // What every input chunk goes through first, in the service's pump and in the monitor
    // alike: the input gain, the input tap and listening to the input.
    void hearInputChunk(AudioChunk& chunk);

    // Enrolment sample recording (SessionSampleRecording; its host in
    // LiveSessionSampleRecording.cpp), made on first use. The input is held open through the
    // meter hold outside a service and heard through the pump during one.
    SessionSampleRecording& sampleRecorder();

    // Resource monitor (LiveSessionResources.cpp)
    Task<void> resourceTick();

    // Service accounts and costs (SessionCosts, the session's CostsController; its host and the
    // cloud-voice key in LiveSessionAccounts.cpp).
    // The cloud-voice key, looked up off the strand since the keychain may block; the lookup
    // and the base address are the session's (tests point them at a fake). None when there is
    // no lookup or it fails.
    Task<std::optional<std::string>> elevenLabsKey();
    // The calibrated credit meter of the cloud voice, made on first use.
    const std::shared_ptr<ElevenCreditMeter>& creditMeter();

    // Speaker recognition from the picture (SessionVideoSpeaker.hpp, the session's
    // VideoSpeakerController; its host and the status in LiveSessionVideoSpeaker.cpp).
    SessionVideoSpeaker& videoSpeaker();

    // The running order (SessionRunningOrder, the session's RunningOrderController; its host in
    // LiveSessionRunningOrder.cpp), made with the session or by the first read of the cues.
    // The stored running order, as the cues and the picture recognition read it.
    const RunningOrder& storedRunningOrder();

    void assertOnStrand() const;
    double now() const;
    void construct();
    // Construction steps of the translation stores: standard glossary, Bible store, training.
    void constructTranslationStores();
    // A log line written before anybody can subscribe: kept and filed, not emitted.
    void noteAtConstruction(LogLevel level, std::string message);
    // A log function for components on other threads: posts note() holding the session weakly.
    std::function<void(const std::string&)> postingLog(LogLevel level);

    // The tasks and steps that only one file's functions use, each struct defined in that file:
    // a service's recognition, the voice lanes, the translation coordinator,
    // the commit, the interim translations and listening.
    struct PipelineRuns;
    struct LaneRuns;
    struct TranslationRuns;
    struct CommitSteps;
    struct ProvisionalSteps;
    struct ListeningRuns;
    static Task<void> runListenerTimer(std::weak_ptr<LiveSession> weak);
    Task<void> handOverSentences();
    void applyDualChanges(std::vector<DualRecognizerControl::Change> changes, bool& changed);
    void onDualSourceChange();
    static Task<void> runResourceTimer(std::weak_ptr<LiveSession> weak);
    // Stops every lane (end of the service, red resources), one after the other.
    Task<void> stopAllLanes();
    void pruneHeartbeats(const std::string& code);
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
    ResourceState resources_;
    Extensions extensions_;
    ControlState control_;
    LifecycleState lifecycle_;
    TranslationStores translationStores_;
    SpeakerState speakers_;
    // The areas and their hosts (LiveSessionAreas.hpp), destroyed before the rest of the state.
    struct Areas;
    std::unique_ptr<Areas> areas_;
};

} // namespace kelvane
