#pragma once

// The session recorder: one folder per recorded service below the recording folder, named by
// its local start minute, with audio.m4a, transcript.json, session.json, one
// transcript.<code>.vtt per language and cues.jsonl.
//
// An actor on a thread of its own: every awaited operation runs there, one at a time, so file
// and encoder work never holds up the engine strand or a network thread. The cue lines have a
// second thread, their only writer. Audio is written only while the switch and the scene both
// allow it; every stretch not recorded becomes silence of its length, so a position in
// audio.m4a is the session time. Transcript and log are checkpointed at most every 30 s, after
// a change; `finish()` writes everything once more and the subtitles.
//
// A full disk costs the audio first: from the first audio on, a megabyte is kept in the folder
// (.platzreserve) and given up when a write fails and at the finish, so the text of the service
// still fits. Each file that cannot be written is told once to whom reportFailuresTo() names.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/asio/steady_timer.hpp>

#include "core/recording/RecordingAudioFile.hpp"
#include "core/recording/RecordingLog.hpp"
#include "core/records/Clock.hpp"
#include "engine/recording/ServiceRecorder.hpp"
#include "platform/audio/SerialQueue.hpp"

namespace kelvane {

// The session folder cannot be created; the text is the system's.
class RecorderError : public std::runtime_error {
public:
    enum class Kind { cannotCreateDirectory };
    RecorderError(Kind kind, const std::string& description) : std::runtime_error(description), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

struct ServiceRecorderOptions {
    // None: the wall clock as the recording starts, carried on by the monotonic clock, so that
    // the times in session.json (the end, listeners, gaps, errors) stay the ones that passed
    // when the wall clock is stepped during a service.
    ClockPtr clock;
    // The AAC file writer of the platform when empty.
    RecordingAudioOpener openAudio;
    double checkpointSeconds = 30;
};

class ServiceFolderRecorder final : public ServiceRecorder, public std::enable_shared_from_this<ServiceFolderRecorder> {
public:
    using Options = ServiceRecorderOptions;

    // Picks and creates the session folder in `folder` and starts the checkpoints; writes no
    // file of the recording yet. Throws RecorderError.
    static std::shared_ptr<ServiceFolderRecorder> create(const std::filesystem::path& folder, double startedAt,
                                                         Options options = {});
    // What the session calls at the start of a recorded service.
    static RecorderFactory factory(Options options = {});
    ~ServiceFolderRecorder() override;

    const std::filesystem::path& directory() const { return directory_; }
    std::optional<std::string> folderName() const override { return directory_.filename().string(); }

    boost::asio::awaitable<void> append(AudioChunk chunk) override;
    boost::asio::awaitable<void> record(Sentence sentence) override;
    boost::asio::awaitable<void> noteError(std::string message) override;
    boost::asio::awaitable<void> noteScene(Scene scene, double at) override;
    boost::asio::awaitable<void> setEnabled(bool on) override;
    boost::asio::awaitable<void> noteListeners(std::map<std::string, std::int64_t> counts) override;
    boost::asio::awaitable<void> noteEngines(std::string translator,
                                             std::map<std::string, std::string> voices) override;
    void noteCue(const Cue& cue, double sessionTime) override;
    void noteShown(std::string id, std::optional<std::string> part, std::optional<double> assistantTime,
                   double sessionTime) override;
    boost::asio::awaitable<void> finish() override;
    void reportFailuresTo(FailureReports reports) override;

    // Writes transcript.json and session.json when something changed; false once finished.
    boost::asio::awaitable<bool> checkpoint();
    // Runs `purge` on the recorder's thread; failures become entries of this session's log.
    boost::asio::awaitable<void> purgeOlderThan(std::int64_t days) override;
    boost::asio::awaitable<bool> isRecording();
    boost::asio::awaitable<double> audioSeconds();
    boost::asio::awaitable<RecordingLog> sessionLog();
    // Returns when every cue line noted before has been written; not from the cue thread.
    void flushCues();

    // The folder name rule and its inverse.
    static std::string directoryName(double startedAt);
    static std::optional<double> date(std::string_view directoryName);
    // Deletes the session folders in `folder` whose name is older than `days` days before
    // `now`; entries that are links, files or other names are left alone, and a folder that
    // resolves to / or the home folder is refused. Throws std::runtime_error.
    static std::vector<std::filesystem::path> purge(const std::filesystem::path& folder, std::int64_t days, double now);

    // Silence is written in blocks of this length, so a long gap needs no long buffer.
    static constexpr double silenceBlockSeconds = 1;
    // A gap may reach this far past the wall time since the start; a chunk time beyond it is
    // taken as broken and the gap shortened.
    static constexpr double gapMarginSeconds = 60;

private:
    struct State;
    ServiceFolderRecorder(std::filesystem::path directory, double startedAt, Options options);

    template <class F> auto onQueue(F step) -> boost::asio::awaitable<decltype(step())>;
    void scheduleCheckpoint();
    void queueCueLine(JSON line);

    const std::filesystem::path directory_;
    const ClockPtr clock_;
    // Touched only on queue_.
    std::unique_ptr<State> state_;
    SerialQueue queue_;
    SerialQueue cueQueue_;
    boost::asio::steady_timer checkpointTimer_;
    const double checkpointSeconds_;
};

} // namespace kelvane
