#include "server/photo/ExifOrientation.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kelvane {

namespace {

constexpr int uprightOrientation = 1;

class TiffReader {
public:
    explicit TiffReader(std::string_view data) : data_(data) {}

    bool readByteOrder()
    {
        if (data_.size() < 8) return false;
        if (data_.substr(0, 2) == "II")
            little_ = true;
        else if (data_.substr(0, 2) == "MM")
            little_ = false;
        else
            return false;
        return u16(2) == std::optional<std::uint16_t>(42);
    }

    std::optional<std::uint16_t> u16(std::size_t at) const
    {
        if (at > data_.size() || data_.size() - at < 2) return std::nullopt;
        const auto a = byteAt(at), b = byteAt(at + 1);
        return static_cast<std::uint16_t>(little_ ? (b << 8) | a : (a << 8) | b);
    }

    std::optional<std::uint32_t> u32(std::size_t at) const
    {
        const auto high = u16(little_ ? at + 2 : at);
        const auto low = u16(little_ ? at : at + 2);
        if (!high || !low) return std::nullopt;
        return (static_cast<std::uint32_t>(*high) << 16) | *low;
    }

private:
    std::uint32_t byteAt(std::size_t at) const { return static_cast<unsigned char>(data_[at]); }

    std::string_view data_;
    bool little_ = true;
};

} // namespace

int tiffOrientation(std::string_view tiff)
{
    constexpr std::uint16_t orientationTag = 0x0112;
    constexpr std::uint16_t shortType = 3;
    constexpr std::size_t entrySize = 12;

    TiffReader reader(tiff);
    if (!reader.readByteOrder()) return uprightOrientation;
    const auto ifd = reader.u32(4);
    if (!ifd) return uprightOrientation;
    const auto count = reader.u16(*ifd);
    if (!count) return uprightOrientation;
    for (std::size_t i = 0; i < *count; ++i) {
        const std::size_t entry = static_cast<std::size_t>(*ifd) + 2 + i * entrySize;
        const auto tag = reader.u16(entry);
        if (!tag) break;
        if (*tag != orientationTag) continue;
        const auto type = reader.u16(entry + 2);
        const auto values = reader.u32(entry + 4);
        const auto value = reader.u16(entry + 8);
        if (type != std::optional<std::uint16_t>(shortType) || !values || *values < 1 || !value) break;
        if (*value >= 1 && *value <= 8) return *value;
        break;
    }
    return uprightOrientation;
}

int jpegOrientation(std::string_view jpeg)
{
    constexpr std::string_view exifHeader("Exif\0\0", 6);
    auto byteAt = [&](std::size_t at) { return static_cast<unsigned char>(jpeg[at]); };
    if (jpeg.size() < 4 || byteAt(0) != 0xFF || byteAt(1) != 0xD8) return uprightOrientation;
    std::size_t at = 2;
    while (at + 4 <= jpeg.size()) {
        if (byteAt(at) != 0xFF) return uprightOrientation;
        const unsigned marker = byteAt(at + 1);
        // A run of 0xFF is padding before the marker byte.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // Start of scan or end of image: the metadata segments all come before.
        if (marker == 0xDA || marker == 0xD9) return uprightOrientation;
        // Markers without a length field.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const std::size_t length = (static_cast<std::size_t>(byteAt(at + 2)) << 8) | byteAt(at + 3);
        if (length < 2 || jpeg.size() - (at + 2) < length) return uprightOrientation;
        const std::string_view payload = jpeg.substr(at + 4, length - 2);
        if (marker == 0xE1 && payload.starts_with(exifHeader))
            return tiffOrientation(payload.substr(exifHeader.size()));
        at += 2 + length;
    }
    return uprightOrientation;
}

} // namespace kelvane
