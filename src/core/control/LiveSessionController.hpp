#pragma once

// The one interface through which the web server, the JSON API and the show-control side
// reach the live session. The live session of the engine and the demonstration session
// implement it.
//
// Every operation but `events` is awaited; an implementation is an actor and runs each
// operation on its own executor. Arguments are taken by value because they live in the
// coroutine frame. "Bytes" results are UTF-8 JSON (or audio/picture data) that the server
// passes on unchanged.
//
// The operations without a body here must be implemented; the others answer as a session
// that lacks the feature: reads give an empty value, writes fail with
// ControllerError::unavailable and a German text naming the feature.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/ablauf/Ablauf.hpp"
#include "core/control/ControllerError.hpp"
#include "core/control/ProPresenterTestResult.hpp"
#include "core/control/Role.hpp"
#include "core/control/TestFileMedia.hpp"
#include "core/cues/Cue.hpp"
#include "core/cues/VorausschauPause.hpp"
#include "core/pipeline/LogLine.hpp"
#include "core/pipeline/PipelineEvent.hpp"
#include "core/pipeline/Scene.hpp"
#include "core/pipeline/Sentence.hpp"
#include "core/pipeline/SessionInfo.hpp"
#include "core/pipeline/SourceLanguage.hpp"
#include "core/pipeline/TestPlayerStatus.hpp"
#include "core/propresenter/GlossarySuggestion.hpp"
#include "core/propresenter/PlaylistMapping.hpp"
#include "core/propresenter/ProPresenterService.hpp"
#include "core/propresenter/ProPresenterStatus.hpp"
#include "core/propresenter/SlideContext.hpp"
#include "core/speakers/VideoVorschauBild.hpp"
#include "core/text/GlossaryEntry.hpp"
#include "core/util/AsyncStream.hpp"

namespace kelvane {

class DenkFeed;

struct StatusWithLog {
    SessionInfo status;
    // Oldest first.
    std::vector<LogLine> log;
};

// Raw audio of one voice lane: each element is 4 bytes little-endian sample rate, then
// signed 16-bit little-endian mono samples.
struct PCMSubscription {
    std::string id;
    AsyncStream<std::string> frames;
};

class LiveSessionController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Bytes = std::string;
    using Path = std::filesystem::path;

    virtual ~LiveSessionController() = default;

    // ---- status and events ----
    virtual Task<SessionInfo> status() = 0;
    virtual Task<StatusWithLog> statusWithLog() = 0;
    // Returns at once: a new stream of every event emitted from now on.
    virtual AsyncStream<PipelineEvent> events() = 0;
    // Sentences with seq > since, the last `limit` of them, oldest first.
    virtual Task<std::vector<Sentence>> sentences(std::int64_t since, std::int64_t limit) = 0;

    // ---- session control ----
    virtual Task<void> start() = 0;
    virtual Task<void> pause() = 0;
    virtual Task<void> resume() = 0;
    virtual Task<void> stop() = 0;
    virtual Task<void> setScene(Scene scene) = 0;
    virtual Task<void> setSourceLanguage(SourceLanguage source) = 0;
    virtual Task<void> setLanguage(std::string code, bool active) = 0;
    virtual Task<void> setRecording(bool on) = 0;
    virtual Task<void> setHints(std::string text) = 0;

    // ---- audience and metering ----
    // Every clientConnected is followed by exactly one clientDisconnected with the same values.
    virtual Task<void> clientConnected(std::string language, bool audio) = 0;
    virtual Task<void> clientDisconnected(std::string language, bool audio) = 0;
    virtual Task<void> audioHeartbeat(std::string language, std::string client);
    virtual Task<void> adminAudioHeartbeat(std::string language, std::string client);
    virtual Task<void> adminAudioSignOff(std::string language, std::string client);
    virtual Task<void> setOutputMetering(bool on);
    virtual Task<void> setAdminInputMeter(std::string client, bool on);

    // ---- settings, glossary, authentication ----
    virtual Task<Bytes> settingsJSON() = 0;
    // Throws on a body it cannot apply.
    virtual Task<Bytes> updateSettings(Bytes json) = 0;
    virtual Task<std::vector<GlossaryEntry>> glossary() = 0;
    virtual Task<void> setGlossary(std::vector<GlossaryEntry> entries) = 0;
    // admin before technik; an empty configured password never matches; never read.
    virtual Task<std::optional<Role>> checkPassword(std::string password) = 0;
    // admin, technik, read in this order; empty never matches.
    virtual Task<std::optional<Role>> checkToken(std::string token) = 0;
    // A text that changes whenever the password of `role` changes (credentials::passwordStamp),
    // empty when the role has no password; none when the session cannot tell. The server ends
    // the login sessions of a role whose stamp changed.
    virtual Task<std::optional<std::string>> passwordStamp(Role role);

    virtual Task<void> setSourceAuto(bool on);

    // ---- audio devices, voices, raw audio ----
    virtual Task<Bytes> audioDevicesJSON();
    virtual Task<Bytes> elevenLabsVoicesJSON();
    virtual Task<Bytes> appleVoicesJSON();
    virtual Task<Bytes> elevenLabsAccountJSON();
    virtual Task<std::optional<PCMSubscription>> pcmSubscribe(std::string language);
    virtual Task<void> pcmUnsubscribe(std::string language, std::string id);
    virtual Task<Bytes> ndiSourcesJSON(double timeout);
    virtual Task<Path> audioTestRecord(double seconds);
    virtual Task<std::optional<Path>> audioTestRecordingURL();
    virtual Task<Bytes> listenJSON(Bytes json);
    virtual Task<Bytes> interfaceOutputJSON();
    virtual Task<Bytes> setInterfaceOutput(Bytes json);
    virtual Task<Bytes> videoSprecherJSON();
    virtual Task<Bytes> setVideoSprecher(Bytes json);
    // The latest preview of the stage video with the faces found; none without a picture.
    virtual Task<std::optional<VideoVorschauBild>> videoVorschau();

    // ---- test files, costs ----
    virtual Task<Bytes> testFilesJSON();
    virtual Task<void> playTestFile(std::string id);
    virtual Task<void> stopTestFile();
    virtual Task<void> playTestFile(std::string id, std::optional<double> from);
    virtual Task<void> seekTestFile(double seconds);
    virtual Task<std::optional<TestPlayerStatus>> testPlayerStatus();
    // The video that belongs to the test file; none when it has none.
    virtual Task<std::optional<TestFileMedia>> testFileMedia(std::string id);
    virtual Task<Bytes> costsJSON();

    // ---- speaker cards ----
    virtual Task<Bytes> speakersJSON();
    virtual Task<Bytes> saveSpeaker(Bytes json);
    virtual Task<Bytes> deleteSpeaker(std::string id);
    virtual Task<Bytes> setSpeakerMode(std::string mode);
    virtual Task<Bytes> enrollSpeaker(std::string id, Bytes audio, std::string fileExtension);
    virtual Task<Bytes> enrollSpeakerLive(std::string id, double seconds);
    virtual Task<Bytes> cloneSpeakerVoice(std::string id, Bytes audio, std::string fileExtension, bool consent,
                                          bool enroll, std::optional<double> start, std::optional<double> end);
    virtual Task<Bytes> checkCloneSample(std::string id, Bytes audio, std::string fileExtension,
                                         std::optional<double> start, std::optional<double> end);
    virtual Task<Bytes> deleteSpeakerClone(std::string id, std::string voiceID);
    virtual Task<Bytes> setSpeakerPhoto(std::string id, Bytes image);
    virtual Task<Bytes> deleteSpeakerPhoto(std::string id);
    virtual Task<std::optional<Path>> speakerPhotoFile(std::string id);
    virtual Task<Bytes> importSpeakers(Bytes json);
    virtual Task<Bytes> speakerCardsJSON();

    // ---- remote control ----
    virtual Task<std::string> remoteToken();
    virtual Task<std::string> regenerateRemoteToken();
    virtual Task<Bytes> remote(std::string action, std::optional<std::string> argument);

    // ---- ProPresenter ----
    virtual Task<std::optional<ProPresenterStatus>> propresenterStatus();
    virtual Task<ProPresenterTestResult> propresenterTest(std::string host, int port);
    virtual Task<std::vector<ProPresenterPlaylist>> propresenterPlaylists(bool reload);
    virtual Task<PlaylistMapping> propresenterMapping();
    // Stores and returns the mapping; bad JSON is a badRequest.
    virtual Task<PlaylistMapping> setPropresenterMapping(Bytes json);
    virtual Task<SlideContext> propresenterRefresh();
    virtual Task<std::optional<SlideContext>> propresenterContext();
    // Image data of the slide's thumbnail.
    virtual Task<Bytes> propresenterThumbnail(std::int64_t index);
    virtual Task<std::vector<GlossarySuggestion>> propresenterSuggestions();

    // ---- pronunciation, diagnostics ----
    virtual Task<Bytes> pronunciationInfoJSON();
    virtual Task<Bytes> startDiagnosticsUpload();
    virtual Task<Bytes> diagnosticsUploadJSON();
    virtual Task<Bytes> pronunciationSuggest(Bytes json);
    virtual Task<Bytes> pronunciationPreview(Bytes json);
    virtual Task<std::optional<Bytes>> pronunciationPreviewAudio(std::string id);

    // ---- logs and folders ----
    virtual Task<std::optional<Path>> recordingsFolder();
    // The name of the folder in recordingsFolder() that the running service records into; none
    // while no service records. A reader of the archive that also takes the running session's
    // own sentences leaves this folder out, so that the service does not count twice.
    virtual Task<std::optional<std::string>> runningRecording();
    virtual Task<std::optional<Path>> logFolder();
    // The last `limit` lines of statusWithLog, oldest first; a negative limit counts as 0.
    virtual Task<std::vector<LogLine>> recentLog(std::int64_t limit);
    // Adds a line to the session's log as the session's own logging does. Named apart from
    // the session's synchronous note(level, message), which has the same arguments.
    virtual Task<void> noteLine(LogLevel level, std::string message);

    // ---- cues and look-ahead ----
    virtual Task<std::vector<Cue>> recentCues(std::int64_t limit, std::optional<double> after);
    virtual Task<VorausschauPause> vorausschauPause();
    virtual Task<VorausschauPause> setVorausschauPause(bool paused, std::optional<std::string> von);
    // The reasoning feed of the look-ahead and director; none without one. It guards itself,
    // so callers may read and follow it from any thread.
    virtual Task<std::shared_ptr<DenkFeed>> denkFeed();

    // ---- running order ----
    struct AblaufGesetzt {
        Ablauf ablauf;
        std::vector<std::string> warnungen;
    };
    virtual Task<Ablauf> ablauf();
    // Parses, stores and passes on a running order; Ablauf::Fehler for invalid input.
    virtual Task<AblaufGesetzt> setAblauf(Bytes json);
    // Marks an entry (or one of its parts) as shown; the identifiers marked so far.
    virtual Task<std::vector<std::string>> ablaufGezeigt(std::string id, std::optional<std::string> teil,
                                                         std::optional<double> t);
    // The entries shown on screen, as the cue coordinator keeps them.
    virtual Task<std::vector<std::string>> ablaufGezeigtListe();
    virtual Task<std::vector<std::string>> ablaufWarnungen();

    // ---- glossary suggestions ----
    // Proposed glossary entries (names, terms, mishearings) from the running session and the
    // newest `sessions` recordings, as one JSON object; minCount is the fewest occurrences of a
    // name or term. Both are clamped by the implementation.
    virtual Task<Bytes> glossarySuggestions(std::int64_t sessions, std::int64_t minCount);
};

using LiveSessionControllerPtr = std::shared_ptr<LiveSessionController>;

} // namespace kelvane
