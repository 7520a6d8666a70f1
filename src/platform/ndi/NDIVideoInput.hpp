#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/records/Clock.hpp"
#include "core/settings/VideoCrop.hpp"
#include "platform/ndi/NDIRuntime.hpp"
#include "platform/vision/VideoTestPattern.hpp"

namespace kelvane {

// A picture of the NDI video input.
struct NDIVideoFrame {
    std::shared_ptr<const VideoFrame> image;
    // Wall time at the start of the capture pass that received it.
    double wall = 0;
    int sourceWidth = 0;
    int sourceHeight = 0;
    // Analysis pictures are cut to the crop already; previews are the whole frame.
    bool cropped = false;
};

struct NDIVideoInputOptions {
    // Null: the process's runtime.
    const NDIRuntime* runtime = nullptr;
    // The wall clock that stamps frames and measures stalls; null: the system's.
    ClockPtr clock;
};

// The video of one NDI source, for the speaker recognition (pictures cut to the crop, at most
// 1024 wide, at most ten a second) and the operator's preview (the whole frame at most 640
// wide, twice a second, only while somebody asked within 5 s). State words "aus", "fehlt",
// "sucht", "empfaengt"; German log lines through `onLog`, never called with the lock held.
//
// Threads: every member may be called from any thread; the fields below `lock_` are guarded
// by it. One capture thread per start owns the finder and the receiver; it shares a `Run` with
// the input, holds the input weakly and changes state and pictures only while its run is not
// cancelled (lock_ first, then the run's lock). Stopped runs are joined by the next start and
// by the destructor, never by stop(), which returns at once.
class NDIVideoInput : public std::enable_shared_from_this<NDIVideoInput> {
public:
    using OnLog = std::function<void(const std::string&)>;
    using Frame = NDIVideoFrame;

    static constexpr int maxWidth = 1024;
    static constexpr int previewWidth = 640;
    static constexpr double convertInterval = 0.1;
    static constexpr double previewInterval = 0.5;
    static constexpr double silenceAfter = 3;
    static constexpr double previewWanted = 5;

    static std::shared_ptr<NDIVideoInput> create(std::string sourceName, OnLog onLog,
                                                 NDIVideoInputOptions options = {});
    ~NDIVideoInput();

    // Edition name followed by " (Bild)".
    static std::string receiverName();
    static bool isAvailable();

    const std::string& sourceName() const { return sourceName_; }
    std::string state() const;
    std::optional<Frame> latest() const;
    // Keeps previews coming for 5 s and returns the newest, however old.
    std::optional<Frame> preview();
    VideoCrop crop() const;
    void setCrop(const VideoCrop& crop);
    bool analysis() const;
    void setAnalysis(bool analysis);
    // Of the newest analysis picture, else of the newest preview, else (0, 0).
    std::pair<int, int> sourceSize() const;
    double fps() const;

    void start();
    void stop();

    // A BGRX or BGRA frame cut to `crop` and scaled to at most `widthLimit` wide (never up),
    // as RGB; none for another layout or a bad geometry.
    static std::optional<VideoFrame> convert(const std::uint8_t* data, int width, int height, int stride,
                                             std::uint32_t fourCC, int widthLimit, const VideoCrop& crop);

    struct Private {};
    NDIVideoInput(Private, std::string sourceName, OnLog onLog, NDIVideoInputOptions options);

private:
    struct Run {
        std::mutex lock;
        bool cancelled = false; // guarded by lock
    };
    struct Thread {
        std::shared_ptr<Run> run;
        std::thread thread;
    };

    static void capture(NDIAPI api, std::shared_ptr<Run> run, std::weak_ptr<NDIVideoInput> weak, std::string sourceName,
                        ClockPtr clock);
    void log(const std::string& line) const;
    static bool isCancelled(Run& run);
    void reap(bool all);

    const std::string sourceName_;
    const OnLog onLog_;
    const NDIRuntime& runtime_;
    const ClockPtr clock_;

    mutable std::mutex lock_;
    std::optional<Frame> latestFrame_;
    std::string stateValue_ = "aus";
    std::vector<double> frameTimes_;
    std::shared_ptr<Run> run_;
    VideoCrop cropValue_ = VideoCrop::full;
    bool analysisValue_ = true;
    std::optional<Frame> previewFrame_;
    double previewWantedUntil_ = 0;
    std::vector<Thread> threads_;
};

using NDIVideoInputPtr = std::shared_ptr<NDIVideoInput>;

} // namespace kelvane
