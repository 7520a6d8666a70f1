#pragma once

// The engine behind `--demo`: it opens no network service and touches no audio device,
// recognizer, translator or voice service. From a one-second ticker it makes up listeners,
// scenes, input levels and numbered sentences, keeps network, audio, speaker-by-picture and
// speaker-card settings in memory (only the port and public address go to the user
// defaults), and records speaker-by-picture changes in a change history of its own, so that
// the desktop application can be shown and operated on any machine. It is deterministic for
// a given seed, so screenshots repeat.
//
// Thread safety: an actor guarded by one lock (`mutex_`): every operation takes it for its
// synchronous steps and never holds it across a suspension. Fan-out to the subscribers
// happens under the lock, so every subscriber sees the values in the order they were made.
// The ticker is a coroutine on the engine's executor that holds the engine weakly.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "app/UserDefaults.hpp"
#include "core/records/Clock.hpp"
#include "core/records/Language.hpp"
#include "core/records/SpeechModelDownload.hpp"
#include "core/settings/AppSettings.hpp"
#include "core/settings/VideoFaceFrame.hpp"
#include "core/voice/LatencyTracker.hpp"
#include "engine/window/AllRolesEngine.hpp"
#include "server/history/History.hpp"

namespace kelvane {

struct DemoEngineOptions {
    // The program's arguments; the demo reads --keine-quelle, --raster, --kachel,
    // --sprecher-modus and --klon-fertig.
    std::vector<std::string> arguments;
    // Holds demo.port and demo.publicAddress; none: kept in memory only.
    UserDefaultsPtr defaults;
    std::uint32_t seed = 20261124;
    // Seconds since 1970; none: the wall clock.
    ClockPtr clock;
    std::chrono::milliseconds tickInterval{1000};
    // The simulated sampling before a clone, and the sample check.
    std::chrono::milliseconds cloneDuration{1000};
    std::chrono::milliseconds pruefDuration{400};
    // False: the ticker never runs, tests step with tick().
    bool ticker = true;
    // Faces in a picture (JPEG), in percent of it; none: no face detection, no frames.
    std::function<std::vector<VideoFaceFrame>(const std::string& jpeg, double minWidth)> findFaces;
};

class DemoEngine final : public AllRolesEngine, public std::enable_shared_from_this<DemoEngine> {
public:
    using Options = DemoEngineOptions;
    using Card = JSON;

    static std::shared_ptr<DemoEngine> create(boost::asio::any_io_executor executor, Options options = {});
    struct Private {};
    DemoEngine(Private, boost::asio::any_io_executor executor, Options options);
    ~DemoEngine() override;

    // One simulation step (the ticker calls it once a second).
    void tick();

    Task<void> startServer(int port) override;
    Task<void> stopServer() override;
    AsyncStream<SessionInfo> statusStream() override;
    AsyncStream<AppLogLine> logStream() override;
    AsyncStream<PipelineEvent> events() override;
    Task<AppNetworkSettings> networkSettings() override;
    Task<void> saveNetworkSettings(AppNetworkSettings settings) override;
    Task<void> resetAdminPassword() override;
    Task<SessionInfo> status() override;
    Task<std::vector<Language>> dayLanguages() override;
    Task<void> offerLanguages(std::vector<std::string> codes) override;
    Task<void> start() override;
    Task<void> pause() override;
    Task<void> resume() override;
    Task<void> stop() override;
    Task<void> setScene(Scene scene) override;
    Task<LatencyReport> latencyReport() override;
    Task<std::vector<AudioDeviceInfo>> audioDevices() override;
    Task<std::vector<NDISourceInfo>> ndiSources() override;
    Task<AppAudioSettings> audioSettings() override;
    Task<void> saveAudioSettings(AppAudioSettings settings) override;
    Task<void> startInputMonitor() override;
    Task<void> stopInputMonitor() override;

    Task<AsyncStream<AppHistoryState>> historyWatch() override;
    Task<AppHistoryResult> undo() override;
    Task<AppHistoryResult> repeat() override;
    // The admin pages' settings in memory, merged by their rules (DemoEngineSettings.cpp).
    Task<std::optional<std::string>> settingsDocument() override;
    Task<std::optional<std::string>> changeSettings(std::string document,
                                                    std::optional<std::string> description) override;

    Task<std::optional<AppVideoSpeaker>> videoSpeaker() override;
    Task<std::optional<AppVideoSpeaker>> videoSpeakerChange(std::optional<bool> enabled,
                                                            std::optional<std::string> ndiSource) override;
    Task<std::optional<AppVideoSpeaker>> videoSpeakerChange(Bytes json) override;
    Task<std::optional<VideoPreviewFrame>> videoSpeakerPreview() override;

    Task<std::optional<Bytes>> speakerCards() override;
    Task<AppAnswer> cloneSampleCheck(std::string card, Path file) override;
    Task<AppAnswer> voiceClone(std::string card, Path file, bool doClone, bool consented) override;
    Task<AppAnswer> cloneDelete(std::string card, std::string voice) override;
    Task<AppAnswer> clonePreview(std::string voice, std::string language) override;
    // The demonstration has no input to record from: the button says so.
    Task<AppSampleRecording> sampleRecording() override;
    Task<AppSampleRecording> startSampleRecording() override;
    Task<AppSampleRecording> stopSampleRecording() override;
    Task<AppAnswer> setSpeakerMode(std::string mode) override;
    Task<AppAnswer> speakerSave(Bytes json) override;
    Task<AppAnswer> speakerDelete(std::string card) override;
    Task<AppAnswer> speakerPhoto(std::string card, std::optional<Bytes> picture) override;

    // Interface outputs, listening and the coupling hub of the demonstration (DemoEngineAudio.cpp).
    Task<std::vector<OutputDeviceInfo>> outputDevices() override;
    Task<InterfaceOutputSettings> interfaceOutputSettings() override;
    Task<std::optional<InterfaceOutputStatus>> saveInterfaceOutput(InterfaceOutputSettings settings) override;
    Task<void> setOutputMetering(bool on) override;
    Task<ListenStatus> setListening(std::optional<bool> on, std::optional<double> volume) override;
    Task<ListenStatus> setListening(std::optional<bool> on, std::optional<double> volume,
                                    std::optional<std::string> source) override;
    Task<std::optional<AppCouplingHubState>> hubState() override;
    Task<std::optional<std::string>> couplingPasswordSet(std::optional<std::string> password) override;
    Task<void> hubCheck() override;
    Task<std::optional<std::string>> hubAddressSet(std::string art, std::string address) override;
    Task<AppMCPState> mcpState() override;
    // Pretends a download of demoModelSeconds that the status follows; the model it ends with
    // is the one the status names.
    Task<std::optional<std::string>> installSpeechModel(std::string name) override;
    Task<void> cancelSpeechModel() override;
    static constexpr double demoModelSeconds = 10;

    // Read-outs for tests.
    bool running() const;
    bool sessionLive() const;
    bool paused() const;
    Scene scene() const;
    std::int64_t seq() const;
    std::string demoMode() const;
    bool tickerRunning() const;
    // How many tickers were started so far.
    std::int64_t tickersStarted() const;
    VideoSpeakerSettings video() const;
    const HistoryPtr& history() const { return history_; }
    // Sets the simulated audience (tests of the status rules).
    void setAudience(std::map<std::string, std::int64_t> listeners, std::map<std::string, std::int64_t> readers);

    // The first log line of every log subscriber.
    static constexpr const char* readyLine = "Demo-Motor bereit, Pipeline noch nicht angeschlossen";
    // "Demo" in the Kanzelfunk edition, "Kelvane" otherwise: the edition word of clone names.
    static std::string editionWord();
    static const char* sceneLabel(Scene scene);

private:
    // Under mutex_.
    SessionInfo makeStatus();
    LanguageStatus languageStatus(const Language& language) const;
    void log(LogLevel level, std::string message);
    void emit(const PipelineEvent& event);
    void publishStatus(const SessionInfo& status);
    void startTicker();
    void cancelTicker();
    int draw(int low, int high);
    double drawReal(double low, double high);
    std::optional<Bytes> cardsJSON(const std::optional<JSON>& clone) const;
    JSON* findCard(const std::string& id);
    AppVideoSpeaker videoState();
    std::vector<VideoFaceFrame> demoFaces();
    std::optional<std::string> testPattern(bool breath);
    double now() const { return clock_->now(); }

    bool tickIf(std::uint64_t generation);
    template <class T>
    AsyncStream<T> subscribe(std::map<std::uint64_t, typename AsyncStream<T>::Continuation> DemoEngine::* map,
                             std::function<std::optional<T>()> first);
    void startCards(bool cloneDone);
    void startVideo(const std::vector<std::string>& arguments);
    void startSettings();
    // Takes the lock; throws what the merge throws, with nothing changed.
    void mergeAdminSettings(const std::string& document);
    Task<AppHistoryResult> historyStep(bool back);
    Task<std::optional<AppVideoSpeaker>> videoChange(std::function<void(VideoSpeakerSettings&)> change);

    const boost::asio::any_io_executor executor_;
    const Options options_;
    const ClockPtr clock_;
    // The engine as the history's area reaches it; set by create().
    const std::shared_ptr<std::weak_ptr<DemoEngine>> selfForHistory_ = std::make_shared<std::weak_ptr<DemoEngine>>();
    HistoryPtr history_;

    mutable std::mutex mutex_;
    // The demonstration's interface output, listening and hub; under mutex_.
    InterfaceOutputSettings demoInterface_;
    bool demoMetering_ = false;
    ListenStatus demoListen_;
    // The pretended model download: its name and when it began; the model installed last.
    std::optional<std::pair<std::string, double>> demoModel_;
    // When the technician stopped that download.
    std::optional<double> demoModelStoppedAt_;
    std::optional<std::string> demoModelInstalled_;
    // The download's state at now(); records a finished one as installed.
    std::optional<SpeechModelDownload> demoModelDownload();
    bool demoPassword_ = true;
    std::map<std::string, std::string> demoManual_;
    std::optional<InterfaceOutputStatus> demoInterfaceStatus() const;
    bool running_ = false;
    bool sessionLive_ = false;
    bool paused_ = false;
    std::optional<double> startedAt_;
    // The day's table: the built-in one, offered as the technician chooses.
    std::vector<Language> languages_ = Language::defaults();
    std::map<std::string, std::int64_t> listenersByLanguage_;
    std::map<std::string, std::int64_t> readersByLanguage_;
    Scene scene_ = Scene::sermon;
    // Raised whenever the ticker is cancelled, so an old ticker ends at its next step.
    std::uint64_t tickerGeneration_ = 0;
    bool tickerRunning_ = false;
    std::int64_t tickersStarted_ = 0;
    std::uint64_t nextSubscriber_ = 1;
    std::map<std::uint64_t, AsyncStream<SessionInfo>::Continuation> statusSubscribers_;
    std::map<std::uint64_t, AsyncStream<AppLogLine>::Continuation> logSubscribers_;
    std::map<std::uint64_t, AsyncStream<PipelineEvent>::Continuation> eventSubscribers_;
    AppNetworkSettings settings_;
    AppSettings adminSettings_;
    AppAudioSettings audio_;
    std::int64_t seq_ = 0;
    // The delays of this session's sentences, as the live session keeps them: the mean delay
    // the live page shows is the mean of the delays its rows show.
    LatencyTracker latency_{20};
    VideoSpeakerSettings video_;
    std::optional<std::optional<std::string>> testPattern_;
    std::optional<std::optional<std::string>> testPatternBreath_;
    std::vector<JSON> demoCards_;
    std::string demoMode_ = "auto";
    std::map<std::string, std::vector<VideoFaceFrame>> demoFacesCache_;
    std::mt19937 random_;
};

using DemoEnginePtr = std::shared_ptr<DemoEngine>;

} // namespace kelvane
