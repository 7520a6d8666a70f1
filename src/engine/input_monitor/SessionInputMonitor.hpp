#pragma once

// The session's input outside a service and the input level: the monitor that opens the input
// for the meters and listening while no service runs, the meter holds that keep it open (a page
// that shows the level, the platform, an admin's meter, the interface's original, the sample
// recording), the level events of every chunk (the service's pump and the monitor alike) and
// the short test recording of the input.
//
// An area of the live session: it sees the session only through its Host, on the engine
// strand; the operations the window and the platform call from elsewhere enter that strand
// themselves. Its reading tasks run in the session's group and hold the area weakly.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/pipeline/AudioSource.hpp"
#include "core/records/PipelineEvent.hpp"
#include "core/voice/LevelMeter.hpp"
#include "engine/recording/TestRecordingBuffer.hpp"
#include "engine/seam/SessionHost.hpp"

namespace kelvane {

class TaskGroup;

class SessionInputMonitor : public std::enable_shared_from_this<SessionInputMonitor> {
public:
    template <class T> using Task = boost::asio::awaitable<T>;
    using Path = std::filesystem::path;

    struct Host : SessionHost {
        // A service runs: its pump reads the input and the monitor stays shut.
        virtual bool live() const = 0;
        // The service's pump reads the input now, so it feeds the test recording.
        virtual bool pumpRuns() const = 0;
        // A new source for the input the settings choose; none when there is none.
        virtual AudioSourcePtr makeAudioSource() = 0;
        // What every input chunk goes through first: the gain, the tap, listening and the
        // areas that take the input.
        virtual void hearInputChunk(AudioChunk& chunk) = 0;
        virtual void emit(PipelineEvent event) = 0;
        // Listening to the input keeps the monitor the last hold lets go of; whether it does.
        virtual bool listeningKeepsMonitor() = 0;
        // The input as the log names it ("Replay: predigt.wav").
        virtual std::string inputDescription() const = 0;
        // Where the test recording goes: the folder of the settings.
        virtual Path dataFolder() const = 0;
    };

    // `host` and `tasks` outlive the area; `executor` is the session's strand.
    static std::shared_ptr<SessionInputMonitor> create(Host& host, boost::asio::any_io_executor executor,
                                                       TaskGroup& tasks);
    struct Private {};
    SessionInputMonitor(Private, Host& host, boost::asio::any_io_executor executor, TaskGroup& tasks);

    // Outside a service: opens the input for the meters and listening; nothing while a
    // service runs or the monitor is open.
    void start();
    // Closes it; outside a service the level falls to 0.
    void stop();
    bool running() const { return source_ != nullptr; }
    // At the session's shutdown: the reading ends and the source stops, without an event.
    void shutdown();

    // A meter hold, by its holder's name. The first opens the input outside a service; the
    // last one's end closes what a hold opened (or leaves it to listening to the input).
    void hold(const std::string& holder, bool on);
    const std::set<std::string>& holders() const { return holders_; }
    // A service starts: its pump takes the input over, and no hold owns the monitor any more.
    void serviceStarts();
    // A service has ended: the holds open the input again.
    void serviceEnded();
    // Listening lets go of the monitor it opened: the holds keep it when there are any.
    void listeningReleases();

    // The window's and the platform's operations, from any executor.
    Task<void> setRunning(bool on);
    Task<void> setHold(std::string holder, bool on);

    // Input level events, at most 30 a second, each with the highest peak since the last.
    void noteLevel(double level);
    double level() const { return level_; }
    // The service ended: the level is 0 again (its events have said so already).
    void clearLevel() { level_ = 0; }

    // The pump's hand-over to a test recording; whether it still wants more.
    bool feedTestRecording(const std::vector<std::int16_t>& samples, double sampleRate);
    // The test recording without the limit asked of a caller: a live enrolment takes up to 120 s.
    Task<Path> recordTestClip(double seconds);
    const std::optional<TestRecordingBuffer>& testRecording() const { return testRecording_; }
    const std::optional<Path>& testRecordingURL() const { return testRecordingURL_; }

private:
    void startForHold();
    void handleChunk(AudioChunk chunk, std::uint64_t generation);
    static Task<void> runMonitor(std::weak_ptr<SessionInputMonitor> weak, AsyncStream<AudioChunk> input,
                                 std::uint64_t generation);
    static Task<void> runTestRecordingReader(std::weak_ptr<SessionInputMonitor> weak, AsyncStream<AudioChunk> input);

    Host& host_;
    const boost::asio::any_io_executor executor_;
    TaskGroup& tasks_;
    AudioSourcePtr source_;
    // Generation of the monitor's reading task; stopping the monitor raises it.
    std::uint64_t generation_ = 0;
    std::set<std::string> holders_;
    bool holdStartedMonitor_ = false;
    double level_ = 0;
    PeakAccumulator peaks_{1.0 / 30};
    std::optional<TestRecordingBuffer> testRecording_;
    std::optional<Path> testRecordingURL_;
};

} // namespace kelvane
