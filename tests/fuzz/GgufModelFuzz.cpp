// A GGUF file as a hostile hub may serve it for the on-device translator (its hash is the
// hub's own word, so it proves nothing): its header reads whole, or it is refused with the
// German text, without reading past the file or allocating what the header only claims.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "FuzzFolder.hpp"
#include "platform/translation/LlamaModel.hpp"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto file = fuzz::folder() / "model.gguf";
    fuzz::writeInput(file, fuzz::text(data, size));
    try {
        LlamaModel::checkFile(file, "model.gguf");
    } catch (const std::runtime_error& e) {
        fuzz::check(std::string_view(e.what()).starts_with("Übersetzungsmodell model.gguf "),
                    "a failure of another kind");
    }
    fuzz::emptyFolder();
    return 0;
}
