#pragma once

// A speaker's enrolment sample recorded from the session's input, started and stopped by the
// operator and ended by itself at three minutes: the audio as the pipeline hears it (input
// gain included), written as a WAV file into the data folder, which the speaker cards page then
// checks and enrols from as if it had been chosen.
//
// An area of the live session: it sees the session only through its Host, on the engine
// strand. The file is written off the strand by a task of the session's group that holds the
// area weakly.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "engine/seam/SessionHost.hpp"

namespace kelvane {

struct AppSampleRecording;
struct AudioChunk;
class TaskGroup;

class SessionSampleRecording : public std::enable_shared_from_this<SessionSampleRecording> {
public:
    template <class T> using Task = boost::asio::awaitable<T>;

    struct Host : SessionHost {
        // The input as the status names it ("Replay: predigt.wav").
        virtual std::string inputDescription() const = 0;
        // Why no input can be recorded; none when one is chosen.
        virtual std::optional<std::string> missingInput() const = 0;
        // Holds the input open outside a service (the meter hold of the recording), or lets go.
        virtual void holdInput(bool on) = 0;
        // Where the recordings go: the folder of the settings.
        virtual std::filesystem::path dataFolder() const = 0;
    };

    struct State {
        // Raised at each start; a file written for an older number is not announced.
        std::uint64_t number = 0;
        bool running = false;
        // The recording has ended and its file is being written.
        bool saving = false;
        std::vector<std::int16_t> samples;
        // Of the first chunk; chunks at another rate (an input changed midway) are left out.
        double sampleRate = 0;
        // The input as it was described at the start, for the polls while it runs.
        std::string input;
        std::optional<std::filesystem::path> file;
        double fileSeconds = 0;
        std::optional<std::string> error;
    };

    static constexpr double limit = 180;

    // `host` and `tasks` outlive the area.
    static std::shared_ptr<SessionSampleRecording> create(Host& host, TaskGroup& tasks);
    struct Private {};
    SessionSampleRecording(Private, Host& host, TaskGroup& tasks) : host_(host), tasks_(tasks) {}

    AppSampleRecording status() const;
    // A refusal (one under way, one being saved, no input) answers the status with its text.
    AppSampleRecording start();
    // Waits for the file; a second stop, or one after the bound, only reports.
    Task<AppSampleRecording> stop();
    // Every input chunk, in the pump or the monitor; reaching the bound ends the recording.
    void feed(const AudioChunk& chunk);

    const State& state() const { return state_; }

private:
    // "Sample-Aufnahmen/Sample <local minute>-<number>.wav" in the data folder.
    std::filesystem::path file() const;
    static Task<void> write(std::weak_ptr<SessionSampleRecording> weak, std::uint64_t number,
                            std::vector<std::int16_t> samples, double sampleRate, std::filesystem::path file);

    Host& host_;
    TaskGroup& tasks_;
    State state_;
};

} // namespace kelvane
