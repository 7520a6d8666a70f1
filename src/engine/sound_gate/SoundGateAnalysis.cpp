/*
 * Passes each classifier window to the sound gate and counts beside it how many in a row lacked
 * clear speech; that count can raise the song flag. Sentences are decided against the same gate,
 * with the caller's strictness set first. Each reset drops gate, count and flag together.
 */
#include "engine/sound_gate/SoundGateAnalysis.hpp"

namespace kelvane {

void SoundGateAnalysis::resetForRun(bool) { resetSoundGate(); }

void SoundGateAnalysis::resetForService() { resetSoundGate(); }

void SoundGateAnalysis::addSoundWindow(const SoundGateWindow& window, bool mayTurnToSong)
{
    gate_.add(window);
    if (window.speech < 0.5 || window.isSinging())
        ++nonSpeechRun_;
    else
        nonSpeechRun_ = 0;
    // With songSceneRun at 3, two sung windows leave the flag alone; the third raises it if the
    // gate then names singing or music or is in a song. The count also grows while mayTurnToSong
    // is false.
    if (!mayTurnToSong || visitorSinging_ || nonSpeechRun_ < songSceneRun) return;
    const auto label = gate_.current();
    if (label == "singing" || label == "music" || gate_.inSong) visitorSinging_ = true;
}

void SoundGateAnalysis::resetSoundGate()
{
    gate_.reset();
    nonSpeechRun_ = 0;
    visitorSinging_ = false;
}

SpeakerAnalysis::GateDecision SoundGateAnalysis::decide(double start, double end, std::string_view text,
                                                        Strictness strictness, const SourceLanguage& source)
{
    switch (strictness) {
    case Strictness::lenient: gate_.strictness = SoundGate::Strictness::lenient; break;
    case Strictness::strict: gate_.strictness = SoundGate::Strictness::strict; break;
    case Strictness::normal: gate_.strictness = SoundGate::Strictness::normal; break;
    }
    auto decision = gate_.decide(start, end, text, source.basis() == "en");
    return {decision.translate, std::move(decision.reason)};
}

} // namespace kelvane
