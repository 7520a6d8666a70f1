#pragma once

// Online sending of the Kanzelfunk edition: the service goes out through the account's platform
// instead of the built-in web server. The model holds the send path, the wish to send, the live
// link (WebSocket /ws/mac-sender) with its outgoing audio buffer, ping and level, everything the
// platform reports back, the reconnect with a growing wait and the fallback to the local session
// after 20 s without link, the schedule with its automatic start on the platform's clock, the
// current listener link, the account's speakers for the local web API, and the listeners that
// take the platform's voices to the audio-interface outputs as a visitor would.
//
// Thread safety: all state lives on the strand given at creation; operations may be awaited from
// any executor and enter it first. Only the audio buffer (AudioBuffer) is touched from the
// session's audio threads, under its own lock. The token is never logged.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/url/url.hpp>

#include "core/http/HTTPClient.hpp"
#include "core/http/WebSocketClient.hpp"
#include "core/pipeline/WaitingClock.hpp"
#include "core/platform_client/GateMode.hpp"
#include "core/platform_client/LiveSessionPort.hpp"
#include "core/platform_client/PlatformAudioBlocker.hpp"
#include "core/platform_client/PlatformMessage.hpp"
#include "core/platform_client/PlatformSettings.hpp"
#include "core/platform_client/PlatformSpeaker.hpp"
#include "core/platform_client/PlatformStatus.hpp"
#include "core/platform_client/PlatformView.hpp"
#include "core/platform_client/ScheduleEvent.hpp"
#include "core/platform_client/TempoSetting.hpp"
#include "core/util/JSONFwd.hpp"
#include "core/util/TaskGroup.hpp"

namespace kelvane {

// One link's outgoing side, shared with the audio threads: what is sent before the socket is
// open waits here and goes first, in order. Any thread; a lock of its own.
class SenderLink {
public:
    void attach(WebSocketConnectionPtr connection);
    void text(std::string payload);
    void binary(std::string payload);
    void sendClose(std::uint16_t code);
    // Messages sent on this link since it was made (text and binary), for the benchmarks.
    std::uint64_t sent() const;

private:
    struct Waiting {
        bool binary = false;
        std::string payload;
    };
    mutable std::mutex mutex_;
    WebSocketConnectionPtr connection_; // guarded by mutex_
    std::vector<Waiting> waiting_;      // guarded by mutex_
    std::optional<std::uint16_t> end_;  // guarded by mutex_
    std::uint64_t sent_ = 0;            // guarded by mutex_
};

using SenderLinkPtr = std::shared_ptr<SenderLink>;

// The outgoing audio: every input chunk raises the level; once the platform has greeted the
// link, it is cut into 100 ms blocks at 16 kHz that go out as binary messages, sent after the
// lock is released.
class AudioBuffer {
public:
    void push(std::span<const std::int16_t> samples, double rate);
    // The peak since the last call, and starts again at 0.
    double levelCollect();
    // Sets the link the blocks go to and drops the remainder of an earlier link.
    void connect(SenderLinkPtr link);
    void disconnect();
    bool connected() const;

private:
    mutable std::mutex mutex_;
    PlatformAudioBlocker blocker_; // guarded by mutex_
    LevelMeter meter_;             // guarded by mutex_
    SenderLinkPtr link_;           // guarded by mutex_
};

using AudioBufferPtr = std::shared_ptr<AudioBuffer>;

struct PlatformModelOptions {
    HTTPClient http{};
    // Trusted instead of the system's CA store for the WebSocket links (tests).
    std::optional<std::string> trustedCaPem{};
    WaitingClockPtr clock{};
    PlatformSettingsPtr settings{};
    // The running session; none in a demonstration.
    std::function<LiveSessionPortPtr()> session{};
    // The account server's base address, read before each link and request.
    std::function<boost::urls::url()> basis{};
    // The account's token, read before each link and request.
    std::function<std::optional<std::string>()> access{};
    std::function<void(const std::string& line)> log{};
};

class PlatformModel : public std::enable_shared_from_this<PlatformModel> {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    using Path = PlatformPath;
    using Phase = PlatformPhase;
    using Sentence = PlatformSentence;

    static constexpr double fallbackLimit = 20;
    static constexpr double pingPacer = 15;
    static constexpr double levelTickSeconds = 5;
    static constexpr double schedulePacer = 30;
    static constexpr const char* fallbackText =
        "Verbindung zum Konto länger weg – läuft lokal weiter (Handys im WLAN). Online-Zuhörer hören nichts mehr.";
    static constexpr const char* otherDeviceText =
        "Gerade sendet schon ein anderes Gerät dieser Gemeinde. Bitte dort zuerst stoppen.";
    static constexpr const char* withoutAccountText = "Zuerst im Konto anmelden (Seite Konto).";

    static std::shared_ptr<PlatformModel> create(boost::asio::any_io_executor strand, PlatformModelOptions options);
    ~PlatformModel();

    // At application start, in this order.
    Task<void> bridgeConnect();
    Task<void> accessPacerStart();
    Task<void> schedulePacerStart();

    Task<void> setPath(Path path);
    Task<void> setScheduleAutostart(bool an);
    Task<void> launch();
    Task<void> stopSending();
    // The technician's start of the service: online when the send path says so, else local.
    Task<void> sessionStart();
    Task<void> extend(int minutes);
    Task<void> torSet(GateMode mode);
    Task<void> tempoSet(TempoSetting tempo);
    Task<void> speakerChoose(std::string id);
    Task<void> guardDiscard();
    Task<void> speakerNewLaden();
    // The speaker list for the local web API (the bridge's reader).
    Task<std::string> speakerJSON();
    // What the card and the API show.
    Task<JSON> stateJSON();
    Task<PlatformView> view();
    // Ends every task and link; the model does nothing afterwards.
    void shutDown();

    const AudioBufferPtr& audioBuffer() const { return audioBuffer_; }

    // The parts below run on the strand only; tests call them there.
    bool active() const;
    void messageProcess(const PlatformMessage& message);
    void connectionLost();
    void connect();
    void disconnect();
    void activateFallback(const std::string& text);
    void startSend(bool withLanguages);
    Task<void> scheduleQueriesOnce();
    void autostartCheck(bool running);
    // One poll; the wait before the next.
    Task<double> accessQueriesOnce();
    Task<void> speakerLaden(std::string access);
    std::string speakerJSONNow();

    // Read on the strand (tests, benchmarks).
    Path path() const { return path_; }
    bool scheduleAutostart() const { return scheduleAutostart_; }
    GateMode gateMode() const { return gateMode_; }
    const TempoSetting& tempo() const { return tempo_; }
    const std::optional<ScheduleEvent>& event() const { return event_; }
    const std::optional<ScheduleNotice>& endBald() const { return endBald_; }
    const std::optional<std::pair<std::string, std::string>>& guard() const { return guard_; }
    std::optional<double> extendedUntil() const { return extendedUntil_; }
    const Phase& phase() const { return phase_; }
    const std::optional<PlatformStatus>& status() const { return status_; }
    bool interpreter() const { return interpreter_; }
    const std::vector<PlatformSpeaker>& speaker() const { return speaker_; }
    const std::string& activeSpeaker() const { return activeSpeaker_; }
    const std::vector<Sentence>& lastSentences() const { return lastSentences_; }
    const std::optional<std::string>& listenersURL() const { return listenersURL_; }
    const std::optional<std::string>& listenersDisplay() const { return listenersDisplay_; }
    const std::optional<std::string>& notice() const { return notice_; }
    bool fallbackActive() const { return fallbackActive_; }
    double serverOffset() const { return serverOffset_; }
    const std::set<std::string>& autoStarted() const { return autoStarted_; }
    const std::optional<ScheduleEvent>& startEvent() const { return startEvent_; }
    bool wanted() const { return wanted_; }
    bool started() const { return started_; }
    int attempts() const { return attempts_; }
    const SenderLinkPtr& link() const { return link_; }
    // The listeners of the audio-interface outputs, by language.
    std::vector<std::string> listenerLanguages() const;

    static std::string phaseText(const Phase& phase);

private:
    class Listener;

    PlatformModel(boost::asio::any_io_executor strand, PlatformModelOptions options);

    template <class T> Task<T> inStrand(Task<T> task);
    void setPathInStrand(Path path);
    void startInStrand();
    void stopInStrand();
    void inputBind(bool an);
    void accessPacerStartInStrand();
    void schedulePacerStartInStrand();
    void outputPacerStart();
    void sendText(const std::string& payload);
    void torSetInStrand(GateMode mode);
    void tempoSetInStrand(const TempoSetting& tempo);
    void speakerChooseInStrand(const std::string& id);
    void stopSequence(Phase phase);
    void log(const std::string& line) const;
    std::optional<std::string> access() const;
    boost::urls::url basis() const;
    LiveSessionPortPtr session() const;

    static Task<void> received(std::weak_ptr<PlatformModel> weak, std::uint64_t nr, std::string address,
                               std::string access, SenderLinkPtr link);
    static Task<void> pingLoop(std::weak_ptr<PlatformModel> weak, std::uint64_t nr, WaitingClockPtr clock);
    static Task<void> levelLoop(std::weak_ptr<PlatformModel> weak, std::uint64_t nr, WaitingClockPtr clock);
    static Task<void> reconnect(std::weak_ptr<PlatformModel> weak, double wait, WaitingClockPtr clock);
    static Task<void> scheduleLoop(std::weak_ptr<PlatformModel> weak, std::uint64_t nr, WaitingClockPtr clock);
    static Task<void> accessLoop(std::weak_ptr<PlatformModel> weak, std::uint64_t nr, WaitingClockPtr clock);
    static Task<void> outputLoop(std::weak_ptr<PlatformModel> weak, std::uint64_t nr, WaitingClockPtr clock);
    static Task<void> startMessage(std::weak_ptr<PlatformModel> weak, bool withLanguages);
    static Task<void> inputSet(std::weak_ptr<PlatformModel> weak, bool an);

    boost::asio::any_io_executor strand_;
    PlatformModelOptions options_;
    TaskGroup tasks_;
    // The links' tasks, cancelled as a whole by disconnect() (the numbers keep stale ones quiet).
    std::unique_ptr<TaskGroup> linkTasks_;
    bool ended_ = false;

    Path path_ = Path::local;
    bool scheduleAutostart_ = true;
    GateMode gateMode_ = GateMode::auto_;
    TempoSetting tempo_{TempoSetting::Mode::auto_, TempoSetting::BaseTempo::normal, true};
    std::optional<ScheduleEvent> event_;
    std::optional<ScheduleNotice> endBald_;
    std::optional<std::pair<std::string, std::string>> guard_;
    std::optional<double> extendedUntil_;
    Phase phase_;
    std::optional<PlatformStatus> status_;
    bool interpreter_ = false;
    std::vector<PlatformSpeaker> speaker_;
    std::string activeSpeaker_{PlatformSpeaker::automatic};
    std::vector<Sentence> lastSentences_;
    std::optional<std::string> listenersURL_;
    std::optional<std::string> listenersDisplay_;
    std::optional<std::string> notice_;
    bool fallbackActive_ = false;
    SenderLinkPtr link_;
    double serverOffset_ = 0;
    std::set<std::string> autoStarted_;
    std::optional<ScheduleEvent> startEvent_;
    bool wanted_ = false;
    bool started_ = false;
    PlatformFallback fallback_{fallbackLimit};
    int attempts_ = 0;
    AudioBufferPtr audioBuffer_ = std::make_shared<AudioBuffer>();
    bool triedWithoutLanguages_ = false;

    // Each loop holds the number it was started with; a new start or a stop raises it.
    std::uint64_t linkNr_ = 0;
    std::uint64_t accessNr_ = 0;
    std::uint64_t scheduleNr_ = 0;
    std::uint64_t outputNr_ = 0;
    // The output-language task's own state.
    bool outputAn_ = false;
    std::map<std::string, std::shared_ptr<Listener>> listener_;
};

using PlatformModelPtr = std::shared_ptr<PlatformModel>;

std::string_view toString(PlatformModel::Path path);

} // namespace kelvane
