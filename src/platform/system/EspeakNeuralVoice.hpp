#pragma once

#include "core/voice/NeuralVoiceEngine.hpp"

namespace kelvane {

// Stands in for the on-device neural voice, whose model no package here ships: the ten styles
// are espeak-ng's voice variants f1–f5 and m1–m5 on the language's own voice, resampled to
// 44.1 kHz. espeak-ng is one engine per process, shared with the system voices under its lock.
class EspeakNeuralVoice final : public NeuralVoiceEngine {
public:
    std::string label() const override { return "Systemstimme als Ersatz (espeak-ng)"; }
    void initialize() override;
    NeuralVoiceStyle loadStyle(const std::string& voice) override;
    std::vector<float> synthesize(const std::string& text, const std::string& language, const NeuralVoiceStyle& style,
                                  int steps, float speed, double trailingSilence) override;

    static NeuralVoiceEngineFactory factory();
};

} // namespace kelvane
