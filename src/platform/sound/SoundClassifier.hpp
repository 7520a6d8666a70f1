#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/speakers/SoundGateWindow.hpp"

namespace kelvane {

// Tells speech from singing and music in 1.5-second windows of 16 kHz audio, for the sound
// gate. This platform has no such classifier and none may be downloaded: every start fails
// with `failed` set, no window is ever delivered, and `classify` returns nothing. The sound
// gate must therefore read "no windows" as "let everything through".
//
// Thread safety: every member may be called from any thread (`mutex_`). The live operations
// are virtual so that a test can watch what the session asks of the classifier.
class SoundClassifier {
public:
    using WindowHandler = std::function<void(const SoundGateWindow&)>;

    static constexpr double windowSeconds = 1.5;
    static constexpr double sampleRate = 16000;
    static constexpr const char* unavailableText =
        "Tonerkenner nicht verfügbar: Auf diesem System gibt es keine Erkennung von Sprache, Gesang und Musik";

    explicit SoundClassifier(WindowHandler onWindow);
    virtual ~SoundClassifier() = default;
    SoundClassifier(const SoundClassifier&) = delete;
    SoundClassifier& operator=(const SoundClassifier&) = delete;

    // (Re)starts the analysis with frame 0 at `base` seconds on the caller's time line.
    virtual void reset(double base);
    // 32-bit float samples at 16 kHz; dropped while no analysis runs.
    virtual void feed(std::span<const float> samples);
    virtual void stop();
    // Why the last start failed; absent before any start and after a successful one.
    virtual std::optional<std::string> failed() const;

    // Classifies a whole recording; nothing when the analysis cannot be set up.
    static std::optional<std::vector<SoundGateWindow>> classify(std::span<const float> samples);

    // One classifier result as a window: speech is the highest of "speech",
    // "narration_monologue" and "conversation", singing the higher of "singing" and
    // "choir_singing", music "music"; a missing label counts 0.
    static SoundGateWindow windowFrom(double start, const std::map<std::string, double>& confidences);

private:
    WindowHandler onWindow_;
    mutable std::mutex mutex_;
    bool running_ = false;
    std::int64_t frame_ = 0;
    double base_ = 0;
    std::optional<std::string> failed_;
};

} // namespace kelvane
