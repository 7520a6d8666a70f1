#pragma once

// The live speaker recognition's state in the session: the recent audio, the speaker and
// gender decisions, the speech pauses, and the voice context with its timeline. A plain value
// owned by the recognition (SessionSpeakerRecognition), read by the session's other areas and
// touched only on the engine strand; a check works on a copy of the window off the strand and
// hands its result back.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/speakers/GenderDecider.hpp"
#include "core/speakers/HysteresisGenderDecider.hpp"
#include "core/speakers/HysteresisSpeakerDecider.hpp"
#include "core/speakers/SpeakerRing.hpp"
#include "core/speakers/SpeechPauseTracker.hpp"
#include "core/speakers/VoiceTimeline.hpp"
#include "engine/voice/VoiceDirector.hpp"

namespace kelvane {

// What one check found, handed back to the strand.
struct SpeakerCheck {
    std::uint64_t generation = 0;
    // Scores were computed from an embedding (the model was ready and answered).
    bool embedded = false;
    std::map<std::string, float> scores;
    std::optional<double> pitch;
    std::optional<double> lastPause;
    // End of the window on the session clock.
    double time = 0;
};

struct SpeakerRuntime {
    static constexpr double sampleRate = 16000;
    // 3 s of audio at 16 kHz.
    static constexpr std::size_t windowSamples = 48000;
    // About one check per second of new audio.
    static constexpr std::int64_t checkInterval = 16000;
    // Quieter windows are not looked at.
    static constexpr float loudnessFloor = 0.005f;
    static constexpr double embeddingHop = 1.0;

    HysteresisSpeakerDecider decider{SpeakerSwitchRule::standard};
    SpeakerRing ring{windowSamples};
    // Samples appended since the last check was due.
    std::int64_t sinceCheck = 0;
    // A check is in flight; at most one is.
    bool busy = false;
    // A check started before the last reset is dropped when it comes back.
    std::uint64_t generation = 0;
    // Of each enrolled card, the last score, rounded to two decimals; only cards of the last
    // check, so a deleted card leaves none behind.
    std::map<std::string, double> scores;
    // "idle", "loading", "ready", "failed": the embedding model as the session sees it.
    std::string model = "idle";
    GenderDecider gender{2};
    HysteresisGenderDecider genderH;
    SpeechPauseTracker pauses;
    std::optional<VoiceDirector::Context> lastContext;
    VoiceTimeline<VoiceDirector::Stamp> voiceTimeline;
    // The chunk resampled to 16 kHz; kept so the feed does not allocate per chunk.
    std::vector<float> scratch;

    // "male", "female", or none while nothing was heard.
    std::optional<std::string> heardGender() const
    {
        if (genderH.current()) return genderH.current();
        return gender.current();
    }
};

} // namespace kelvane
