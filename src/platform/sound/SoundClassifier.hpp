#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "core/speakers/SoundGateWindow.hpp"

namespace kelvane {

// Tells speech from singing and music in 1.5-second windows of 16 kHz audio, for the sound
// gate: after `reset(base)` every 1.5 s of fed samples give one window to the handler, whose
// start counts from `base`. The one implementation here is `SpectralSoundClassifier`.
//
// Thread safety: every member may be called from any thread; the handler is called on the
// thread that feeds, and must not wait for the session.
class SoundClassifier {
public:
    using WindowHandler = std::function<void(const SoundGateWindow&)>;

    static constexpr double windowSeconds = 1.5;
    static constexpr double sampleRate = 16000;
    // The start of the text of a classifier that cannot start, followed by the reason.
    static constexpr const char* unavailableText =
        "Tonerkenner nicht verfügbar: Auf diesem System gibt es keine Erkennung von Sprache, Gesang und Musik";

    explicit SoundClassifier(WindowHandler onWindow) : onWindow_(std::move(onWindow)) {}
    virtual ~SoundClassifier() = default;
    SoundClassifier(const SoundClassifier&) = delete;
    SoundClassifier& operator=(const SoundClassifier&) = delete;

    // (Re)starts the analysis with frame 0 at `base` seconds on the caller's time line and
    // forgets what was fed before.
    virtual void reset(double base) = 0;
    // 32-bit float samples at 16 kHz; dropped while no analysis runs.
    virtual void feed(std::span<const float> samples) = 0;
    virtual void stop() = 0;
    // Why the last start failed; absent before any start and after a successful one.
    virtual std::optional<std::string> failed() const = 0;

    // One result of a classifier that names its classes by label as a window: speech is the
    // highest of "speech", "narration_monologue" and "conversation", singing the higher of
    // "singing" and "choir_singing", music "music"; a missing label counts 0.
    static SoundGateWindow windowFrom(double start, const std::map<std::string, double>& confidences);

protected:
    void deliver(const SoundGateWindow& window) const
    {
        if (onWindow_) onWindow_(window);
    }

private:
    WindowHandler onWindow_;
};

} // namespace kelvane
