#pragma once

// The one interface through which a user interface (the desktop window, the demonstration
// mode) drives the live system: the web server, the session, audio in and out, languages,
// the change history, speaker recognition from the picture, speaker cards and clones, and
// the coupling with the sibling applications. A user interface holds the engine only as this
// interface and never reaches the session, the server or the stores.
//
// It is the union of the roles that desktop pages drive on their own (coupling, speaker by
// picture, speaker cards; each in a header of its own) and of the operations below; a page or
// a test engine that needs one role depends on that role alone.
//
// An implementation is an actor: its operations run one at a time and are awaited. Only
// startServer throws; every other operation answers a value or a message text, so a window
// never has to catch. The three streams (statusStream, logStream, events) are plain calls
// that return at once; each call makes a new stream for one consumer. Their buffers keep only
// the newest values, so a window that stops reading cannot make the engine grow.
//
// Operations up to stopInputMonitor must be implemented; the rest, and every operation of the
// roles, have a default that answers as an engine without the feature.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/pipeline/LogLevel.hpp"
#include "core/pipeline/LogLine.hpp"
#include "core/pipeline/PipelineEvent.hpp"
#include "core/pipeline/Scene.hpp"
#include "core/pipeline/SessionInfo.hpp"
#include "core/pipeline/SourceLanguage.hpp"
#include "core/speakers/VoicePlan.hpp"
#include "core/util/AsyncStream.hpp"
#include "core/voice/InterfaceOutputSettings.hpp"
#include "core/voice/InterfaceOutputStatus.hpp"
#include "core/voice/LatencyTracker.hpp"
#include "core/voice/ListenStatus.hpp"
#include "core/voice/OutputDeviceInfo.hpp"
#include "engine/KontoEngine.hpp"
#include "engine/KopplungEngine.hpp"
#include "engine/SprecherEngine.hpp"
#include "engine/VideoSprecherEngine.hpp"
#include "platform/audio/AudioDeviceInfo.hpp"
#include "platform/ndi/NDISourceInfo.hpp"

namespace kelvane {

// One line of the session log as a window lists it. Each value gets an identifier of its
// own, so two lines made from the same log record are different values.
struct AppLogLine {
    AppLogLine(double t_, LogLevel level_, std::string message_);
    static AppLogLine from(const LogLine& line) { return AppLogLine(line.t, line.level, line.message); }

    std::string id;
    // Seconds since 1970.
    double t = 0;
    LogLevel level = LogLevel::info;
    std::string message;

    bool operator==(const AppLogLine&) const = default;
};

struct AppNetworkSettings {
    std::int64_t port = 8080;
    std::string publicAddress;
    bool operator==(const AppNetworkSettings&) const = default;
};

// The session's audio input, as the settings name its parts.
struct AppAudioSettings {
    std::string kind;
    std::optional<std::string> deviceUID;
    std::int64_t channel = 0;
    std::string ndiSource;
    std::optional<std::string> replayFile;
    bool operator==(const AppAudioSettings&) const = default;
};

// What the voice pages need to show voice readiness.
struct AppVoiceSetup {
    // Language codes in table order.
    std::vector<std::string> languages;
    VoicePlan plan;
    bool operator==(const AppVoiceSetup&) const = default;
};

// What Undo and Redo would do next: the titles of those changes, absent when there is none.
struct AppVerlaufStand {
    std::optional<std::string> widerrufen;
    std::optional<std::string> wiederholen;
    bool operator==(const AppVerlaufStand&) const = default;
};

struct AppVerlaufErgebnis {
    bool ok = false;
    // What was undone or redone, why nothing happened, or the failure.
    std::string hinweis;
    // The area the step changed; absent when no step was carried out.
    std::optional<std::string> bereich;
    bool operator==(const AppVerlaufErgebnis&) const = default;
};

class AppEngine : public KopplungEngine, public VideoSprecherEngine, public SprecherEngine, public KontoEngine {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Bytes = std::string;
    using Path = std::filesystem::path;

    virtual ~AppEngine() = default;

    // Server.
    // Throws LiveEngineError (or passes on the cancellation of the waiting caller).
    virtual Task<void> startServer(int port) = 0;
    virtual Task<void> stopServer() = 0;

    // Streams to the window; each returns at once.
    // The status at once, then about once a second; only the newest one waits for a reader.
    virtual AsyncStream<SessionInfo> statusStream() = 0;
    // The session's recent lines, then each new one; the newest 1000 wait for a reader.
    virtual AsyncStream<AppLogLine> logStream() = 0;
    // Every pipeline event; the newest 1000 wait for a reader.
    virtual AsyncStream<PipelineEvent> events() = 0;

    // Settings and session.
    virtual Task<AppNetworkSettings> networkSettings() = 0;
    virtual Task<void> saveNetworkSettings(AppNetworkSettings settings) = 0;
    virtual Task<void> resetAdminPassword() = 0;
    virtual Task<SessionInfo> status() = 0;
    virtual Task<void> start() = 0;
    virtual Task<void> pause() = 0;
    virtual Task<void> resume() = 0;
    virtual Task<void> stop() = 0;
    virtual Task<void> setScene(Scene scene) = 0;
    virtual Task<LatencyReport> latencyReport() = 0;
    virtual Task<std::vector<AudioDeviceInfo>> audioDevices() = 0;
    virtual Task<std::vector<NDISourceInfo>> ndiSources() = 0;
    virtual Task<AppAudioSettings> audioSettings() = 0;
    virtual Task<void> saveAudioSettings(AppAudioSettings settings) = 0;
    virtual Task<void> startInputMonitor() = 0;
    virtual Task<void> stopInputMonitor() = 0;

    // Meters, listening, languages (defaults: nothing happens)
    virtual Task<void> setInputMeterVisible(bool visible);
    // Absent: unchanged.
    virtual Task<ListenStatus> setListening(std::optional<bool> on, std::optional<double> volume);
    // The default ignores the source and answers as the two-argument form.
    virtual Task<ListenStatus> setListening(std::optional<bool> on, std::optional<double> volume,
                                            std::optional<std::string> source);
    virtual Task<void> setOutputMetering(bool on);
    virtual Task<void> keepLanguage(std::string code);
    virtual Task<void> setOnlineAccess(bool on);
    virtual Task<void> restoreSpeakerMode(std::string mode);
    virtual Task<void> restoreSourceLanguage(SourceLanguage source);
    virtual Task<void> setPredigtsprache(std::string code, bool automatisch);
    virtual Task<AppVoiceSetup> voiceSetup();
    // The number of connected visitors; absent while no server runs.
    virtual Task<std::optional<std::int64_t>> reloadVisitors();
    virtual Task<InterfaceOutputSettings> interfaceOutputSettings();
    virtual Task<std::vector<OutputDeviceInfo>> outputDevices();
    virtual Task<std::optional<InterfaceOutputStatus>> saveInterfaceOutput(InterfaceOutputSettings settings);

    // Change history.
    // The default stream ends at once.
    virtual Task<AsyncStream<AppVerlaufStand>> verlaufBeobachten();
    virtual Task<AppVerlaufErgebnis> rueckgaengig();
    virtual Task<AppVerlaufErgebnis> wiederholen();
};

using AppEnginePtr = std::shared_ptr<AppEngine>;

} // namespace kelvane
