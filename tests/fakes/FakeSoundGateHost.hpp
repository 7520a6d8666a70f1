#pragma once

// The session as the sound gate sees it: whether a service is live and translates, and the
// scenes and windows the gate handed back, as it handed them.

#include <vector>

#include "core/speakers/SoundGateWindow.hpp"
#include "engine/sound_gate/SessionSoundGate.hpp"
#include "fakes/FakeSessionHost.hpp"

namespace kelvane::test {

class FakeSoundGateHost final : public FakeSessionHost<SessionSoundGate::Host> {
public:
    bool live() const override { return isLive; }
    bool translating() const override { return isTranslating; }
    void showVisitorScene(Scene scene) override { scenes.push_back(scene); }
    void soundHeard(const SoundGateWindow& window) override { heard.push_back(window); }

    bool isLive = true;
    bool isTranslating = true;
    std::vector<Scene> scenes;
    std::vector<SoundGateWindow> heard;
};

} // namespace kelvane::test
