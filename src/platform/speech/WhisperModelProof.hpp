#pragma once

// A Whisper model that passes the structural check may still recognise nothing: weights of
// another model under the name, values damaged yet still numbers. Before a new model replaces
// the one in use it transcribes a sentence the system voice (espeak-ng, which the program
// speaks with anyway) says; an installed program has no recording to play, and a sentence
// made on the spot needs none. Every Whisper model writes English, the English-only ones too.

#include <filesystem>
#include <optional>
#include <string>

namespace kelvane {

class WhisperModelProof {
public:
    // Plain words the system voice says clearly and every model size recognises.
    static constexpr const char* sentence = "Good morning. Today we read from the book of life.";

    // Nothing when the model at `path` wrote at least half of the sentence's words, or when
    // the system voice cannot speak (the structural check stands alone then); else the German
    // reason, with what the model wrote. Takes a second for the small models and blocks.
    static std::optional<std::string> check(const std::filesystem::path& path);

    // The share of `expected`'s words, compared without case and punctuation, that `heard`
    // holds.
    static double wordsFound(const std::string& expected, const std::string& heard);
};

} // namespace kelvane
