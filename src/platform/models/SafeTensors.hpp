#pragma once

// A weights file in the safetensors form the Hugging Face hub publishes (a little-endian u64
// header length, a JSON header naming each tensor's type, shape and byte range, then the data),
// mapped read-only. Shared by the conversions of hub models into the runtimes' own files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kelvane {

class SafeTensors {
public:
    struct Tensor {
        std::string type; // F32, F16, BF16
        std::vector<std::int64_t> shape;
        const unsigned char* data = nullptr;
        std::size_t count = 0;

        float at(std::size_t i) const;
    };

    // Throws std::runtime_error with a German text naming what is wrong (without the file's
    // folder: the caller says which conversion failed).
    explicit SafeTensors(const std::filesystem::path& path);
    ~SafeTensors();
    SafeTensors(const SafeTensors&) = delete;
    SafeTensors& operator=(const SafeTensors&) = delete;

    const std::map<std::string, Tensor>& tensors() const { return tensors_; }

private:
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    std::map<std::string, Tensor> tensors_;
};

} // namespace kelvane
