// A weights file from the hub (model.safetensors) as a download or a hostile hub may leave it:
// it is refused with a German text or every tensor it lists lies inside the file, its count
// and bytes without a wrapped product.

#include <cstddef>
#include <stdexcept>
#include <string>

#include "FuzzFolder.hpp"
#include "platform/models/SafeTensors.hpp"

using namespace kelvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto path = fuzz::folder() / "model.safetensors";
    fuzz::writeInput(path, fuzz::text(data, size));
    try {
        const SafeTensors weights(path);
        for (const auto& [name, tensor] : weights.tensors()) {
            std::size_t count = 1;
            for (auto n : tensor.shape) count *= std::size_t(n);
            fuzz::check(count == tensor.count, "a tensor's count is not its shape's");
            const std::size_t width = tensor.type == "F32" ? 4 : 2;
            fuzz::check(tensor.count <= size / width, "a tensor larger than the file");
            // The first and the last value are read, where a range beyond the file would fault.
            if (tensor.count > 0) {
                volatile float first = tensor.at(0), last = tensor.at(tensor.count - 1);
                (void)first;
                (void)last;
            }
        }
    } catch (const std::runtime_error& e) {
        fuzz::check(std::string_view(e.what()).starts_with("model.safetensors"), "a failure without the file's name");
    }
    return 0;
}
