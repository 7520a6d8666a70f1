#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvane {

// A voice style of the on-device neural voice, as the engine loaded it.
struct NeuralVoiceStyle {
    // One of F1–F5, M1–M5.
    std::string voice;
    // The engine's own form of the style.
    std::string data;
};

// The on-device neural voice engine: a multilingual text-to-speech model that speaks with ten
// voice styles and renders 44.1 kHz floats. Every call blocks; the owner runs them one at a time
// on a thread of its own.
class NeuralVoiceEngine {
public:
    static constexpr double sampleRate = 44100;

    virtual ~NeuralVoiceEngine() = default;
    // What the status shows of the engine.
    virtual std::string label() const = 0;
    // Loads the model; throws with a readable message.
    virtual void initialize() = 0;
    // The style of one of the ten voices (cached by the owner); throws.
    virtual NeuralVoiceStyle loadStyle(const std::string& voice) = 0;
    // Mono float samples, nominally −1…1, at `sampleRate`; throws, e.g. for a language it lacks.
    virtual std::vector<float> synthesize(const std::string& text, const std::string& language,
                                          const NeuralVoiceStyle& style, int steps, float speed,
                                          double trailingSilence) = 0;
};

using NeuralVoiceEngineFactory = std::function<std::unique_ptr<NeuralVoiceEngine>()>;

} // namespace kelvane
