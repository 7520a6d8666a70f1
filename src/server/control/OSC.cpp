#include "server/control/OSC.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include "core/text/Text.hpp"

namespace kelvane {

namespace {

// Addresses and tags are ASCII nearly always; only other text pays for the UTF-8 check. The
// bytes are looked at eight at a time: a kilobyte string was most of its message's time.
std::string oscText(std::string_view bytes)
{
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + i, 8);
        if (word & 0x8080'8080'8080'8080u) return text::toValidUTF8(bytes);
    }
    for (; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) return text::toValidUTF8(bytes);
    return std::string(bytes);
}

// The messages a packet can hold at most: each element of a bundle, nested ones counted
// through, is one message or none. Walking the sizes costs little beside growing the list.
std::size_t oscElementCount(std::string_view bytes, int depth)
{
    if (depth > OSC::maxDepth || bytes.size() < 4) return 0;
    if (!bytes.starts_with(std::string_view("#bundle", 7))) return 1;
    std::size_t count = 0;
    std::size_t offset = 16;
    while (offset < bytes.size() && bytes.size() - offset >= 4) {
        std::uint32_t size = 0;
        for (int i = 0; i < 4; ++i) size = (size << 8) | static_cast<unsigned char>(bytes[offset + i]);
        offset += 4;
        if ((size & 0x8000'0000u) || size > bytes.size() - offset) break;
        count += oscElementCount(bytes.substr(offset, size), depth + 1);
        offset += size;
    }
    return count;
}

// Reads one packet or bundle element; every read checks the bounds first.
class OSCReader {
public:
    explicit OSCReader(std::string_view bytes) : bytes_(bytes) {}

    bool atEnd() const { return offset_ >= bytes_.size(); }

    std::optional<std::uint32_t> u32()
    {
        if (!has(4)) return std::nullopt;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes_[offset_ + i]);
        offset_ += 4;
        return v;
    }
    std::optional<std::uint64_t> u64()
    {
        const auto high = u32();
        if (!high) return std::nullopt;
        const auto low = u32();
        if (!low) return std::nullopt;
        return (static_cast<std::uint64_t>(*high) << 32) | *low;
    }
    // Up to the first zero byte, then on to the next multiple of 4; the padding is not looked
    // at and may reach past the end, where the next read fails.
    std::optional<std::string> string()
    {
        const auto raw = rawString();
        if (!raw) return std::nullopt;
        return oscText(*raw);
    }
    // The bytes of a string without copying them (the type tags).
    std::optional<std::string_view> rawString()
    {
        if (offset_ >= bytes_.size()) return std::nullopt;
        const std::size_t zero = bytes_.find('\0', offset_);
        if (zero == std::string_view::npos) return std::nullopt;
        const std::string_view raw = bytes_.substr(offset_, zero - offset_);
        offset_ = padded(zero + 1);
        return raw;
    }
    bool skipBlob()
    {
        const auto size = u32();
        if (!size || (*size & 0x8000'0000u)) return false;
        if (!has(*size)) return false;
        offset_ = padded(offset_ + *size);
        return true;
    }

private:
    static std::size_t padded(std::size_t n) { return (n + 3) & ~std::size_t{3}; }
    bool has(std::size_t n) const { return offset_ <= bytes_.size() && bytes_.size() - offset_ >= n; }

    std::string_view bytes_;
    std::size_t offset_ = 0;
};

std::optional<OSCMessage> parseOSCMessage(std::string_view bytes)
{
    OSCReader reader(bytes);
    auto address = reader.string();
    if (!address) return std::nullopt;
    OSCMessage message{std::move(*address), {}};
    if (reader.atEnd()) return message;
    const auto tags = reader.rawString();
    if (!tags || tags->empty() || tags->front() != ',') return std::nullopt;
    message.arguments.reserve(tags->size() - 1);
    for (std::size_t i = 1; i < tags->size(); ++i) {
        switch ((*tags)[i]) {
        case 'i': {
            const auto v = reader.u32();
            if (!v) return std::nullopt;
            message.arguments.push_back(ControlArgument::integer(static_cast<std::int32_t>(*v)));
            break;
        }
        case 'f': {
            const auto v = reader.u32();
            if (!v) return std::nullopt;
            message.arguments.push_back(ControlArgument::floating(std::bit_cast<float>(*v)));
            break;
        }
        case 's':
        case 'S': {
            auto v = reader.string();
            if (!v) return std::nullopt;
            message.arguments.push_back(ControlArgument::string(std::move(*v)));
            break;
        }
        case 'h': {
            const auto v = reader.u64();
            if (!v) return std::nullopt;
            message.arguments.push_back(ControlArgument::integer(static_cast<std::int64_t>(*v)));
            break;
        }
        case 'd': {
            const auto v = reader.u64();
            if (!v) return std::nullopt;
            message.arguments.push_back(ControlArgument::floating(std::bit_cast<double>(*v)));
            break;
        }
        case 'b':
            if (!reader.skipBlob()) return std::nullopt;
            break;
        case 'T': message.arguments.push_back(ControlArgument::integer(1)); break;
        case 'F': message.arguments.push_back(ControlArgument::integer(0)); break;
        case 'N':
        case 'I': break;
        default: return std::nullopt;
        }
    }
    return message;
}

void parseOSCPacket(std::string_view bytes, int depth, std::vector<OSCMessage>& out)
{
    if (depth > OSC::maxDepth || bytes.size() < 4) return;
    if (bytes.starts_with(std::string_view("#bundle", 7))) {
        std::size_t offset = 16;
        while (offset < bytes.size() && bytes.size() - offset >= 4) {
            std::uint32_t size = 0;
            for (int i = 0; i < 4; ++i) size = (size << 8) | static_cast<unsigned char>(bytes[offset + i]);
            offset += 4;
            if (size & 0x8000'0000u) return;
            if (size > bytes.size() - offset) return;
            parseOSCPacket(bytes.substr(offset, size), depth + 1, out);
            offset += size;
        }
        return;
    }
    if (bytes.front() != '/') return;
    if (auto message = parseOSCMessage(bytes)) out.push_back(std::move(*message));
}

void putOSCString(std::string& out, std::string_view text)
{
    out.append(text);
    const std::size_t zeros = 4 - text.size() % 4;
    out.append(zeros, '\0');
}

void putOSCU32(std::string& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
}

} // namespace

std::vector<OSCMessage> OSC::parse(std::string_view packet)
{
    std::vector<OSCMessage> messages;
    messages.reserve(oscElementCount(packet, 0));
    parseOSCPacket(packet, 0, messages);
    return messages;
}

std::string OSC::encode(const OSCMessage& message)
{
    std::string out;
    putOSCString(out, message.address);
    std::string tags = ",";
    for (const auto& a : message.arguments) {
        if (std::holds_alternative<std::int64_t>(a.value))
            tags += 'i';
        else if (std::holds_alternative<double>(a.value))
            tags += 'f';
        else
            tags += 's';
    }
    putOSCString(out, tags);
    for (const auto& a : message.arguments) {
        if (const auto* i = std::get_if<std::int64_t>(&a.value)) {
            const std::int64_t clamped = std::clamp<std::int64_t>(*i, std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max());
            putOSCU32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(clamped)));
        } else if (const auto* d = std::get_if<double>(&a.value)) {
            // Beyond the single range the cast would be undefined; OSC has infinities for that.
            float f = 0;
            if (std::isnan(*d))
                f = std::numeric_limits<float>::quiet_NaN();
            else if (*d > std::numeric_limits<float>::max())
                f = std::numeric_limits<float>::infinity();
            else if (*d < -std::numeric_limits<float>::max())
                f = -std::numeric_limits<float>::infinity();
            else
                f = static_cast<float>(*d);
            putOSCU32(out, std::bit_cast<std::uint32_t>(f));
        } else {
            putOSCString(out, std::get<std::string>(a.value));
        }
    }
    return out;
}

std::string OSC::encodeBundle(const std::vector<OSCMessage>& messages)
{
    std::string out("#bundle\0", 8);
    putOSCU32(out, 0);
    putOSCU32(out, 1);
    for (const auto& m : messages) {
        const std::string encoded = encode(m);
        putOSCU32(out, static_cast<std::uint32_t>(encoded.size()));
        out += encoded;
    }
    return out;
}

} // namespace kelvane
