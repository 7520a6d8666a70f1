#pragma once

// What the live session asks of the sound gate (sound classes, songs, the text checks of a
// sentence). The session holds one; until the gate is built it is NoSpeakerAnalysis, which
// passes every sentence and says that nothing is classified. Who speaks is the session's own
// speaker recognition (SpeakerRuntime).
//
// Called only on the engine strand.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/records/AudioChunk.hpp"
#include "core/records/Sentence.hpp"
#include "core/records/SourceLanguage.hpp"
#include "core/speakers/SoundGateWindow.hpp"

namespace kelvane {

class SpeakerAnalysis {
public:
    struct GateDecision {
        bool translate = true;
        std::string reason;
    };
    // 0 lenient, 2 strict, any other value normal.
    enum class Strictness { lenient, normal, strict };

    virtual ~SpeakerAnalysis() = default;

    // The subsystem's name, as the log says that it is missing; empty once it is built.
    virtual std::string description() const = 0;
    // One input chunk in session time.
    virtual void feedAudio(const AudioChunk& chunk) = 0;
    // A new pipeline run: forget sound windows and song state; the voice timeline too when
    // the session clock starts from 0.
    virtual void resetForRun(bool clearTimeline) = 0;
    // A new service: speaker and gender decisions, pause tracker, gate and timeline.
    virtual void resetForService() = 0;
    // One window of the sound classifier, in session time. `mayTurnToSong`: the service is
    // live with the sound gate on, so the windows may switch the visitors to the song scene
    // (visitorSinging); the session shows the scene.
    virtual void addSoundWindow(const SoundGateWindow& window, bool mayTurnToSong) = 0;
    // The sound gate was switched on or off: forget the windows, the run of non-speech windows
    // and the song scene.
    virtual void resetSoundGate() = 0;
    // Whether the sentence between start and end (session time), heard in `source`, is speech
    // to translate.
    virtual GateDecision decide(double start, double end, std::string_view text, Strictness strictness,
                                const SourceLanguage& source) = 0;
    // The sound classes switched the visitors to the song scene; cleared by the caller.
    virtual bool visitorSinging() const = 0;
    virtual void clearVisitorSinging() = 0;
    virtual void checkText(const Sentence& sentence) = 0;
    // The gate's class of the recent windows ("speech", "speechmusic", "singing", "music",
    // "quiet"); empty while nothing is classified. The speaker recognition listens only to
    // speech.
    virtual std::string soundClass() const { return {}; }
    // Whether the sound between start and end (session time) was heard as speech; none when
    // nothing tells.
    virtual std::optional<bool> heardSpeech(double, double) const { return std::nullopt; }
};

using SpeakerAnalysisPtr = std::shared_ptr<SpeakerAnalysis>;

// Open for test doubles that answer only the recognition queries.
class NoSpeakerAnalysis : public SpeakerAnalysis {
public:
    std::string description() const override { return "Rede/Gesang-Erkennung"; }
    void feedAudio(const AudioChunk&) override {}
    void resetForRun(bool) override {}
    void resetForService() override {}
    void addSoundWindow(const SoundGateWindow&, bool) override {}
    void resetSoundGate() override {}
    GateDecision decide(double, double, std::string_view, Strictness, const SourceLanguage&) override
    {
        return {true, "keine Klangklassen (kein Klassifikator)"};
    }
    bool visitorSinging() const override { return false; }
    void clearVisitorSinging() override {}
    void checkText(const Sentence&) override {}
};

} // namespace kelvane
