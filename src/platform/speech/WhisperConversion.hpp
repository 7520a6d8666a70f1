#pragma once

// Turns a Whisper model as the Hugging Face hub publishes it (openai/whisper-<name>:
// config.json, vocab.json and the weights in model.safetensors) into whisper.cpp's ggml file,
// for hubs that serve only that form: the hyperparameters from the configuration, Whisper's mel
// filterbank, the byte-level vocabulary decoded back to bytes and each tensor under
// whisper.cpp's name, matrices in half precision.

#include <filesystem>
#include <functional>

namespace kelvane {

class WhisperConversion {
public:
    // The files a conversion reads, in the hub's names.
    static constexpr const char* configFile = "config.json";
    static constexpr const char* vocabularyFile = "vocab.json";
    static constexpr const char* weightsFile = "model.safetensors";

    // Reads the three files from `folder` and writes `output` (not atomically: the caller writes
    // under a temporary name). `progress` gets the fraction of the weights written. Throws
    // SpeechModelError with a German text when a file is missing or not what it should be.
    // `quantised`: the matrices in ggml's Q8_0, as whisper.cpp's quantiser writes "-q8_0" files.
    static void convert(const std::filesystem::path& folder, const std::filesystem::path& output,
                        const std::function<void(double)>& progress = {}, bool quantised = false);
};

} // namespace kelvane
