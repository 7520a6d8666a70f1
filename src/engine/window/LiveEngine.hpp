#pragma once

// The real engine: it owns the live session, the web server while it runs, the show-control
// adapters of that server, the coupling store and the change history, and it is the only
// place where the web server is built, started and stopped. Most operations forward to the
// session; the engine adds the streams to the window, the JSON it writes into the settings and
// the changes it records in the history.
//
// Each role is an object of its own (`ServerRole`, `StatusRole`, …, nested here), holding the
// engine: the state and the steps on the strand are the engine's, a role's operations are its
// face to the window. A role that needs another's operation goes through that role's object.
//
// Thread safety: an actor on the session's strand. Every operation may be awaited from any
// executor and enters the strand first; `server_`, `controlAdapters_` and `starting_` are
// touched only there. The three stream calls may come from any thread; their feeding tasks run
// on the strand and depend only on the session. `streams_` has a lock of its own.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/coupling/Coupling.hpp"
#include "core/util/StrandEntry.hpp"
#include "engine/session/LiveSession.hpp"
#include "engine/window/AppEngine.hpp"
#include "server/LiveServerConfig.hpp"
#include "server/control/ControlAdapters.hpp"
#include "server/history/History.hpp"

namespace kelvane {

class LiveServer;
class AccountServices;

// "Port 8080: Port belegt (läuft schon eine andere Instanz?)" or "Server läuft schon oder
// startet gerade".
class LiveEngineError : public std::runtime_error {
public:
    enum class Kind { startFailed, alreadyRunning };

    static LiveEngineError startFailed(int port, std::string reason);
    static LiveEngineError alreadyRunning();

    Kind kind() const noexcept { return kind_; }
    int port() const noexcept { return port_; }
    const std::string& reason() const noexcept { return reason_; }
    bool operator==(const LiveEngineError& other) const
    {
        return kind_ == other.kind_ && port_ == other.port_ && reason_ == other.reason_;
    }

private:
    LiveEngineError(Kind kind, int port, std::string reason, const std::string& text);
    Kind kind_;
    int port_;
    std::string reason_;
};

// Settings of a LiveEngine beside its session and folders.
struct LiveEngineOptions {
    // How long a started server may take to listen.
    std::chrono::milliseconds listenWait{3000};
    std::chrono::milliseconds statusInterval{1000};
    // The show-control adapters of each server start; none: OSC, RossTalk and Vuvezivir over
    // the session.
    std::function<ControlAdaptersPtr()> makeControlAdapters;
    // Last word on each server's configuration (tests shorten its timings).
    std::function<void(LiveServerConfig&)> configureServer;
    // The DNS-SD backend of the coupling hub, made once at the first server start; none:
    // nothing is advertised or browsed.
    std::function<DnsSdPtr()> makeDnsSd;
};

class LiveEngine final : public AppEngine, public std::enable_shared_from_this<LiveEngine> {
public:
    // Every change the engine records in the history comes from the person at this computer;
    // the web routes, the API and MCP name their own source.
    static constexpr HistorySource ownSource = HistorySource::human;
    static constexpr int historyLimit = 200;
    // Who holds the input meter for the desktop window.
    static constexpr const char* meterHolder = "mac";

    using Options = LiveEngineOptions;

    // Holds `session`; nothing starts.
    static std::shared_ptr<LiveEngine> create(LiveSessionPtr session, std::filesystem::path webRoot,
                                              std::filesystem::path hlsRoot, CouplingPtr coupling,
                                              Options options = {});
    // The configuration of the default session: its files in the application's support
    // folder, the online tunnel and the bundled speaker cards allowed.
    static LiveSessionConfig defaultSessionConfig(std::filesystem::path hlsRoot);
    // Builds the default session.
    static std::shared_ptr<LiveEngine> create(boost::asio::any_io_executor executor, std::filesystem::path webRoot,
                                              std::filesystem::path hlsRoot, CouplingPtr coupling,
                                              Options options = {});

    struct Private {};
    LiveEngine(Private, LiveSessionPtr session, std::filesystem::path webRoot, std::filesystem::path hlsRoot,
               CouplingPtr coupling, Options options);

    const LiveSessionPtr& session() const { return session_; }
    const HistoryPtr& history() const { return history_; }
    const CouplingPtr& coupling() const { return coupling_; }
    const std::filesystem::path& webRoot() const { return webRoot_; }
    const std::filesystem::path& hlsRoot() const { return hlsRoot_; }
    // On the strand: the running server (none while stopped or starting) and its adapters.
    const std::shared_ptr<LiveServer>& server() const { return server_; }
    const ControlAdaptersPtr& controlAdapters() const { return controlAdapters_; }
    bool starting() const { return starting_; }

    // Stops the server, ends every stream's task and shuts the session down, so the executor
    // runs dry. The engine is not used afterwards.
    Task<void> shutdown();

    // The roles, one object each; every one works on this engine's session, server and history.
    ServerEngine& serverEngine() override { return serverRole_; }
    StatusEngine& statusEngine() override { return statusRole_; }
    ServiceEngine& serviceEngine() override { return serviceRole_; }
    AudioEngine& audioEngine() override { return audioRole_; }
    HistoryEngine& historyEngine() override { return historyRole_; }
    VideoSpeakerEngine& videoSpeakerEngine() override { return videoSpeakerRole_; }
    SpeakerEngine& speakerEngine() override { return speakerRole_; }
    AccountEngine& accountEngine() override { return accountRole_; }
    OnlineEngine& onlineEngine() override { return onlineRole_; }
    CouplingEngine& couplingEngine() override { return couplingRole_; }
    SpeechModelEngine& speechModelEngine() override { return speechModelRole_; }
    SettingsEngine& settingsEngine() override { return settingsRole_; }
    // The Kanzelfunk edition's account and online-sending parts; the engine ends them at its
    // shutdown, and the technician's start goes online when their send path says so.
    void setAccountServices(std::shared_ptr<AccountServices> account) { account_ = std::move(account); }
    const std::shared_ptr<AccountServices>& accountServices() const { return account_; }

    // {"enabled"?, "ndiSource"?}; none when both are absent.
    static std::optional<std::string> videoSpeakerDocument(std::optional<bool> enabled,
                                                           std::optional<std::string> ndiSource);

    // The documents the engine hands to the session's settings merge.
    static std::string audioSettingsDocument(const AppAudioSettings& settings);
    // None for a code that is no source language.
    static std::optional<std::string> sourceLanguageDocument(const std::string& code, bool automatic);
    static std::string onlineAccessDocument(bool on);
    // The settings' language objects (all their keys kept) with `offered` set for `codes`
    // alone; none when `settings` holds no list of languages.
    static std::optional<std::string> offeredLanguagesDocument(const std::string& settings,
                                                               const std::vector<std::string>& codes);

private:
    // Each role's operations, on the state below; a role reaches the others through it.
    class ServerRole final : public ServerEngine {
    public:
        explicit ServerRole(LiveEngine& core) : core_(core) {}
        Task<void> startServer(int port) override;
        Task<void> stopServer() override;
        Task<AppNetworkSettings> networkSettings() override;
        Task<void> saveNetworkSettings(AppNetworkSettings settings) override;
        Task<void> resetAdminPassword() override;
        Task<void> setOnlineAccess(bool on) override;

    private:
        LiveEngine& core_;
    };
    class StatusRole final : public StatusEngine {
    public:
        explicit StatusRole(LiveEngine& core) : core_(core) {}
        AsyncStream<SessionInfo> statusStream() override;
        AsyncStream<AppLogLine> logStream() override;
        AsyncStream<PipelineEvent> events() override;
        Task<SessionInfo> status() override;
        Task<LatencyReport> latencyReport() override;
        Task<AppVoiceSetup> voiceSetup() override;
        Task<std::optional<std::int64_t>> reloadVisitors() override;

    private:
        LiveEngine& core_;
    };
    class ServiceRole final : public ServiceEngine {
    public:
        explicit ServiceRole(LiveEngine& core) : core_(core) {}
        Task<void> start() override;
        Task<void> pause() override;
        Task<void> resume() override;
        Task<void> stop() override;
        Task<void> setScene(Scene scene) override;
        Task<void> keepLanguage(std::string code) override;
        Task<void> restoreSpeakerMode(std::string mode) override;
        Task<void> installTranslationModel() override;
        Task<std::vector<Language>> dayLanguages() override;
        Task<void> offerLanguages(std::vector<std::string> codes) override;
        Task<void> restoreSourceLanguage(SourceLanguage source) override;
        Task<void> setSourceLanguage(std::string code, bool automatic) override;
        Task<void> cancelTranslationModel() override;

    private:
        LiveEngine& core_;
    };
    class AudioRole final : public AudioEngine {
    public:
        explicit AudioRole(LiveEngine& core) : core_(core) {}
        Task<std::vector<AudioDeviceInfo>> audioDevices() override;
        Task<std::vector<NDISourceInfo>> ndiSources() override;
        Task<AppAudioSettings> audioSettings() override;
        Task<void> saveAudioSettings(AppAudioSettings settings) override;
        Task<void> startInputMonitor() override;
        Task<void> stopInputMonitor() override;
        Task<void> setInputMeterVisible(bool visible) override;
        Task<ListenStatus> setListening(std::optional<bool> on, std::optional<double> volume) override;
        Task<ListenStatus> setListening(std::optional<bool> on, std::optional<double> volume,
                                        std::optional<std::string> source) override;
        Task<void> setOutputMetering(bool on) override;
        Task<InterfaceOutputSettings> interfaceOutputSettings() override;
        Task<std::vector<OutputDeviceInfo>> outputDevices() override;
        Task<std::optional<InterfaceOutputStatus>> saveInterfaceOutput(InterfaceOutputSettings settings) override;

    private:
        LiveEngine& core_;
    };
    // The change history (LiveEngineServices.cpp).
    class HistoryRole final : public HistoryEngine {
    public:
        explicit HistoryRole(LiveEngine& core) : core_(core) {}
        Task<AsyncStream<AppHistoryState>> historyWatch() override;
        Task<AppHistoryResult> undo() override;
        Task<AppHistoryResult> repeat() override;

    private:
        LiveEngine& core_;
    };
    // The picture's speaker recognition (LiveEngineServices.cpp).
    class VideoSpeakerRole final : public VideoSpeakerEngine {
    public:
        explicit VideoSpeakerRole(LiveEngine& core) : core_(core) {}
        Task<std::optional<AppVideoSpeaker>> videoSpeaker() override;
        Task<std::optional<AppVideoSpeaker>> videoSpeakerChange(std::optional<bool> enabled,
                                                                std::optional<std::string> ndiSource) override;
        Task<std::optional<AppVideoSpeaker>> videoSpeakerChange(Bytes json) override;
        Task<std::optional<VideoPreviewFrame>> videoSpeakerPreview() override;

    private:
        LiveEngine& core_;
    };
    // Speaker cards and voice clones (LiveEngineSpeakers.cpp).
    class SpeakerRole final : public SpeakerEngine {
    public:
        explicit SpeakerRole(LiveEngine& core) : core_(core) {}
        Task<std::optional<Bytes>> speakerCards() override;
        Task<AppAnswer> cloneSampleCheck(std::string card, Path file) override;
        Task<AppAnswer> voiceClone(std::string card, Path file, bool doClone, bool consented) override;
        Task<AppAnswer> cloneDelete(std::string card, std::string voice) override;
        Task<AppAnswer> clonePreview(std::string voice, std::string language) override;
        Task<AppAnswer> setSpeakerMode(std::string mode) override;
        Task<AppAnswer> speakerSave(Bytes json) override;
        Task<AppAnswer> speakerDelete(std::string card) override;
        Task<AppAnswer> speakerPhoto(std::string card, std::optional<Bytes> picture) override;
        Task<std::optional<Path>> speakerPhotoFile(std::string card) override;
        Task<AppSampleRecording> sampleRecording() override;
        Task<AppSampleRecording> startSampleRecording() override;
        Task<AppSampleRecording> stopSampleRecording() override;

    private:
        LiveEngine& core_;
    };
    // The account and online sending of the Kanzelfunk edition (LiveEngineAccount.cpp).
    class AccountRole final : public AccountEngine {
    public:
        explicit AccountRole(LiveEngine& core) : core_(core) {}
        Task<std::optional<AccountState>> accountState() override;
        Task<void> accountCheck() override;
        Task<void> accountSignIn() override;
        Task<void> accountSignInCancel() override;
        Task<void> accountBrowserAgainOpen() override;
        Task<void> accountSignOut() override;
        Task<void> accountOpen(std::string path) override;
        Task<void> accountVoiceChoose(std::string language, std::string choice) override;
        Task<void> accountHintConfirm() override;

    private:
        LiveEngine& core_;
    };
    // Online sending of the Kanzelfunk edition (LiveEngineAccount.cpp).
    class OnlineRole final : public OnlineEngine {
    public:
        explicit OnlineRole(LiveEngine& core) : core_(core) {}
        Task<std::optional<PlatformView>> onlineView() override;
        Task<void> onlinePathSet(PlatformPath path) override;
        Task<void> onlineAutostartSet(bool an) override;
        Task<void> onlineStart() override;
        Task<void> onlineStop() override;
        Task<void> onlineExtend(int minutes) override;
        Task<void> onlineGateSet(GateMode mode) override;
        Task<void> onlineTempoSet(TempoSetting tempo) override;
        Task<void> onlineSpeakerChoose(std::string id) override;
        Task<void> onlineGuardDiscard() override;
        Task<void> onlineSpeakersReload() override;

    private:
        LiveEngine& core_;
    };
    // Coupling with the sibling applications (LiveEngineServices.cpp). The coupling hub is not
    // built yet: the snapshot shows the stopped form with the store's password state.
    class CouplingRole final : public CouplingEngine {
    public:
        explicit CouplingRole(LiveEngine& core) : core_(core) {}
        Task<AppMCPState> mcpState() override;
        Task<std::optional<AppCouplingHubState>> hubState() override;
        Task<std::optional<std::string>> couplingPasswordSet(std::optional<std::string> password) override;
        Task<void> hubCheck() override;
        Task<void> hubBonjour(bool on) override;
        Task<std::optional<std::string>> hubAddressSet(std::string art, std::string address) override;

    private:
        LiveEngine& core_;
    };
    class SpeechModelRole final : public SpeechModelEngine {
    public:
        explicit SpeechModelRole(LiveEngine& core) : core_(core) {}
        Task<std::optional<std::string>> installSpeechModel(std::string name) override;
        Task<void> cancelSpeechModel() override;

    private:
        LiveEngine& core_;
    };
    // The settings by their path, merged as the admin page's are.
    class SettingsRole final : public SettingsEngine {
    public:
        explicit SettingsRole(LiveEngine& core) : core_(core) {}
        Task<std::optional<std::string>> settingsDocument() override;
        Task<std::optional<std::string>> changeSettings(std::string document,
                                                        std::optional<std::string> description) override;

    private:
        LiveEngine& core_;
    };

    // Where every operation runs; a caller elsewhere enters it with KELVANE_ENTER_STRAND, so the
    // caller's cancellation does not cut an operation off halfway.
    const LiveSession::Strand& strand() const { return session_->strand(); }

    // On the strand.
    Task<void> startServerHere(int port);
    Task<void> stopServerHere();
    Task<void> storeNetworkSettings(AppNetworkSettings settings);
    Task<AppNetworkSettings> readNetworkSettings();
    Task<AppAudioSettings> readAudioSettings();
    Task<AppVoiceSetup> readVoiceSetup();
    Task<InterfaceOutputSettings> readInterfaceOutput();
    Task<std::vector<OutputDeviceInfo>> readOutputDevices();
    Task<std::optional<std::int64_t>> reloadVisitorsHere();
    Task<AppMCPState> readMCPState();
    Task<void> resetAdminPasswordHere();
    Task<ListenStatus> listenHere(std::optional<bool> on, std::optional<double> volume,
                                  std::optional<std::string> source);
    Task<void> noteHere(LogLevel level, std::string message);
    Task<std::optional<InterfaceOutputStatus>> interfaceOutputHere(InterfaceOutputSettings settings);
    // The enrolment sample recording's status, start or stop.
    enum class SampleStep { status, start, stop };
    Task<AppSampleRecording> sampleRecordingHere(SampleStep step);
    // A session operation as an answer: its bytes, or the failure as text.
    Task<AppAnswer> answer(std::function<Task<std::string>()> op);
    // The same inside the history's area "sprecher", titled `was` (none: the area describes it).
    Task<AppAnswer> speakerChange(std::optional<std::string> was, std::function<Task<std::string>()> op);
    Task<AppVideoSpeaker> readVideoSpeaker();
    Task<AppHistoryResult> historyStep(bool undoing);
    Task<std::optional<AppCouplingHubState>> readCouplingHubState();
    Task<std::optional<std::string>> hubAddressHere(std::string art, std::string address);

    // A settings document merged by the session inside the history's area "einstellungen";
    // a refusal is logged as `failure` followed by the reason.
    Task<void> mergeSettings(std::string document, std::string failure);
    LiveServerConfig serverConfig(int port, const ControlAdaptersPtr& adapters) const;
    // OSC, RossTalk and Vuvezivir over the session, logging to its log.
    ControlAdaptersPtr makeShowControlAdapters() const;
    // Runs the feeding task of a stream that `out` fills, cancelled once its consumer leaves
    // or the engine shuts down.
    template <class T> void follow(const typename AsyncStream<T>::Continuation& out, Task<void> task);
    static Task<void> feedStatus(std::weak_ptr<LiveSession> weak, AsyncStream<SessionInfo>::Continuation out,
                                 std::chrono::milliseconds interval);
    static Task<void> feedLog(std::weak_ptr<LiveSession> weak, AsyncStream<AppLogLine>::Continuation out);
    static Task<void> feedEvents(std::weak_ptr<LiveSession> weak, AsyncStream<PipelineEvent>::Continuation out);

    const LiveSessionPtr session_;
    const std::filesystem::path webRoot_;
    const std::filesystem::path hlsRoot_;
    const CouplingPtr coupling_;
    const HistoryPtr history_;
    const Options options_;

    // On the strand.
    std::shared_ptr<LiveServer> server_;
    ControlAdaptersPtr controlAdapters_;
    DnsSdPtr dnssd_;
    bool starting_ = false;
    std::shared_ptr<AccountServices> account_;

    std::mutex streamsMutex_;
    std::vector<std::weak_ptr<boost::asio::cancellation_signal>> streams_;

    // Last, so they go first: each holds this engine.
    ServerRole serverRole_{*this};
    StatusRole statusRole_{*this};
    ServiceRole serviceRole_{*this};
    AudioRole audioRole_{*this};
    HistoryRole historyRole_{*this};
    VideoSpeakerRole videoSpeakerRole_{*this};
    SpeakerRole speakerRole_{*this};
    AccountRole accountRole_{*this};
    OnlineRole onlineRole_{*this};
    CouplingRole couplingRole_{*this};
    SpeechModelRole speechModelRole_{*this};
    SettingsRole settingsRole_{*this};
};

using LiveEnginePtr = std::shared_ptr<LiveEngine>;

} // namespace kelvane
