// The three files of an openai/whisper-* repository (config.json, vocab.json and
// model.safetensors, in that order between separator lines) as a hostile hub may serve them:
// the conversion writes a ggml file the structure check takes, or refuses with its German
// text, without reading past a file or allocating what the files only claim.

#include <cstddef>
#include <string>

#include "FuzzFolder.hpp"
#include "platform/speech/SpeechModelError.hpp"
#include "platform/speech/WhisperConversion.hpp"
#include "platform/speech/WhisperModels.hpp"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto folder =
        fuzz::writeFiles(fuzz::text(data, size), {WhisperConversion::configFile, WhisperConversion::vocabularyFile,
                                                  WhisperConversion::weightsFile});
    const auto output = fuzz::folder() / "ggml-tiny.bin";
    try {
        WhisperConversion::convert(folder, output);
    } catch (const SpeechModelError& e) {
        fuzz::check(std::string_view(e.what()).starts_with("Whisper-Umwandlung: "), "a failure of another kind");
    }
    fuzz::emptyFolder();
    return 0;
}
