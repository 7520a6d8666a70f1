#pragma once

// Writes ggml Whisper model files with random weights: the real file layout (magic,
// hyperparameters, mel filters, vocabulary, every tensor in its shape and type), so whisper.cpp
// loads and runs them like a downloaded model. What they recognise is noise; they exist
// because no real model can be had where the tests run.

#include <cstdint>
#include <filesystem>
#include <string>

namespace kelvane::test {

struct WhisperModelShape {
    std::string name; // "tiny", "base"
    int audioState = 384;
    int audioHeads = 6;
    int audioLayers = 4;
    int textState = 384;
    int textHeads = 6;
    int textLayers = 4;
    // 51865: multilingual (99 languages); 51864: English only.
    int vocabulary = 51865;

    static WhisperModelShape tiny();
    static WhisperModelShape base();
};

// Writes `ggml-<name>.bin` (or `path` itself when it names a file) and returns its path.
std::filesystem::path writeWhisperModel(const std::filesystem::path& path, const WhisperModelShape& shape,
                                        std::uint64_t seed = 1);

// One tiny model per test program, written on first use into a folder of its own and shared
// by the tests (read only).
const std::filesystem::path& sharedTinyWhisperModel();

} // namespace kelvane::test
