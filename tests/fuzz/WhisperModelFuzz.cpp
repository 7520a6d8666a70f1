// A Whisper model file as a download or a copy may leave it, and a model name as
// KELVANELIVE_WHISPER_MODEL gives it (the input's first line): the structure check refuses a
// broken file with its German text and never reads past the end, and a name becomes a file
// name of the models folder itself or none.

#include "FuzzFolder.hpp"
#include "core/text/Text.hpp"
#include "platform/speech/SpeechModelError.hpp"
#include "platform/speech/WhisperModels.hpp"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto bytes = fuzz::text(data, size);
    const std::string name(bytes.substr(0, std::min<std::size_t>(bytes.find('\n'), 80)));
    if (const auto file = WhisperModels::fileName(name)) {
        fuzz::check(*file == "ggml-" + name + ".bin", "a model name became another file name");
        fuzz::check(std::filesystem::path(*file).filename() == *file, "a model name leads out of the models folder");
        const auto parsed = WhisperModels::parse(*file);
        fuzz::check(parsed && parsed->name == name, "the file name of a model name names another model");
    }

    const auto path = fuzz::folder() / "ggml-base.bin";
    fuzz::writeInput(path, bytes);
    try {
        WhisperModels::check(path);
    } catch (const SpeechModelError& e) {
        fuzz::check(std::string_view(e.what()).starts_with("Whisper-Modell ggml-base.bin "),
                    "a check failure without the file's name");
    }
    const auto all = WhisperModels(fuzz::folder()).all();
    fuzz::check(all.size() == 1 && all.front().name == "base", "the model file was not listed");
    return 0;
}
