#include "server/control/OSC.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <variant>

#include "core/text/Text.hpp"

namespace kelvane {

namespace {

std::uint32_t oscU32At(const char* at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, at, 4);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
    return v;
}

std::size_t oscPadded(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

constexpr std::uint64_t oscOnes = 0x0101'0101'0101'0101u;
constexpr std::uint64_t oscHighBits = 0x8080'8080'8080'8080u;

std::uint64_t oscWordAt(const char* at)
{
    std::uint64_t word = 0;
    std::memcpy(&word, at, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// The high bit of each zero byte of a word read little-endian first; a byte above the first zero
// may be marked falsely through the borrow, never one below it, so the lowest mark is exact.
std::uint64_t oscZeroBytes(std::uint64_t word) { return (word - oscOnes) & ~word & oscHighBits; }

struct OSCStringEnd {
    std::size_t zero = std::string_view::npos;
    bool ascii = true;
};

// Where the string at `at` ends within `size` bytes: the index of its zero byte, or npos, and
// whether every byte before it is below 0x80, since only other text pays for the UTF-8 check.
// Whole words are looked at: the zero is found, and the bytes beyond ASCII gathered, without a
// branch per byte (kilobyte strings were most of their message's time, and the short ones of a
// bundle a call of memchr each). Inlined into each reader, with its result in registers.
[[gnu::always_inline]] inline OSCStringEnd oscStringEnd(const char* at, std::size_t size)
{
    std::uint64_t seen = 0;
    std::size_t i = 0;
    const auto ended = [&](std::uint64_t word, std::uint64_t zeros) {
        const auto zero = static_cast<unsigned>(std::countr_zero(zeros)) / 8;
        seen |= word & ((std::uint64_t{1} << (8 * zero)) - 1);
        return OSCStringEnd{i + zero, (seen & oscHighBits) == 0};
    };
    // Most strings are short: two words first, then a long one four words at a time.
    for (int n = 0; n < 2 && i + 8 <= size; ++n, i += 8) {
        const std::uint64_t word = oscWordAt(at + i);
        if (const std::uint64_t zeros = oscZeroBytes(word)) return ended(word, zeros);
        seen |= word;
    }
    for (; i + 32 <= size; i += 32) {
        const std::uint64_t w0 = oscWordAt(at + i), w1 = oscWordAt(at + i + 8), w2 = oscWordAt(at + i + 16),
                            w3 = oscWordAt(at + i + 24);
        if (oscZeroBytes(w0) | oscZeroBytes(w1) | oscZeroBytes(w2) | oscZeroBytes(w3)) break;
        seen |= w0 | w1 | w2 | w3;
    }
    for (; i + 8 <= size; i += 8) {
        const std::uint64_t word = oscWordAt(at + i);
        if (const std::uint64_t zeros = oscZeroBytes(word)) return ended(word, zeros);
        seen |= word;
    }
    for (; i < size; ++i) {
        if (at[i] == '\0') return {i, (seen & oscHighBits) == 0};
        seen |= static_cast<unsigned char>(at[i]);
    }
    return {};
}

// What a type tag reads, looked up once per tag.
enum class OSCTag : std::uint8_t { unknown, int32, float32, text, int64, float64, blob, yes, no, nothing };

constexpr std::array<OSCTag, 256> oscTagTable = [] {
    std::array<OSCTag, 256> table{};
    table['i'] = OSCTag::int32;
    table['f'] = OSCTag::float32;
    table['s'] = OSCTag::text;
    table['S'] = OSCTag::text;
    table['h'] = OSCTag::int64;
    table['d'] = OSCTag::float64;
    table['b'] = OSCTag::blob;
    table['T'] = OSCTag::yes;
    table['F'] = OSCTag::no;
    table['N'] = OSCTag::nothing;
    table['I'] = OSCTag::nothing;
    return table;
}();

} // namespace

// One walk over the packet writes a record per message and a small one per argument into lists
// the thread keeps from packet to packet; the packet's own lists are then made once, each of
// its exact size. Sized by a guess, a 64 KB bundle's arguments grew past malloc's mapping
// threshold and came back as fresh pages from the kernel for every datagram; sized by a first
// walk, the strings were searched twice.
class OSCPacket::Decoder {
public:
    // The largest packet read: its copy and the texts made valid UTF-8 (at most three bytes
    // for each one) keep the offsets within 32 bits.
    static constexpr std::size_t maxPacket = std::numeric_limits<std::uint32_t>::max() / 4;
    static constexpr std::size_t keptPacket = 65536;

    static OSCPacket decode(std::string_view packet)
    {
        OSCPacket out;
        if (packet.size() > maxPacket) return out;
        thread_local Lists lists;
        lists.messages.clear();
        lists.arguments.clear();
        lists.converted.clear();
        Decoder decoder(packet, lists);
        decoder.element(0, packet.size(), 0);
        if (!lists.messages.empty()) decoder.keep(out);
        // What a datagram needs is kept for the next; a larger packet, which only the tests
        // and the fuzz target pass, gives its lists back.
        if (packet.size() > keptPacket) lists = Lists{};
        return out;
    }

private:
    struct Argument;
    struct Lists;

    void keep(OSCPacket& out) const
    {
        keepAddresses(out);
        // Each argument made in its place in the list: a small text would otherwise be copied
        // through moves on its way there.
        out.arguments_.reserve(lists_.arguments.size());
        for (const Argument& a : lists_.arguments) {
            auto& value = out.arguments_.emplace_back().value;
            switch (a.kind) {
            case Argument::integer: value.emplace<std::int64_t>(std::bit_cast<std::int64_t>(a.bits)); break;
            case Argument::floating: value.emplace<double>(std::bit_cast<double>(a.bits)); break;
            // Made empty first: emplacing the text itself would build it aside and move it in.
            case Argument::text: value.emplace<std::string>().append(text(a.bits, a.textSize)); break;
            }
        }
    }

    struct Argument {
        // Not a byte: a store through a char type could alias the lists' own pointers, which
        // would then be read again after every argument.
        enum Kind : std::uint32_t { integer, floating, text };
        // The value's bits, or for a text where it is kept (Lists).
        std::uint64_t bits = 0;
        std::uint32_t textSize = 0;
        Kind kind = integer;
    };
    struct Lists {
        // Addresses and texts are kept as offsets into the packet, or past its size into the
        // valid UTF-8 forms of those that were not.
        std::vector<Entry> messages;
        std::vector<Argument> arguments;
        std::string converted;
    };

    Decoder(std::string_view packet, Lists& lists) : packet_(packet), lists_(lists) {}

    std::string_view text(std::uint64_t offset, std::size_t size) const
    {
        if (offset < packet_.size()) return packet_.substr(offset, size);
        return std::string_view(lists_.converted).substr(offset - packet_.size(), size);
    }

    // The packet's copy of the addresses: the whole datagram where they are much of it, as in a
    // bundle of small messages (one copy of 64 KB costs less than a thousand small ones), each
    // address alone where the messages are long.
    void keepAddresses(OSCPacket& out) const
    {
        const auto& messages = lists_.messages;
        if (packet_.size() / messages.size() < longMessage) {
            out.bytes_.reserve(packet_.size() + lists_.converted.size());
            out.bytes_.assign(packet_);
            out.bytes_ += lists_.converted;
            out.messages_.assign(messages.begin(), messages.end());
            return;
        }
        std::size_t total = 0;
        for (const Entry& e : messages) total += e.addressSize;
        out.bytes_.reserve(total);
        out.messages_.reserve(messages.size());
        for (Entry e : messages) {
            const std::string_view address = text(e.address, e.addressSize);
            e.address = static_cast<std::uint32_t>(out.bytes_.size());
            out.bytes_ += address;
            out.messages_.push_back(e);
        }
    }

    // A message, or a bundle of elements, each a message or a bundle, nested at most
    // OSC::maxDepth deep; an element whose size runs past its bundle ends that bundle.
    void element(std::size_t begin, std::size_t size, int depth)
    {
        if (depth > OSC::maxDepth || size < 4) return;
        const char* at = packet_.data() + begin;
        if (size >= 7 && std::memcmp(at, "#bundle", 7) == 0) {
            std::size_t offset = 16;
            while (offset < size && size - offset >= 4) {
                const std::uint32_t inner = oscU32At(at + offset);
                offset += 4;
                if ((inner & 0x8000'0000u) || inner > size - offset) return;
                element(begin + offset, inner, depth + 1);
                offset += inner;
            }
            return;
        }
        if (at[0] == '/') message(begin, size);
    }

    // A text at `begin` of the packet, or its valid UTF-8 form.
    std::uint64_t keepText(std::size_t begin, std::size_t size, bool ascii, std::uint32_t& keptSize)
    {
        if (ascii) {
            keptSize = static_cast<std::uint32_t>(size);
            return begin;
        }
        auto& converted = lists_.converted;
        const std::size_t offset = converted.size();
        converted += text::toValidUTF8(packet_.substr(begin, size));
        keptSize = static_cast<std::uint32_t>(converted.size() - offset);
        return packet_.size() + offset;
    }

    // One message, kept when it decodes whole; every read checks the bounds first, the padding
    // after a string is not looked at and may reach past the end, where the next read fails.
    [[gnu::always_inline]] void message(std::size_t begin, std::size_t size)
    {
        const char* at = packet_.data() + begin;
        const auto [addressEnd, ascii] = oscStringEnd(at, size);
        if (addressEnd == std::string_view::npos) return;
        const std::size_t textsBefore = lists_.converted.size();
        const std::size_t firstArgument = lists_.arguments.size();
        Entry entry;
        entry.address = static_cast<std::uint32_t>(keepText(begin, addressEnd, ascii, entry.addressSize));
        entry.firstArgument = static_cast<std::uint32_t>(firstArgument);
        const std::size_t offset = oscPadded(addressEnd + 1);
        if (offset >= size || arguments(begin, size, offset)) {
            entry.arguments = static_cast<std::uint32_t>(lists_.arguments.size() - firstArgument);
            lists_.messages.push_back(entry);
            return;
        }
        lists_.arguments.resize(firstArgument);
        lists_.converted.resize(textsBefore);
    }

    // The type tags at `offset` of the message at `begin` and the arguments after them; false
    // where the message cannot be read.
    [[gnu::always_inline]] bool arguments(std::size_t begin, std::size_t size, std::size_t offset)
    {
        const char* at = packet_.data() + begin;
        const std::size_t tagsEnd = oscStringEnd(at + offset, size - offset).zero;
        if (tagsEnd == std::string_view::npos || tagsEnd == 0 || at[offset] != ',') return false;
        const char* tag = at + offset + 1;
        const char* const tagsStop = at + offset + tagsEnd;
        offset = oscPadded(offset + tagsEnd + 1);
        const auto has = [&](std::size_t n) { return offset <= size && size - offset >= n; };
        auto& list = lists_.arguments;
        for (; tag != tagsStop; ++tag) {
            switch (oscTagTable[static_cast<unsigned char>(*tag)]) {
            case OSCTag::int32:
                if (!has(4)) return false;
                list.push_back(
                    {std::bit_cast<std::uint64_t>(std::int64_t{static_cast<std::int32_t>(oscU32At(at + offset))}), 0,
                     Argument::integer});
                offset += 4;
                break;
            case OSCTag::float32:
                if (!has(4)) return false;
                list.push_back({std::bit_cast<std::uint64_t>(double{std::bit_cast<float>(oscU32At(at + offset))}), 0,
                                Argument::floating});
                offset += 4;
                break;
            case OSCTag::text: {
                if (offset >= size) return false;
                const auto [end, textASCII] = oscStringEnd(at + offset, size - offset);
                if (end == std::string_view::npos) return false;
                Argument text{0, 0, Argument::text};
                text.bits = keepText(begin + offset, end, textASCII, text.textSize);
                list.push_back(text);
                offset = oscPadded(offset + end + 1);
                break;
            }
            case OSCTag::int64:
                if (!has(8)) return false;
                list.push_back({u64At(at + offset), 0, Argument::integer});
                offset += 8;
                break;
            case OSCTag::float64:
                if (!has(8)) return false;
                list.push_back({u64At(at + offset), 0, Argument::floating});
                offset += 8;
                break;
            case OSCTag::blob: {
                if (!has(4)) return false;
                const std::uint32_t blob = oscU32At(at + offset);
                offset += 4;
                if ((blob & 0x8000'0000u) || !has(blob)) return false;
                offset = oscPadded(offset + blob);
                break;
            }
            case OSCTag::yes: list.push_back({1, 0, Argument::integer}); break;
            case OSCTag::no: list.push_back({0, 0, Argument::integer}); break;
            case OSCTag::nothing: break;
            case OSCTag::unknown: return false;
            }
        }
        return true;
    }

    static std::uint64_t u64At(const char* at)
    {
        return (static_cast<std::uint64_t>(oscU32At(at)) << 32) | oscU32At(at + 4);
    }

    // Messages longer than this on average have their addresses copied one by one.
    static constexpr std::size_t longMessage = 256;

    std::string_view packet_;
    Lists& lists_;
};

namespace {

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

OSCPacket OSC::decode(std::string_view packet) { return OSCPacket::Decoder::decode(packet); }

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
