#pragma once

// The live session's state, one type per concern, each named after the area file that
// changes it. The session holds one of each and derives from LiveSessionState only to name
// them as its own; keeping them here leaves LiveSession.hpp to its operations.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/ts/netfwd.hpp>

#include "core/pipeline/DualRecognizerControl.hpp"
#include "core/records/AudioChunk.hpp"
#include "core/records/LogLine.hpp"
#include "core/records/PipelineEvent.hpp"
#include "core/records/RecognizerStatus.hpp"
#include "core/records/ResourceLevel.hpp"
#include "core/records/Scene.hpp"
#include "core/records/Sentence.hpp"
#include "core/records/SourceLanguage.hpp"
#include "core/settings/SettingsStore.hpp"
#include "core/text/GlossaryStore.hpp"
#include "core/text/MisheardCorrector.hpp"
#include "core/text/SentenceSource.hpp"
#include "core/translation/TrainingStore.hpp"
#include "core/util/AsyncStream.hpp"
#include "core/voice/LatencyTracker.hpp"
#include "core/voice/ListenSink.hpp"
#include "engine/audience/LanguageAudience.hpp"
#include "engine/diagnostics/SystemStats.hpp"
#include "engine/session/LiveSessionConfig.hpp"
#include "engine/translation/TranslatorTracker.hpp"

namespace kelvane {

class ElevenCreditMeter;
class LaneTap;
class LanguageAudioLane;
class PronunciationPreviewCache;
class ProvisionalText;
class ServiceRecorder;
class SpeakerEmbedder;
class SpeakerProfileStore;
class TokenUsageStore;
class TranslationCoordinator;
class TranslationMinuteMeter;
class VoiceCloneLedger;
class VoiceDirector;

struct LiveSessionState {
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
        std::shared_ptr<ServiceRecorder> recorder;
        std::deque<LogLine> log;
        std::map<std::uint64_t, EventStream::Continuation> subscribers;
        // What failed and is not mended yet, by its kind ("aufnahme", "einstellungen", …):
        // the status's system hints, so a failure does not stay in the log alone.
        std::map<std::string, std::string> systemHints;
    };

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
        using Audience = LanguageAudience;
        std::map<std::string, Audience> audience;
        std::set<std::string> textRunning;
        std::set<std::string> textForListeningOnly;
        std::set<std::string> textStopNow;
        std::set<std::string> adminHeldLastTick;
        std::set<std::string> startingLanes;
        std::set<std::string> laneCapable;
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
    // LiveSessionPronunciation.cpp). The stores are made on first use; they guard themselves, so
    // the blocking work off the strand may read them.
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
};

} // namespace kelvane
