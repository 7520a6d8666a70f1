#pragma once

#include <string>
#include <string_view>

#include "core/speakers/SoundGate.hpp"
#include "engine/speaker_recognition/SpeakerAnalysis.hpp"

namespace kelvane {

// The sound half of the session's speaker analysis: the sound gate fed with every classifier
// window, the run of windows without clear speech, and whether those windows turned the
// visitors' page to the song scene.
//
// Called only on the engine strand.
class SoundGateAnalysis : public NoSpeakerAnalysis {
public:
    // Windows in a row without clear speech before the visitors see the song scene.
    static constexpr int songSceneRun = 3;

    std::string description() const override { return {}; }
    void resetForRun(bool clearTimeline) override;
    void resetForService() override;
    void addSoundWindow(const SoundGateWindow& window, bool mayTurnToSong) override;
    void resetSoundGate() override;
    GateDecision decide(double start, double end, std::string_view text, Strictness strictness,
                        const SourceLanguage& source) override;
    bool visitorSinging() const override { return visitorSinging_; }
    void clearVisitorSinging() override { visitorSinging_ = false; }
    std::string soundClass() const override { return gate_.current(); }
    // False while no window covers the span yet: a recognizer's guess comes before the sound's.
    std::optional<bool> heardSpeech(double start, double end) const override
    {
        return gate_.heardSpeech(start, end).value_or(false);
    }

    const SoundGate& gate() const { return gate_; }
    int nonSpeechRun() const { return nonSpeechRun_; }

private:
    SoundGate gate_{SoundGate::Strictness::normal};
    int nonSpeechRun_ = 0;
    bool visitorSinging_ = false;
};

} // namespace kelvane
