#pragma once

namespace kelvane {

// One 1.5-second window of the sound classifier, as the sound gate takes it (`SoundGate::Window`
// once the gate exists: it should alias this record). Confidences run from 0 to 1.
struct SoundGateWindow {
    // Seconds on the caller's audio time line; the window covers start … start + 1.5.
    double start = 0;
    double speech = 0;
    double singing = 0;
    double music = 0;

    bool isSinging() const { return singing >= 0.5 && speech <= singing; }
    bool isSpeech() const { return speech >= 0.5 && !isSinging(); }
    bool isActive() const { return isSpeech() || isSinging() || music >= 0.5; }

    bool operator==(const SoundGateWindow&) const = default;
};

} // namespace kelvane
