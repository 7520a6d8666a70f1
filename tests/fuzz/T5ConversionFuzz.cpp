// The three files of a google/flan-t5-* repository (config.json, tokenizer.json and
// model.safetensors, in that order between separator lines) as a hostile hub may serve them:
// the conversion writes its GGUF file or refuses with its German text, without reading past a
// file or allocating what the files only claim.

#include <cstddef>
#include <stdexcept>
#include <string>

#include "FuzzFolder.hpp"
#include "platform/translation/T5Conversion.hpp"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto folder = fuzz::writeFiles(
        fuzz::text(data, size), {T5Conversion::configFile, T5Conversion::tokenizerFile, T5Conversion::weightsFile});
    try {
        T5Conversion::convert(folder, fuzz::folder() / "model.gguf");
    } catch (const std::runtime_error& e) {
        fuzz::check(std::string_view(e.what()).starts_with("T5-Umwandlung: "), "a failure of another kind");
    }
    fuzz::emptyFolder();
    return 0;
}
