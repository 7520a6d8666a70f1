#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/voice/NeuralVoiceEngine.hpp"

namespace kelvane::test {

// The on-device voice of the tests: 0.3 s of a 200 Hz tone between two 0.1 s pauses for every
// text, with the calls counted.
class ToneVoiceEngine final : public NeuralVoiceEngine {
public:
    explicit ToneVoiceEngine(std::shared_ptr<int> calls) : calls_(std::move(calls)) {}
    std::string label() const override { return "Ton"; }
    void initialize() override {}
    NeuralVoiceStyle loadStyle(const std::string& voice) override { return {voice, voice}; }
    std::vector<float> synthesize(const std::string&, const std::string&, const NeuralVoiceStyle&, int, float,
                                  double) override
    {
        ++*calls_;
        std::vector<float> out(4410, 0.0f);
        for (int i = 0; i < 13230; ++i)
            out.push_back(0.4f * static_cast<float>(std::sin(i * 2 * 3.14159265 * 200 / 44100)));
        out.insert(out.end(), 4410, 0.0f);
        return out;
    }

private:
    std::shared_ptr<int> calls_;
};

} // namespace kelvane::test
