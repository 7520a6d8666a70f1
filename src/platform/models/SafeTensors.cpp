#include "platform/models/SafeTensors.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/speech/WhisperGgmlFile.hpp"
#include "core/util/JSON.hpp"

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

// Counts the header's entries without keeping any value. The callback parser would do the same
// job but, after every member object, walks the whole table once for a value to drop: quadratic
// in the entries, about two minutes for 20 000 in a sanitizer build.
class EntryCounter final : public nlohmann::json_sax<nlohmann::json> {
public:
    std::size_t entries = 0;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return ++depth_, true; }
    bool end_object() override { return --depth_, true; }
    bool start_array(std::size_t) override { return ++depth_, true; }
    bool end_array() override { return --depth_, true; }
    bool key(string_t&) override
    {
        if (depth_ == 1) ++entries;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    int depth_ = 0;
};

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
        // The entries are counted before any is kept: 4 MiB of the smallest entries would
        // otherwise become some 400 000 parsed values, tens of megabytes the allocator keeps.
        EntryCounter counter;
        if (!nlohmann::json::sax_parse(data_ + 8, data_ + 8 + headerLength, &counter))
            safeTensorsFail(file + ": Kopf ist kein gültiges JSON");
        if (counter.entries > safeTensorsMaxTensors + 1)
            safeTensorsFail(file + ": zu viele Tensoren (" + std::to_string(counter.entries) + ", höchstens " +
                            std::to_string(safeTensorsMaxTensors) + ")");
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
