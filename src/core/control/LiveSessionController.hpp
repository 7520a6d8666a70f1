#pragma once

// The one interface through which the web server, the JSON API and the show-control side
// reach the live session. The live session of the engine and the demonstration session
// implement it.
//
// It is the union of roles, each in a header of its own (session status, session control,
// glossary, speaker cards, speaker by picture, remote, ProPresenter, cues, running order,
// training),
// and of the operations below that no part calls as a group of their own yet. Code that
// calls one role depends on that role alone, and a test fake implements just it; the live
// session and the mock session implement the union.
//
// Every operation but `events` is awaited; an implementation is an actor and runs each
// operation on its own executor. Arguments are taken by value because they live in the
// coroutine frame. "Bytes" results are UTF-8 JSON (or audio/picture data) that the server
// passes on unchanged.
//
// The operations declared "= 0" must be implemented; the others answer as a session
// that lacks the feature: reads give an empty value, writes fail with
// ControllerError::unavailable and a German text naming the feature.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/control/ControllerError.hpp"
#include "core/control/CueController.hpp"
#include "core/control/DiagnosticsController.hpp"
#include "core/control/GlossaryController.hpp"
#include "core/control/InterfaceOutputsController.hpp"
#include "core/control/LiveSessionControllerFwd.hpp"
#include "core/control/ProPresenterController.hpp"
#include "core/control/RemoteController.hpp"
#include "core/control/Role.hpp"
#include "core/control/RunningOrderController.hpp"
#include "core/control/SessionControlController.hpp"
#include "core/control/SessionStatusController.hpp"
#include "core/control/SpeakerController.hpp"
#include "core/control/TestFileMedia.hpp"
#include "core/control/TrainingController.hpp"
#include "core/control/VideoSpeakerController.hpp"
#include "core/coupling/PlaybackState.hpp"
#include "core/records/LogLine.hpp"
#include "core/records/TestPlayerStatus.hpp"
#include "core/util/AsyncStream.hpp"

namespace kelvane {

// Raw audio of one voice lane: each element is 4 bytes little-endian sample rate, then
// signed 16-bit little-endian mono samples.
struct PCMSubscription {
    std::string id;
    AsyncStream<std::string> frames;
};

class LiveSessionController : public SessionStatusController,
                              public SessionControlController,
                              public GlossaryController,
                              public SpeakerController,
                              public VideoSpeakerController,
                              public RemoteController,
                              public ProPresenterController,
                              public CueController,
                              public RunningOrderController,
                              public TrainingController,
                              public InterfaceOutputsController,
                              public DiagnosticsController {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Bytes = std::string;
    using Path = std::filesystem::path;

    virtual ~LiveSessionController() = default;

    // Audience and metering.
    // Every clientConnected is followed by exactly one clientDisconnected with the same values.
    virtual Task<void> clientConnected(std::string language, bool audio) = 0;
    virtual Task<void> clientDisconnected(std::string language, bool audio) = 0;
    virtual Task<void> audioHeartbeat(std::string language, std::string client);
    virtual Task<void> adminAudioHeartbeat(std::string language, std::string client);
    virtual Task<void> adminAudioSignOff(std::string language, std::string client);
    virtual Task<void> setOutputMetering(bool on);
    virtual Task<void> setAdminInputMeter(std::string client, bool on);

    // Settings, authentication.
    virtual Task<Bytes> settingsJSON() = 0;
    // Throws on a body it cannot apply.
    virtual Task<Bytes> updateSettings(Bytes json) = 0;
    // admin before technician; an empty configured password never matches; never read.
    virtual Task<std::optional<Role>> checkPassword(std::string password) = 0;
    // admin, technician, read in this order; empty never matches.
    virtual Task<std::optional<Role>> checkToken(std::string token) = 0;
    // A text that changes whenever the password of `role` changes (credentials::passwordStamp),
    // empty when the role has no password; none when the session cannot tell. The server ends
    // the login sessions of a role whose stamp changed.
    virtual Task<std::optional<std::string>> passwordStamp(Role role);

    // Audio devices, voices, raw audio.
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

    // Test files, costs.
    virtual Task<Bytes> testFilesJSON();
    virtual Task<void> playTestFile(std::string id);
    virtual Task<void> stopTestFile();
    virtual Task<void> playTestFile(std::string id, std::optional<double> from);
    virtual Task<void> seekTestFile(double seconds);
    virtual Task<std::optional<TestPlayerStatus>> testPlayerStatus();
    // The video that belongs to the test file; none when it has none.
    virtual Task<std::optional<TestFileMedia>> testFileMedia(std::string id);
    virtual Task<Bytes> costsJSON();

    // Pronunciation.
    virtual Task<Bytes> pronunciationInfoJSON();
    virtual Task<Bytes> pronunciationSuggest(Bytes json);
    virtual Task<Bytes> pronunciationPreview(Bytes json);
    virtual Task<std::optional<Bytes>> pronunciationPreviewAudio(std::string id);

    // Logs and folders.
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
    // The playback app's state as the coupling hub took it (a full state or a new position);
    // its song order feeds the AI director.
    virtual Task<void> playbackChanged(PlaybackStand stand);

    // Glossary suggestions.
    // Proposed glossary entries (names, terms, mishearings) from the running session and the
    // newest `sessions` recordings, as one JSON object; minCount is the fewest occurrences of a
    // name or term. Both are clamped by the implementation.
    virtual Task<Bytes> glossarySuggestions(std::int64_t sessions, std::int64_t minCount);
};

} // namespace kelvane
