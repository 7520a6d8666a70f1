#pragma once

// The one model behind every window, page and menu of the desktop application. It reaches the
// engine only through AppEngine: six long-running tasks mirror the engine's status, log,
// pipeline events and change history, the window's visibility and a 2-second statistics
// clock into properties the views observe, and every user action goes through here.
//
// Thread safety: a QObject of the GUI thread; every property is read and written there. Engine
// calls never block it: each is spawned on the engine's executor and its result comes back
// as a queued call, dropped when the model is gone. Answers of one operation that arrive out
// of order are dropped by a request counter per operation, so a slower older answer never
// overwrites a newer one. A property's NOTIFY signal goes out only when its value changes.

#include <QCoreApplication>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <QtQml/qqmlregistration.h>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/co_spawn.hpp>

#include "app/UserDefaults.hpp"
#include "app/base/AppPage.hpp"
#include "app/base/LiveSentence.hpp"
#include "app/model/AddressMonitor.hpp"
#include "app/model/AppPlatform.hpp"
#include "app/model/MeterState.hpp"
#include "app/model/RecordListModel.hpp"
#include "core/pipeline/TimerClock.hpp"
#include "engine/diagnostics/SystemStats.hpp"
#include "engine/session/Resume.hpp"
#include "engine/window/AppEngine.hpp"

class QJSEngine;
class QQmlEngine;

namespace kelvane {

class AccountView;
class PlatformCard;
class KelvaneConnectionsModel;

// What the model is made of. Only `engine` and `executor` are required.
struct AppModelSetup {
    AppEnginePtr engine;
    // Where engine calls and the engine's streams run.
    boost::asio::any_io_executor executor;
    // --port; it wins over the stored port for this run.
    std::optional<int> port;
    // The resume file; none with --demo or --no-start.
    ResumeStorePtr resumeStore;
    std::vector<std::string> arguments;
    // None: Qt timers and the wall clock.
    TimerClockPtr clock;
    // None: the desktop through Qt.
    AppPlatformPtr platform;
    // None: kept in memory.
    UserDefaultsPtr defaults;
    // The machine's figures (none: SystemStats::read), its local IPv4 address (none: the
    // system's), the system's default input device, the languages the recognizer can hear
    // and whether a service key is set ("claude", "elevenlabs"; none: the process's keys).
    std::function<SystemStats::Reading()> readStats;
    std::function<std::optional<std::string>()> localIPv4Address;
    std::function<std::optional<std::string>()> defaultInputUID;
    std::function<std::vector<SourceLanguage>()> audibleLanguages;
    std::function<bool(const std::string&)> serviceSet;
    // The product edition; none: the process's.
    std::optional<bool> kanzelfunk;
    // The address monitor's probes, own addresses, local name and network watch; none: the
    // system's (tests and the demo use loopback only).
    std::optional<AddressChecker> addressChecker;
    std::function<std::vector<OwnAddress>()> ownAddresses;
    std::function<std::optional<std::string>()> localName;
    PathWatchFactory pathWatch;
};

class AppModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool serverRunning READ serverRunning NOTIFY serverRunningChanged)
    Q_PROPERTY(bool serverStarting READ serverStarting NOTIFY serverStartingChanged)
    Q_PROPERTY(int port READ port NOTIFY portChanged)
    Q_PROPERTY(QString publicAddress READ publicAddressText NOTIFY publicAddressChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
    Q_PROPERTY(bool sessionLive READ sessionLive NOTIFY sessionLiveChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
    Q_PROPERTY(QString scene READ sceneText NOTIFY sceneChanged)
    Q_PROPERTY(QString source READ sourceText NOTIFY sourceChanged)
    Q_PROPERTY(qint64 listeners READ listeners NOTIFY listenersChanged)
    Q_PROPERTY(qint64 readers READ readers NOTIFY readersChanged)
    Q_PROPERTY(QString partialText READ partialTextText NOTIFY partialTextChanged)
    Q_PROPERTY(QString controlLanguage READ controlLanguageText NOTIFY controlLanguageChanged)
    Q_PROPERTY(QObject* sentences READ sentencesModel CONSTANT)
    Q_PROPERTY(QObject* logLines READ logLinesModel CONSTANT)
    Q_PROPERTY(QObject* lanes READ lanesModel CONSTANT)
    Q_PROPERTY(QString audioKind READ audioKindText NOTIFY audioKindChanged)
    Q_PROPERTY(int audioChannel READ audioChannel NOTIFY audioChannelChanged)
    Q_PROPERTY(bool ndiSearching READ ndiSearching NOTIFY ndiSearchingChanged)
    Q_PROPERTY(bool audioSaved READ audioSaved NOTIFY audioSavedChanged)
    Q_PROPERTY(int inputChannelCount READ inputChannelCount NOTIFY devicesChanged)
    Q_PROPERTY(double inputLevel READ inputLevel NOTIFY inputLevelChanged)
    Q_PROPERTY(double silentSeconds READ silentSeconds NOTIFY silentSecondsChanged)
    Q_PROPERTY(double interfaceRMS READ interfaceRMS NOTIFY interfaceRMSChanged)
    Q_PROPERTY(QString undoTitle READ undoTitleText NOTIFY undoTitleChanged)
    Q_PROPERTY(QString redoTitle READ redoTitleText NOTIFY redoTitleChanged)
    Q_PROPERTY(QString historyHint READ historyHintText NOTIFY historyHintChanged)
    Q_PROPERTY(QImage videoPreview READ videoPreview NOTIFY videoPreviewChanged)
    Q_PROPERTY(QSizeF videoPreviewSource READ videoPreviewSource NOTIFY videoPreviewSourceChanged)
    Q_PROPERTY(bool videoPreviewMissing READ videoPreviewMissing NOTIFY videoPreviewMissingChanged)
    Q_PROPERTY(int cardsVersion READ cardsVersion NOTIFY cardsVersionChanged)
    Q_PROPERTY(double cpuPercent READ cpuPercent NOTIFY cpuPercentChanged)
    Q_PROPERTY(double memoryMB READ memoryMB NOTIFY memoryMBChanged)
    Q_PROPERTY(double freeMemoryMB READ freeMemoryMB NOTIFY freeMemoryMBChanged)
    Q_PROPERTY(bool setupShow READ setupShow WRITE setSetupShow NOTIFY setupShowChanged)
    Q_PROPERTY(bool addressCopied READ addressCopied NOTIFY addressCopiedChanged)
    Q_PROPERTY(QString serverURL READ serverURLText NOTIFY addressesChanged)
    // The settings as the admin pages edit them, by their keys ("translator" → "topic"), and
    // why the last change at each control did not take, by the control (a setting's path).
    Q_PROPERTY(QVariantMap settings READ settings NOTIFY settingsChanged)
    Q_PROPERTY(QVariantMap changeFailures READ changeFailuresMap NOTIFY changeFailuresChanged)
    // The account and the online-sending card of the Kanzelfunk edition (online/AppModelOnline.cpp).
    Q_PROPERTY(kelvane::AccountView* account READ accountObject CONSTANT)
    Q_PROPERTY(kelvane::PlatformCard* online READ onlineObject CONSTANT)
    Q_MOC_INCLUDE("app/account/AccountView.hpp")
    Q_MOC_INCLUDE("app/online/PlatformCard.hpp")

public:
    // The object the engine was readied with (prepareQmlEngine); the shell owns it.
    static AppModel* create(QQmlEngine* engine, QJSEngine*);
    static constexpr std::size_t sentenceLimit = 50;
    static constexpr std::size_t logLimit = 500;
    static constexpr double quitLimit = 5.0;

    explicit AppModel(AppModelSetup setup, QObject* parent = nullptr);
    ~AppModel() override;

    // Server.
    bool serverRunning() const { return serverRunning_; }
    bool serverStarting() const { return serverStarting_; }
    int port() const { return port_; }
    const std::string& publicAddress() const { return publicAddress_; }
    const std::optional<std::string>& lastError() const { return lastError_; }
    void setPort(int port);
    void setPublicAddress(std::string address);

    // Session.
    const SessionInfo& status() const { return status_; }
    bool sessionLive() const { return sessionLive_; }
    bool paused() const { return paused_; }
    Scene scene() const { return scene_; }
    const SourceLanguage& source() const { return source_; }
    const std::vector<SourceLanguage>& audibleLanguages() const { return audibleLanguages_; }
    qint64 listeners() const { return listeners_; }
    qint64 readers() const { return readers_; }
    ResourceLevel resourceLevel() const { return resourceLevel_; }
    const std::string& partialText() const { return partialText_; }
    const std::vector<LiveSentence>& sentences() const { return sentences_.rows(); }
    const std::string& controlLanguage() const { return controlLanguage_; }
    void setControlLanguage(std::string code);
    // "Leeren" on the live page: the list and the partial text, nothing goes to the engine.
    void clearSentences();
    const LatencyReport& latency() const { return latency_; }
    const std::vector<AppLogLine>& logLines() const { return logLines_.rows(); }

    // Audio input.
    const std::string& audioKind() const { return audioKind_; }
    const std::optional<std::string>& audioDeviceUID() const { return audioDeviceUID_; }
    int audioChannel() const { return audioChannel_; }
    const std::string& ndiSource() const { return ndiSource_; }
    const std::string& replayFile() const { return replayFile_; }
    const std::vector<AudioDeviceInfo>& devices() const { return devices_; }
    const std::vector<NDISourceInfo>& ndiSources() const { return ndiSources_; }
    bool ndiSearching() const { return ndiSearching_; }
    bool audioSaved() const { return audioSaved_; }
    // The page edits these before saveAudioSettings().
    void setAudioKind(std::string kind);
    void setAudioDeviceUID(std::optional<std::string> uid);
    void setAudioChannel(int channel);
    void setNdiSource(std::string source);
    void setReplayFile(std::string path);

    double inputLevel() const { return inputLevel_; }
    const MeterState& meter() const { return meter_; }
    double lastLoud() const { return lastLoud_; }
    // Whether any sound came since the input meter last started or the model began: before
    // that, a silence shorter than the warning's is no signal either.
    bool loudSeen() const { return loudSeen_; }
    double silentSeconds() const { return silentSeconds_; }
    int inputMeterViews() const { return inputMeterViews_; }
    bool inputMeterOn() const { return inputMeterOn_; }

    // Voices and interface outputs.
    const std::vector<LaneStatus>& lanes() const { return lanes_.rows(); }
    RecordListModel<LaneStatus>& laneRows() { return lanes_; }
    RecordListModel<LiveSentence>& sentenceRows() { return sentences_; }
    RecordListModel<AppLogLine>& logRows() { return logLines_; }
    const std::map<std::string, LaneLevel>& laneLive() const { return laneLive_; }
    const std::map<std::string, MeterState>& laneMeters() const { return laneMeters_; }
    const InterfaceOutputSettings& interfaceSettings() const { return interfaceSettings_; }
    // A page's edit; it shows at once and is sent with saveInterfaceOutput.
    void setInterfaceSettings(InterfaceOutputSettings settings);
    const std::vector<OutputDeviceInfo>& outputDevices() const { return outputDevices_; }
    double interfaceRMS() const { return interfaceRMS_; }
    const std::map<std::string, double>& interfaceLinePeaks() const { return interfaceLinePeaks_; }
    const MeterState& interfaceMeter() const { return interfaceMeter_; }
    const ListenStatus& listen() const { return listen_; }

    // History, picture, statistics, pages.
    const std::optional<std::string>& undoTitle() const { return undoTitle_; }
    const std::optional<std::string>& redoTitle() const { return redoTitle_; }
    const std::optional<std::string>& historyHint() const { return historyHint_; }
    const std::optional<AppVideoSpeaker>& videoSpeaker() const { return videoSpeaker_; }
    const QImage& videoPreview() const { return videoPreview_; }
    QSizeF videoPreviewSource() const { return videoPreviewSource_; }
    bool videoPreviewMissing() const { return videoPreviewMissing_; }
    const std::vector<VideoFaceFrame>& videoFaces() const { return videoFaces_; }
    int cardsVersion() const { return cardsVersion_; }
    double cpuPercent() const { return cpuPercent_; }
    double memoryMB() const { return memoryMB_; }
    double freeMemoryMB() const { return freeMemoryMB_; }
    bool setupShow() const { return setupShow_; }
    void setSetupShow(bool show);
    const std::optional<AppPage>& pageWish() const { return pageWish_; }
    void setPageWish(std::optional<AppPage> page);
    bool addressCopied() const { return addressCopied_; }
    AddressMonitor& addresses() { return *addresses_; }
    // This computer's own addresses, as the address monitor reads them.
    std::vector<OwnAddress> ownAddresses() const { return ownAddresses_(); }
    // Made on first use (connections/AppModelConnections.cpp).
    KelvaneConnectionsModel& connections();
    // The account and the online-sending card, made on first use (online/AppModelOnline.cpp).
    AccountView* accountObject();
    PlatformCard* onlineObject();
    const AppEnginePtr& engine() const { return engine_; }
    AppPlatform& platform() const { return *platform_; }
    UserDefaults& defaults() const { return *defaults_; }
    TimerClock& clock() const { return *clock_; }
    const TimerClockPtr& clockPtr() const { return clock_; }
    // Whether a service key is stored ("claude", "elevenlabs").
    bool serviceSet(const std::string& kind) const { return serviceSet_(kind); }
    const std::vector<std::string>& arguments() const { return arguments_; }
    bool kanzelfunk() const { return kanzelfunk_; }

    // Resume (for the shell and tests)
    const std::optional<ResumePlan>& pendingResume() const { return pendingResume_; }
    bool resumeWritable() const { return resumeWritable_; }
    bool resuming() const { return resuming_; }
    bool hasResumeRecorder() const { return resume_ != nullptr; }

    // Mirroring.
    void applyStatus(const SessionInfo& info);
    void appendLog(AppLogLine line);
    void handleEvent(const PipelineEvent& event);
    void checkControlLanguage();
    void sampleStats();
    ResumeState resumeSnapshot() const;
    void updateInputMeter();
    // A view that shows the input meter came on screen (+1) or left it (−1).
    void inputMeterShown(bool shown);

    // Start-up.
    void checkSetupAssistant();
    void loadAudioSettings(std::function<void()> done = {});
    // The input's settings read anew (kind, device, channel, NDI source, replay file).
    void reloadAudioInput();
    void resumeAfterStart(std::function<void()> done = {});

    // Server, session, quit.
    void startServer();
    void stopServer();
    void setOnlineAccess(bool on);
    std::string serverURL() const;
    std::optional<std::string> localNetworkURL() const;
    using AddressConfig = kelvane::AddressConfig;
    AddressConfig addressConfig() const;
    // The address this computer opens (the hint's alternative, when it has one).
    std::string openableBase() const;
    void openAdmin(const std::string& fragment = "");
    void openVoiceSettings();
    void copyAddress();
    void resetAdminPassword();
    void saveNetworkSettings();
    void startSession();
    void pauseSession();
    void resumeSession();
    void stopSession();
    // The on-device translator's model, on the operator's go (the status carries its progress).
    void installTranslationModel();
    void setScene(Scene scene);
    void undo();
    void repeat();
    void historyHintShow(std::string text);
    void refreshLatency();
    // Ends the engine's work within quitLimit seconds; `done` runs once on the GUI thread.
    void shutdown(std::function<void()> done = {});

    // Audio input and listening.
    void refreshAudioDevices();
    void searchNDISources();
    int inputChannelCount() const;
    void chooseReplayFile();
    void saveAudioSettings();
    void refreshAudibleLanguages();
    void setSourceLanguage(const std::string& code);
    void setListening(bool on);
    void setListenSource(const std::string& source);
    void setListenVolume(double volume);

    // Interface outputs and speaker by picture.
    void refreshOutputDevices();
    void saveInterfaceOutput(InterfaceOutputSettings settings, bool debounce);
    void setVoicesMetering(bool on);
    void setInterfaceMetering(bool on);
    void videoSpeakerChange(std::optional<bool> enabled, std::optional<std::string> ndiSource);
    // Throws std::runtime_error when the patch cannot be encoded; nothing is sent then.
    void videoCropChange(std::optional<VideoCrop> requestedCrop, std::optional<std::string> raster);
    void videoPreviewLoad(std::function<void()> done = {});
    // The engine's state, stored only when it differs; an answer overtaken by a change is
    // dropped. `done` runs on the GUI thread in any case (AppModelPicture.cpp).
    void videoSpeakerLoad(std::function<void()> done = {});
    // No picture, no faces, no missing-picture mark.
    void videoPreviewClear();
    void setupDoneRemember();

    // Settings by their path (AppModelSettings.cpp): a change at "translator.topic" is merged
    // as the admin page's would be; its refusal is that control's change failure. The settings
    // are read again after it and after every change the history records (an admin page's too).
    const QVariantMap& settings() const { return settings_; }
    Q_INVOKABLE void setSetting(const QString& path, const QVariant& value, const QString& description = QString());
    void refreshSettings(std::function<void()> done = {});

    // Runs an engine operation on the engine's executor and hands its result to `done` on
    // the GUI thread, unless the model is gone by then. An operation that throws passes the
    // error instead. Public for the models the app model owns.
    // `op` takes the whole engine or the one role it uses (`[](SpeakerEngine& e) {...}`).
    template <class T, class Op> void call(Op op, std::function<void(AppModel&, std::exception_ptr, T)> done)
    {
        callEngine<T>([op = std::move(op)](AppEngine& e) mutable { return onRole(op, e); }, std::move(done));
    }
    // As call(), for operations without a result.
    template <class Op> void run(Op op, std::function<void(AppModel&, std::exception_ptr)> done = {})
    {
        runEngine([op = std::move(op)](AppEngine& e) mutable { return onRole(op, e); }, std::move(done));
    }

    // Why the last change made at a control did not take, in the error's own words
    // ("settings.json nicht gespeichert: Datenplatte voll"); empty once a change there took. One
    // entry per control ("eingang", "predigtsprache", "online", "video", "sprachen", "bonjour",
    // "plattform", "konto"), shown beside it while the control is back at the stored value.
    std::string changeFailure(const std::string& control) const;
    // Takes the outcome of a change at `control`: an error becomes its failure, none clears it.
    // True when the change failed; the caller then reads the stored value back.
    bool changeOutcome(const std::string& control, std::exception_ptr error);

Q_SIGNALS:
    void serverRunningChanged();
    void serverStartingChanged();
    void portChanged();
    void publicAddressChanged();
    void lastErrorChanged();
    void statusChanged();
    void sessionLiveChanged();
    void pausedChanged();
    void sceneChanged();
    void sourceChanged();
    void audibleLanguagesChanged();
    void listenersChanged();
    void readersChanged();
    void resourceLevelChanged();
    void partialTextChanged();
    void controlLanguageChanged();
    void latencyChanged();
    void audioKindChanged();
    void audioDeviceUIDChanged();
    void audioChannelChanged();
    void ndiSourceChanged();
    void replayFileChanged();
    void devicesChanged();
    void ndiSourcesChanged();
    void ndiSearchingChanged();
    void audioSavedChanged();
    void inputLevelChanged();
    void lastLoudChanged();
    void silentSecondsChanged();
    void laneLiveChanged();
    void interfaceSettingsChanged();
    void outputDevicesChanged();
    void interfaceRMSChanged();
    void interfaceLinePeaksChanged();
    void listenChanged();
    void undoTitleChanged();
    void redoTitleChanged();
    void historyHintChanged();
    void videoSpeakerChanged();
    void changeFailuresChanged();
    void videoPreviewChanged();
    void videoPreviewSourceChanged();
    void videoPreviewMissingChanged();
    void videoFacesChanged();
    void cardsVersionChanged();
    void cpuPercentChanged();
    void memoryMBChanged();
    void freeMemoryMBChanged();
    void setupShowChanged();
    void pageWishChanged();
    void addressCopiedChanged();
    // serverURL may have changed (status, public address, port).
    void addressesChanged();
    void shutdownFinished();
    void settingsChanged();

private:
    using Signal = void (AppModel::*)();
    template <class T> bool assign(T& member, T value, Signal signal)
    {
        if (member == value) return false;
        member = std::move(value);
        Q_EMIT(this->*signal)();
        return true;
    }
    double now() const { return clock_->now(); }
    void log(LogLevel level, std::string message);
    // A fresh number for the next request of `operation`; an answer whose number is no longer
    // the latest is dropped.
    std::uint64_t request(const std::string& operation) { return ++requests_[operation]; }
    bool latest(const std::string& operation, std::uint64_t number) const;
    // Reads the answer of `op` into `member`, unless it failed or a newer request of
    // `operation` overtook it.
    template <class T, class Op>
    void readLatest(const std::string& operation, T AppModel::* member, Signal changed, Op op)
    {
        const auto number = request(operation);
        call<T>(std::move(op), [operation, number, member, changed](AppModel& m, std::exception_ptr error, T value) {
            if (error || !m.latest(operation, number)) return;
            m.assign(m.*member, std::move(value), changed);
        });
    }
    void observeResume();
    void observeState(const SessionInfo& status);
    void startTasks();
    void startTask();
    template <class T> void follow(std::function<boost::asio::awaitable<AsyncStream<T>>(AppEngine&)> open,
                                   std::function<void(AppModel&, T)> each);
    template <class T> void callEngine(std::function<boost::asio::awaitable<T>(AppEngine&)> op,
                                       std::function<void(AppModel&, std::exception_ptr, T)> done);
    void runEngine(std::function<boost::asio::awaitable<void>(AppEngine&)> op,
                   std::function<void(AppModel&, std::exception_ptr)> done);
    // Calls `op` with the engine's object for the first role it takes, or with the engine.
    template <class Op> static auto onRole(Op& op, AppEngine& e)
    {
        if constexpr (std::is_invocable_v<Op&, AppEngine&>)
            return op(e);
        else if constexpr (std::is_invocable_v<Op&, ServerEngine&>)
            return op(e.serverEngine());
        else if constexpr (std::is_invocable_v<Op&, StatusEngine&>)
            return op(e.statusEngine());
        else if constexpr (std::is_invocable_v<Op&, ServiceEngine&>)
            return op(e.serviceEngine());
        else if constexpr (std::is_invocable_v<Op&, AudioEngine&>)
            return op(e.audioEngine());
        else if constexpr (std::is_invocable_v<Op&, HistoryEngine&>)
            return op(e.historyEngine());
        else if constexpr (std::is_invocable_v<Op&, VideoSpeakerEngine&>)
            return op(e.videoSpeakerEngine());
        else if constexpr (std::is_invocable_v<Op&, SpeakerEngine&>)
            return op(e.speakerEngine());
        else if constexpr (std::is_invocable_v<Op&, AccountEngine&>)
            return op(e.accountEngine());
        else if constexpr (std::is_invocable_v<Op&, OnlineEngine&>)
            return op(e.onlineEngine());
        else if constexpr (std::is_invocable_v<Op&, CouplingEngine&>)
            return op(e.couplingEngine());
        else if constexpr (std::is_invocable_v<Op&, SpeechModelEngine&>)
            return op(e.speechModelEngine());
        else {
            static_assert(std::is_invocable_v<Op&, SettingsEngine&>, "an operation takes the engine or one role");
            return op(e.settingsEngine());
        }
    }
    void scheduleStats();
    void sendInputMeter(bool on);
    void sendNextInputMeter();
    void historyResultApply(bool ok, const std::string& hintText);
    void setMetering(bool& flag, bool on);
    void setStatusSourceAuto(bool automatic);
    static QString q(const std::string& text) { return QString::fromStdString(text); }
    QString publicAddressText() const { return q(publicAddress_); }
    QString lastErrorText() const { return q(lastError_.value_or("")); }
    QString sceneText() const { return q(std::string(toString(scene_))); }
    QString sourceText() const { return q(source_.rawValue); }
    QString partialTextText() const { return q(partialText_); }
    QString controlLanguageText() const { return q(controlLanguage_); }
    QString audioKindText() const { return q(audioKind_); }
    QString undoTitleText() const { return q(undoTitle_.value_or("")); }
    QString redoTitleText() const { return q(redoTitle_.value_or("")); }
    QString historyHintText() const { return q(historyHint_.value_or("")); }
    QString serverURLText() const { return q(serverURL()); }
    QVariantMap changeFailuresMap() const;
    void takeSettings(QVariantMap next);
    QObject* sentencesModel() { return &sentences_; }
    QObject* logLinesModel() { return &logLines_; }
    QObject* lanesModel() { return &lanes_; }
    void deleteAccountObjects();

    const AppEnginePtr engine_;
    const boost::asio::any_io_executor executor_;
    const std::optional<int> givenPort_;
    const std::vector<std::string> arguments_;
    const TimerClockPtr clock_;
    const AppPlatformPtr platform_;
    const UserDefaultsPtr defaults_;
    const std::function<SystemStats::Reading()> readStats_;
    const std::function<std::optional<std::string>()> localIPv4Address_;
    const std::function<std::optional<std::string>()> defaultInputUID_;
    const std::function<std::vector<SourceLanguage>()> audibleLanguagesRead_;
    const std::function<bool(const std::string&)> serviceSet_;
    const bool kanzelfunk_;

    bool serverRunning_ = false;
    bool serverStarting_ = false;
    int port_ = 8080;
    std::string publicAddress_;
    std::optional<std::string> lastError_;

    SessionInfo status_;
    bool statusSeen_ = false;
    bool sessionLive_ = false;
    bool paused_ = false;
    Scene scene_ = Scene::pause;
    SourceLanguage source_;
    std::vector<SourceLanguage> audibleLanguages_;
    qint64 listeners_ = 0;
    qint64 readers_ = 0;
    ResourceLevel resourceLevel_ = ResourceLevel::green;
    std::string partialText_;
    RecordListModel<LiveSentence> sentences_;
    std::string controlLanguage_ = "en";
    LatencyReport latency_;

    std::string audioKind_ = "device";
    std::optional<std::string> audioDeviceUID_;
    int audioChannel_ = 0;
    std::string ndiSource_;
    std::string replayFile_;
    std::vector<AudioDeviceInfo> devices_;
    std::vector<NDISourceInfo> ndiSources_;
    bool ndiSearching_ = false;
    bool audioSaved_ = false;

    double inputLevel_ = 0;
    MeterState meter_;
    double lastLoud_ = 0;
    bool loudSeen_ = false;
    double silentSeconds_ = 0;
    int inputMeterViews_ = 0;
    bool inputMeterOn_ = false;
    // Switches of the input meter, sent one after another.
    std::vector<bool> inputMeterQueue_;
    bool inputMeterSending_ = false;

    RecordListModel<LaneStatus> lanes_;
    std::map<std::string, LaneLevel> laneLive_;
    double laneLiveAt_ = 0;
    std::map<std::string, MeterState> laneMeters_;
    bool outputMeteringOn_ = false;

    InterfaceOutputSettings interfaceSettings_;
    std::vector<OutputDeviceInfo> outputDevices_;
    double interfaceRMS_ = 0;
    std::map<std::string, double> interfaceLinePeaks_;
    MeterState interfaceMeter_;
    bool interfaceMeteringOn_ = false;
    ClockTimerPtr interfaceSaveTimer_;
    std::uint64_t interfaceSaveGeneration_ = 0;
    double interfaceChangedAt_ = 0;

    ListenStatus listen_;
    bool listenVolumeDragging_ = false;
    ClockTimerPtr listenVolumeTimer_;

    std::string keptLanguage_;
    double keptAt_ = 0;
    std::optional<std::string> controlFallbackFrom_;
    std::optional<std::string> controlFallbackTo_;

    std::unique_ptr<ResumeRecorder> resume_;
    std::optional<ResumePlan> pendingResume_;
    bool resumeWritable_ = true;
    bool resuming_ = false;

    std::optional<std::string> undoTitle_;
    std::optional<std::string> redoTitle_;
    std::optional<std::string> historyHint_;
    ClockTimerPtr historyHintTimer_;

    std::optional<AppVideoSpeaker> videoSpeaker_;
    QImage videoPreview_;
    QSizeF videoPreviewSource_{0, 0};
    bool videoPreviewMissing_ = false;
    std::vector<VideoFaceFrame> videoFaces_;
    int cardsVersion_ = 0;

    double cpuPercent_ = 0;
    double memoryMB_ = 0;
    double freeMemoryMB_ = 0;
    SystemStats stats_;
    ClockTimerPtr statsTimer_;
    RecordListModel<AppLogLine> logLines_;

    bool setupShow_ = false;
    std::optional<AppPage> pageWish_;
    bool addressCopied_ = false;
    AddressMonitor* addresses_;
    std::function<std::vector<OwnAddress>()> ownAddresses_;
    // Made and deleted where its type is known (AppModelConnections.cpp).
    std::unique_ptr<KelvaneConnectionsModel, void (*)(KelvaneConnectionsModel*)> connections_{nullptr, nullptr};
    AccountView* account_ = nullptr;
    PlatformCard* online_ = nullptr;

    std::map<std::string, std::uint64_t> requests_;
    std::map<std::string, std::string> changeFailures_;
    QVariantMap settings_;
    // The answer to the picture's change number `number` of request("videoSprecher").
    void takeVideoSpeakerAnswer(std::uint64_t number, std::exception_ptr error, std::optional<AppVideoSpeaker> answer);
    // Cleared when the model goes: the engine streams' tasks then end with their next element.
    const std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    bool shuttingDown_ = false;
};

// Template members.

template <class T> void AppModel::callEngine(std::function<boost::asio::awaitable<T>(AppEngine&)> op,
                                             std::function<void(AppModel&, std::exception_ptr, T)> done)
{
    QPointer<AppModel> self(this);
    auto engine = engine_;
    boost::asio::co_spawn(
        executor_, [engine, op = std::move(op)]() -> boost::asio::awaitable<T> { co_return co_await op(*engine); },
        [self, done = std::move(done)](std::exception_ptr error, T value) mutable {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, done = std::move(done), error, value = std::move(value)]() mutable {
                    if (self && done) done(*self, error, std::move(value));
                },
                Qt::QueuedConnection);
        });
}

} // namespace kelvane
