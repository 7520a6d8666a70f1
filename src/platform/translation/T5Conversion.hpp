#pragma once

// Turns a T5 model as the Hugging Face hub publishes it (google/flan-t5-*: config.json,
// tokenizer.json and the weights in model.safetensors) into a GGUF file that llama.cpp loads,
// for hubs that serve no GGUF form: the hyperparameters from the configuration, the unigram
// vocabulary with its scores and the normaliser's precompiled character map from the tokenizer,
// and each tensor under llama.cpp's name, matrices in eight bits (llama.cpp's Q8_0) or half
// precision. A user who downloads a model from the window has no Python, so this is done here
// rather than by llama.cpp's script.

#include <filesystem>
#include <functional>

namespace kelvane {

class T5Conversion {
public:
    // The files a conversion reads, in the hub's names.
    static constexpr const char* configFile = "config.json";
    static constexpr const char* tokenizerFile = "tokenizer.json";
    static constexpr const char* weightsFile = "model.safetensors";

    // How the matrices are stored. Eight bits: half the bytes a generated token reads, which
    // on a CPU is most of its time (flan-t5-base: 0.9 s a sentence against 1.3 s at half
    // precision, chrF++ half a point lower); the norms and position biases stay exact either
    // way.
    enum class Matrices { eightBit, halfPrecision };

    // Reads the three files from `folder` and writes `output` (not atomically: the caller writes
    // under a temporary name). `progress` gets the fraction of the weights written. Throws
    // std::runtime_error with a German text when a file is missing or not what it should be.
    static void convert(const std::filesystem::path& folder, const std::filesystem::path& output,
                        const std::function<void(double)>& progress = {}, Matrices matrices = Matrices::eightBit);
};

} // namespace kelvane
