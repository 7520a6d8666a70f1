#pragma once

// One decode of a stretch of audio by Whisper: the seam between the streaming logic
// (WhisperDecoder) and whisper.cpp (WhisperModel), so the streaming rules are tested without
// a model. An engine serves one recognition at a time; not thread-safe.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records/RecognitionEvent.hpp"

namespace kelvane {

class WhisperEngine {
public:
    struct Request {
        // 16 kHz mono, -1 … 1.
        const float* samples = nullptr;
        std::size_t count = 0;
        // Whisper's language code; empty: detect it.
        std::string language;
        // Text the decoder is primed with (names to spell alike, the sentence before).
        std::string prompt;
        int threads = 1;
        // Tokens to stop at, when fewer than the engine's own bound for the audio's length (0:
        // that bound); whisper.cpp stops at the first token past it. A decode's cost grows
        // with its tokens.
        int maxTokens = 0;
        // Above 0 the tokens are sampled (whisper.cpp's best of a few) instead of the likeliest
        // taken: the second try at a text that looped or came with little confidence.
        float temperature = 0;
        // Asked on the decoding thread after each operation of whisper.cpp's graphs (hundreds
        // in an encoder pass), so a decode given up from another thread ends within
        // milliseconds, mid-encode too, with a result that says it stopped and holds nothing
        // else. Empty: never.
        std::function<bool()> stop = {};
    };
    struct Result {
        std::string text;
        // The model's probability that the audio holds no speech, 0 … 1.
        float noSpeech = 0;
        // The language it decoded in (detected or as asked).
        std::string language;
        // Whisper's own probabilities that the audio is German and English, whatever language
        // it was asked to write; none from a model that knows only English.
        std::optional<SpokenLanguages> languages = std::nullopt;
        // Tokens decoded.
        int tokens = 0;
        // The mean log-probability of the text's tokens; 0 without any. Text the model made
        // up from music or noise comes with little confidence.
        float averageLogProbability = 0;
        bool stopped = false;
    };

    virtual ~WhisperEngine() = default;
    // Throws SpeechModelError when whisper.cpp fails.
    virtual Result transcribe(const Request& request) = 0;
};

using WhisperEnginePtr = std::unique_ptr<WhisperEngine>;

} // namespace kelvane
