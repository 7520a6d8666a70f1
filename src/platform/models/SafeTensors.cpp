#include "platform/models/SafeTensors.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/speech/WhisperGgmlFile.hpp"

namespace kelvane {

namespace {

std::size_t safeTensorTypeSize(const std::string& type)
{
    if (type == "F32") return 4;
    if (type == "F16" || type == "BF16") return 2;
    return 0;
}

[[noreturn]] void safeTensorsFail(const std::string& what) { throw std::runtime_error(what); }

} // namespace

float SafeTensors::Tensor::at(std::size_t i) const
{
    if (type == "F32") {
        float v;
        std::memcpy(&v, data + i * 4, 4);
        return v;
    }
    std::uint16_t h;
    std::memcpy(&h, data + i * 2, 2);
    if (type == "F16") return fromHalf(h);
    std::uint32_t bits = std::uint32_t(h) << 16;
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

SafeTensors::SafeTensors(const std::filesystem::path& path)
{
    const auto file = path.filename().string();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) safeTensorsFail(file + " fehlt");
    struct stat st{};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        size_ = std::size_t(st.st_size);
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        data_ = p == MAP_FAILED ? nullptr : static_cast<const unsigned char*>(p);
    }
    ::close(fd);
    if (!data_) safeTensorsFail(file + " nicht lesbar");
    try {
        if (size_ < 8) safeTensorsFail(file + " ist zu kurz");
        std::uint64_t headerLength = 0;
        std::memcpy(&headerLength, data_, 8);
        if (headerLength > size_ - 8) safeTensorsFail(file + ": Kopf ungültig");
        nlohmann::json header;
        try {
            header = nlohmann::json::parse(data_ + 8, data_ + 8 + headerLength);
        } catch (const nlohmann::json::exception&) {
            safeTensorsFail(file + ": Kopf ist kein gültiges JSON");
        }
        if (!header.is_object()) safeTensorsFail(file + ": Kopf ist keine Tabelle");
        const std::size_t dataStart = 8 + headerLength, dataSize = size_ - dataStart;
        for (const auto& [name, entry] : header.items()) {
            if (name == "__metadata__") continue;
            try {
                Tensor s;
                s.type = entry.at("dtype").get<std::string>();
                s.shape = entry.at("shape").get<std::vector<std::int64_t>>();
                auto range = entry.at("data_offsets").get<std::vector<std::uint64_t>>();
                const auto size = safeTensorTypeSize(s.type);
                if (size == 0) safeTensorsFail(file + ": Typ " + s.type + " von " + name + " wird nicht unterstützt");
                s.count = 1;
                for (auto n : s.shape) {
                    if (n <= 0 || n > (1ll << 32)) safeTensorsFail(file + ": Form von " + name + " ungültig");
                    s.count *= std::size_t(n);
                }
                if (range.size() != 2 || range[0] > range[1] || range[1] > dataSize ||
                    range[1] - range[0] != s.count * size)
                    safeTensorsFail(file + ": Datenbereich von " + name + " ungültig");
                s.data = data_ + dataStart + range[0];
                tensors_.emplace(name, std::move(s));
            } catch (const nlohmann::json::exception&) {
                safeTensorsFail(file + ": Eintrag " + name + " ungültig");
            }
        }
    } catch (...) {
        ::munmap(const_cast<unsigned char*>(data_), size_);
        throw;
    }
}

SafeTensors::~SafeTensors() { ::munmap(const_cast<unsigned char*>(data_), size_); }

} // namespace kelvane
