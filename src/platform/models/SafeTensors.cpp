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

// The header of the largest model the conversions take (Whisper large: some 1 300 tensors) is
// under 200 KiB; a longer one is refused before it is parsed, so a file naming millions of
// tensors costs neither the seconds nor the gigabyte its parsed form would.
constexpr std::uint64_t safeTensorsMaxHeader = 4 * 1024 * 1024;
constexpr std::size_t safeTensorsMaxTensors = 16384;
constexpr std::size_t safeTensorsMaxDimensions = 8;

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
        if (headerLength > safeTensorsMaxHeader)
            safeTensorsFail(file + ": Kopf zu groß (" + std::to_string(headerLength) + " Bytes, höchstens " +
                            std::to_string(safeTensorsMaxHeader) + ")");
        nlohmann::json header;
        // Entries past the bound are counted, not kept: 4 MiB of the smallest entries would
        // otherwise become some 400 000 parsed values, tens of megabytes the allocator keeps.
        std::size_t entries = 0;
        const auto keepBounded = [&entries](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
            if (depth != 1 || event != nlohmann::json::parse_event_t::key) return true;
            return ++entries <= safeTensorsMaxTensors + 1;
        };
        try {
            header = nlohmann::json::parse(data_ + 8, data_ + 8 + headerLength, keepBounded);
        } catch (const nlohmann::json::exception&) {
            safeTensorsFail(file + ": Kopf ist kein gültiges JSON");
        }
        if (!header.is_object()) safeTensorsFail(file + ": Kopf ist keine Tabelle");
        if (entries > safeTensorsMaxTensors + 1)
            safeTensorsFail(file + ": zu viele Tensoren (" + std::to_string(entries) + ", höchstens " +
                            std::to_string(safeTensorsMaxTensors) + ")");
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
                // The count and the bytes are multiplied with a check: a shape such as
                // [2^31, 2^31] of F32 would wrap to 0 bytes and pass the range below.
                s.count = 1;
                std::size_t bytes = 0;
                bool fits = s.shape.size() <= safeTensorsMaxDimensions;
                for (auto n : s.shape)
                    fits = fits && n > 0 && !__builtin_mul_overflow(s.count, std::uint64_t(n), &s.count);
                if (!fits || __builtin_mul_overflow(s.count, size, &bytes))
                    safeTensorsFail(file + ": Form von " + name + " ungültig");
                if (range.size() != 2 || range[0] > range[1] || range[1] > dataSize || range[1] - range[0] != bytes)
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
