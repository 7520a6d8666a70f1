#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/pipeline/AudioSource.hpp"
#include "platform/media/ReplayError.hpp"
#include "platform/media/ReplayPacer.hpp"

namespace kelvane {

// Plays a media file into the pipeline as if it were live: decoded, converted to 16 kHz
// mono 16-bit, cut into chunks of 0.1 s and released at real time times `speed`,
// optionally only between `from` and `to` (seconds of the file). The time axis starts at
// 0 at the start position. The stream finishes at the end of the stretch; errors finish
// it early and go to the standard error stream and to `onLog`.
//
// Copies share one replay: stop() on any copy stops the replay another copy started.
// Thread safety: start() and stop() may be called from any thread; the settings are
// read by start() and belong to the caller.
class ReplayInput final : public AudioSource {
public:
    using OnLog = std::function<void(const std::string&)>;

    static constexpr double sampleRate = 16000.0;
    static constexpr double chunkSeconds = 0.1;
    static constexpr std::uint32_t chunkFrames = 1600;
    static constexpr double minimumSpeed = 0.01;

    explicit ReplayInput(std::filesystem::path url, double speed = 1.0, std::optional<double> from = std::nullopt,
                         std::optional<double> to = std::nullopt, OnLog onLog = {},
                         std::shared_ptr<ReplayPacer> pacer = nullptr);

    std::string name() const override { return name_; }
    AsyncStream<AudioChunk> start() override;
    void stop() override;

    // Length of the file in seconds; 0 when it cannot be opened or does not say.
    double duration() const;

    const std::filesystem::path& url() const { return url_; }
    double speed() const { return speed_; }
    // Kept at 0.01 or more.
    void setSpeed(double speed);
    std::optional<double> from() const { return from_; }
    std::optional<double> to() const { return to_; }
    // A negative or non-finite start counts as the beginning.
    void setFrom(std::optional<double> from);
    // A non-finite end counts as none.
    void setTo(std::optional<double> to);

private:
    struct State {
        std::mutex lock;
        std::shared_ptr<ReplayCancel> cancel;
        std::thread thread;
        ~State();
        // With `lock` held.
        void cancelAndJoin();
    };

    std::string name_;
    std::filesystem::path url_;
    double speed_ = 1.0;
    std::optional<double> from_;
    std::optional<double> to_;
    OnLog onLog_;
    std::shared_ptr<ReplayPacer> pacer_;
    std::shared_ptr<State> state_;
};

} // namespace kelvane
