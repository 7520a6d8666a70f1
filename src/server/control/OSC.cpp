#include "server/control/OSC.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/text/Text.hpp"

namespace kelvane {

namespace {

// Addresses and tags are ASCII nearly always; only other text pays for the UTF-8 check. The
// bytes are looked at eight at a time: a kilobyte string was most of its message's time.
bool oscIsASCII(std::string_view bytes)
{
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + i, 8);
        if (word & 0x8080'8080'8080'8080u) return false;
    }
    for (; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
    return true;
}

std::uint32_t oscU32At(const char* at)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(at[i]);
    return v;
}

// What a packet can hold at most: each element of a bundle, nested ones counted through, is one
// message or none, with at most one argument per type tag and its address at most as long as
// written. Walking the sizes and two strings per message costs little beside growing the lists.
struct OSCSizes {
    std::size_t messages = 0;
    std::size_t arguments = 0;
    std::size_t addressBytes = 0;
};

// Each message of a packet, through bundles nested at most maxDepth deep; an element whose
// size runs past its bundle ends that bundle.
template <class Message> void oscEachMessage(std::string_view bytes, int depth, Message& message)
{
    if (depth > OSC::maxDepth || bytes.size() < 4) return;
    if (bytes.starts_with(std::string_view("#bundle", 7))) {
        std::size_t offset = 16;
        while (offset < bytes.size() && bytes.size() - offset >= 4) {
            const std::uint32_t size = oscU32At(bytes.data() + offset);
            offset += 4;
            if ((size & 0x8000'0000u) || size > bytes.size() - offset) return;
            oscEachMessage(bytes.substr(offset, size), depth + 1, message);
            offset += size;
        }
        return;
    }
    if (bytes.front() == '/') message(bytes);
}

void oscMeasure(std::string_view bytes, OSCSizes& sizes)
{
    const std::size_t zero = bytes.find('\0');
    if (zero == std::string_view::npos) return;
    ++sizes.messages;
    sizes.addressBytes += zero;
    const std::size_t tags = (zero + 4) & ~std::size_t{3};
    if (tags >= bytes.size()) return;
    const std::size_t end = bytes.find('\0', tags);
    if (end != std::string_view::npos && end > tags) sizes.arguments += end - tags - 1;
}

// Reads one packet or bundle element; every read checks the bounds first.
class OSCReader {
public:
    explicit OSCReader(std::string_view bytes) : bytes_(bytes) {}

    bool atEnd() const { return offset_ >= bytes_.size(); }

    bool u32(std::uint32_t& v)
    {
        if (!has(4)) return false;
        v = oscU32At(bytes_.data() + offset_);
        offset_ += 4;
        return true;
    }
    bool u64(std::uint64_t& v)
    {
        std::uint32_t high = 0, low = 0;
        if (!u32(high) || !u32(low)) return false;
        v = (static_cast<std::uint64_t>(high) << 32) | low;
        return true;
    }
    // Up to the first zero byte, then on to the next multiple of 4; the padding is not looked
    // at and may reach past the end, where the next read fails. The bytes are not copied.
    bool rawString(std::string_view& raw)
    {
        if (offset_ >= bytes_.size()) return false;
        const void* zero = std::memchr(bytes_.data() + offset_, '\0', bytes_.size() - offset_);
        if (!zero) return false;
        const auto end = static_cast<std::size_t>(static_cast<const char*>(zero) - bytes_.data());
        raw = bytes_.substr(offset_, end - offset_);
        offset_ = padded(end + 1);
        return true;
    }
    bool skipBlob()
    {
        std::uint32_t size = 0;
        if (!u32(size) || (size & 0x8000'0000u)) return false;
        if (!has(size)) return false;
        offset_ = padded(offset_ + size);
        return true;
    }

private:
    static std::size_t padded(std::size_t n) { return (n + 3) & ~std::size_t{3}; }
    bool has(std::size_t n) const { return offset_ <= bytes_.size() && bytes_.size() - offset_ >= n; }

    std::string_view bytes_;
    std::size_t offset_ = 0;
};

// The arguments of a message after its address; false where the message cannot be read.
bool decodeOSCArguments(OSCReader& reader, OSCPacket& out)
{
    std::string_view tags;
    if (!reader.rawString(tags) || tags.empty() || tags.front() != ',') return false;
    for (std::size_t i = 1; i < tags.size(); ++i) {
        switch (tags[i]) {
        case 'i': {
            std::uint32_t v = 0;
            if (!reader.u32(v)) return false;
            out.add(ControlArgument::integer(static_cast<std::int32_t>(v)));
            break;
        }
        case 'f': {
            std::uint32_t v = 0;
            if (!reader.u32(v)) return false;
            out.add(ControlArgument::floating(std::bit_cast<float>(v)));
            break;
        }
        case 's':
        case 'S': {
            std::string_view v;
            if (!reader.rawString(v)) return false;
            if (oscIsASCII(v))
                out.addText(v);
            else
                out.addText(text::toValidUTF8(v));
            break;
        }
        case 'h': {
            std::uint64_t v = 0;
            if (!reader.u64(v)) return false;
            out.add(ControlArgument::integer(static_cast<std::int64_t>(v)));
            break;
        }
        case 'd': {
            std::uint64_t v = 0;
            if (!reader.u64(v)) return false;
            out.add(ControlArgument::floating(std::bit_cast<double>(v)));
            break;
        }
        case 'b':
            if (!reader.skipBlob()) return false;
            break;
        case 'T': out.add(ControlArgument::integer(1)); break;
        case 'F': out.add(ControlArgument::integer(0)); break;
        case 'N':
        case 'I': break;
        default: return false;
        }
    }
    return true;
}

// One message, kept in `out` when it decodes whole.
void decodeOSCMessage(std::string_view bytes, OSCPacket& out)
{
    OSCReader reader(bytes);
    std::string_view address;
    if (!reader.rawString(address)) return;
    if (oscIsASCII(address))
        out.begin(address);
    else
        out.begin(text::toValidUTF8(address));
    if (reader.atEnd() || decodeOSCArguments(reader, out))
        out.keep();
    else
        out.drop();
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

OSCPacket OSC::decode(std::string_view packet)
{
    OSCSizes sizes;
    auto measure = [&sizes](std::string_view message) { oscMeasure(message, sizes); };
    oscEachMessage(packet, 0, measure);
    OSCPacket out;
    out.reserve(sizes.messages, sizes.arguments, sizes.addressBytes);
    auto decode = [&out](std::string_view message) { decodeOSCMessage(message, out); };
    oscEachMessage(packet, 0, decode);
    return out;
}

std::vector<OSCMessage> OSC::parse(std::string_view packet) { return decode(packet).messages(); }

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
