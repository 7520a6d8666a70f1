#pragma once

// Rehearsing with recorded services: the test files are replayed as the session's input instead
// of the live one; when the test ends, the input that was set before comes back. It is the
// session's TestFilesController in the session's role table: each role operation enters the
// session's strand first. It sees the session only through its seam (Host), on the session's
// strand. The session's stop asks it whether a test file restarts the service (listening and
// the input monitor carry over then) and hands the end of a test back to it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "core/control/TestFilesController.hpp"
#include "core/pipeline/AudioSource.hpp"
#include "engine/recording/TestFiles.hpp"
#include "engine/seam/SessionHost.hpp"

namespace kelvane {

class SessionTestFiles : public TestFilesController {
public:
    // What the test files ask of the session beyond the shared operations.
    struct Host : SessionHost {
        virtual bool live() const = 0;
        // "device", "replay", … as the session's input is chosen now.
        virtual std::string inputKind() const = 0;
        // The configuration's own input while it is in force; none once the settings choose it.
        virtual AudioSourcePtr ownInput() const = 0;
        // The settings' input is in force from now on (a test file chose it); its description
        // is made anew.
        virtual void takeSettingsInput() = 0;
        // The input's description made anew after the settings changed it.
        virtual void describeInput() = 0;
        // Seconds into the replayed file the input has reached.
        virtual double replayPosition() const = 0;
        // Where the next start of the replay begins.
        virtual void setReplayFrom(double seconds) = 0;
        virtual Task<void> start() = 0;
        virtual Task<void> stop() = 0;
        // The running pipeline from `from` seconds into the file.
        virtual Task<void> restartPipeline(double from) = 0;
        // The cues hear of a jump in the file (back or ahead), when there are cues.
        virtual void cuesSeek(bool back) = 0;
    };

    // `executor`: the session's strand, where the role operations run. `dataFolder`: the folder
    // of the session's settings, which holds the data folder's test files.
    SessionTestFiles(Host& host, boost::asio::any_io_executor executor, std::filesystem::path dataFolder);
    SessionTestFiles(const SessionTestFiles&) = delete;
    SessionTestFiles& operator=(const SessionTestFiles&) = delete;

    // The role, from any executor.
    Task<Bytes> testFilesJSON() override;
    Task<void> playTestFile(std::string id) override;
    Task<void> playTestFile(std::string id, std::optional<double> from) override;
    Task<void> stopTestFile() override;
    Task<void> seekTestFile(double seconds) override;
    Task<std::optional<TestPlayerStatus>> testPlayerStatus() override;
    Task<std::optional<TestFileMedia>> testFileMedia(std::string id) override;

    // What the session asks on its strand.
    // A test file restarts the service: its stop keeps the test input.
    bool restarting() const { return restarting_; }
    // None unless a replay runs in a live service.
    std::optional<TestPlayerStatus> playerStatus() const;
    // Gives back the input that was set before the first test file; also at every stop that
    // is no test restart.
    void endTestFile();

private:
    std::vector<TestFiles::Folder> folders() const;
    // The file the replay input reads (or would read), if any.
    std::optional<std::filesystem::path> currentReplayURL() const;

    Host& host_;
    const boost::asio::any_io_executor executor_;
    const std::filesystem::path dataFolder_;
    bool restarting_ = false;
};

} // namespace kelvane
