/*
 * Tests the OSC packet decoder by comparing it with a simple one written out here. OSCPacketMaker
 * produces packets from a fixed seed, plainOSC reads them into a list of messages, and
 * expectOSCAsThePlainDecoder holds that list against OSC::decode, the copies made from its result,
 * and OSC::parse. Where random packets would rarely hit an edge, tests build the bytes by hand:
 * strings of each short length cut at each position, and a bundle with a broken message in the
 * middle. The plain decoder defines what is right, so a change to it changes what the tests
 * demand.
 */
#include "server/control/OSCPacket.hpp"

#include <bit>
#include <cstring>
#include <optional>
#include <random>

#include <gtest/gtest.h>

#include "core/text/Text.hpp"
#include "server/control/OSC.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using A = ControlArgument;

// The decoder as it was written first, one message of its own at a time: what the packet
// decoder must give for every input.
struct PlainOSCReader {
    std::string_view bytes;
    // May end up past the last byte, because steps are rounded up to four: a zero at index 5 of a
    // 6-byte text moves it to 8.
    std::size_t offset = 0;

    // The first comparison keeps the unsigned subtraction from wrapping when the offset is past
    // the end.
    bool has(std::size_t n) const { return offset <= bytes.size() && bytes.size() - offset >= n; }
    std::optional<std::uint32_t> u32()
    {
        if (!has(4)) return std::nullopt;
        std::uint32_t v = 0;
        // The highest byte comes first. Without the cast a char of 0x80 or more could be negative
        // and would set all the bits above it.
        for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[offset + i]);
        offset += 4;
        return v;
    }
    std::optional<std::uint64_t> u64()
    {
        const auto high = u32();
        if (!high) return std::nullopt;
        // If only the low half is missing, the offset has already moved by four. That does no
        // harm, as the caller then gives up the whole message.
        const auto low = u32();
        if (!low) return std::nullopt;
        return (static_cast<std::uint64_t>(*high) << 32) | *low;
    }
    std::optional<std::string_view> raw()
    {
        if (offset >= bytes.size()) return std::nullopt;
        const std::size_t zero = bytes.find('\0', offset);
        if (zero == std::string_view::npos) return std::nullopt;
        const std::string_view r = bytes.substr(offset, zero - offset);
        // Goes to the next multiple of four behind the zero: a zero at 3 leads to 4, a zero at 4
        // to 8. Positions count from the start of this message, not of the packet around it.
        offset = (zero + 4) & ~std::size_t{3};
        return r;
    }
    std::optional<std::string> string()
    {
        const auto r = raw();
        if (!r) return std::nullopt;
        // Only text with a byte beyond ASCII goes through the UTF-8 conversion; other text is
        // copied as it is.
        for (const char c : *r)
            if (static_cast<unsigned char>(c) >= 0x80) return text::toValidUTF8(*r);
        return std::string(*r);
    }
};

// Gives a message only if all of it can be read. Arguments collected before a failure are lost
// with the local message.
std::optional<OSCMessage> plainOSCMessage(std::string_view bytes)
{
    PlainOSCReader reader{bytes};
    auto address = reader.string();
    if (!address) return std::nullopt;
    OSCMessage message{std::move(*address), {}};
    // An address with nothing behind it is a valid message without arguments, whereas tags that
    // are present but lack their comma are an error.
    if (reader.offset >= bytes.size()) return message;
    const auto tags = reader.raw();
    if (!tags || tags->empty() || tags->front() != ',') return std::nullopt;
    for (std::size_t i = 1; i < tags->size(); ++i) {
        const char tag = (*tags)[i];
        if (tag == 'i' || tag == 'f') {
            const auto v = reader.u32();
            if (!v) return std::nullopt;
            // The bits are reinterpreted, not converted. Going through the signed 32-bit type
            // first makes 0xffffffff under 'i' a -1 instead of 4294967295.
            message.arguments.push_back(tag == 'i' ? A::integer(static_cast<std::int32_t>(*v))
                                                   : A::floating(std::bit_cast<float>(*v)));
        } else if (tag == 's' || tag == 'S') {
            auto v = reader.string();
            if (!v) return std::nullopt;
            message.arguments.push_back(A::string(std::move(*v)));
        } else if (tag == 'h' || tag == 'd') {
            const auto v = reader.u64();
            if (!v) return std::nullopt;
            message.arguments.push_back(tag == 'h' ? A::integer(static_cast<std::int64_t>(*v))
                                                   : A::floating(std::bit_cast<double>(*v)));
        } else if (tag == 'b') {
            // A blob is stepped over and adds no argument. From offset 8 a size of 5 leads to 16,
            // padding included. If that padding is cut off, the offset lands past the end and the
            // next read of data fails.
            const auto size = reader.u32();
            if (!size || (*size & 0x8000'0000u) || !reader.has(*size)) return std::nullopt;
            reader.offset = (reader.offset + *size + 3) & ~std::size_t{3};
        } else if (tag == 'T' || tag == 'F') {
            // These tags carry their value themselves and take no bytes from the data.
            message.arguments.push_back(A::integer(tag == 'T' ? 1 : 0));
        } else if (tag != 'N' && tag != 'I') {
            // How many bytes an unknown tag takes cannot be told, so nothing after it could be
            // read and the whole message is refused.
            return std::nullopt;
        }
    }
    return message;
}

// Appends to the list as it goes, so messages read before a broken element stay in it.
void plainOSCPacket(std::string_view bytes, int depth, std::vector<OSCMessage>& out)
{
    if (depth > OSC::maxDepth || bytes.size() < 4) return;
    if (bytes.starts_with(std::string_view("#bundle", 7))) {
        // The 16 bytes skipped are the name with its zero and the eight-byte time tag. A bundle
        // shorter than that never enters the loop and gives nothing.
        PlainOSCReader reader{bytes, 16};
        while (reader.offset < bytes.size()) {
            const auto size = reader.u32();
            // After a size that cannot be right the start of the next element is unknown, so the
            // rest of this bundle is dropped. The bundle around it goes on.
            if (!size || (*size & 0x8000'0000u) || !reader.has(*size)) return;
            plainOSCPacket(bytes.substr(reader.offset, *size), depth + 1, out);
            // The size is not rounded up here: an odd size puts the next element at an odd offset,
            // which the reader can handle.
            reader.offset += *size;
        }
        return;
    }
    if (bytes.front() != '/') return;
    if (auto message = plainOSCMessage(bytes)) out.push_back(std::move(*message));
}

std::vector<OSCMessage> plainOSC(std::string_view packet)
{
    std::vector<OSCMessage> out;
    plainOSCPacket(packet, 0, out);
    return out;
}

// Arguments compared by their bits, so a NaN read from random bytes equals itself.
bool sameOSCArgument(const A& a, const A& b)
{
    // An integer 1 and a floating 1 count as different. The check also ensures that b holds a
    // double when it is read as one below.
    if (a.value.index() != b.value.index()) return false;
    if (const auto* d = std::get_if<double>(&a.value))
        return std::bit_cast<std::uint64_t>(*d) == std::bit_cast<std::uint64_t>(std::get<double>(b.value));
    return a == b;
}

bool sameOSCMessage(std::string_view address, std::span<const A> arguments, const OSCMessage& expected)
{
    if (address != expected.address || arguments.size() != expected.arguments.size()) return false;
    for (std::size_t i = 0; i < arguments.size(); ++i)
        if (!sameOSCArgument(arguments[i], expected.arguments[i])) return false;
    return true;
}

std::string packetU32(std::uint32_t v)
{
    std::string s(4, '\0');
    // The shifts run 24, 16, 8, 0, so 7 becomes three zero bytes and then a 7.
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
    return s;
}

// Random packets near the valid ones: messages of every tag and some wrong ones, bundles nested
// past the limit with sizes now and then too large, then a few bytes changed or cut off.
struct OSCPacketMaker {
    // Each draw moves the generator on, so adding, removing or reordering one changes the packets
    // that follow for the same seed. The standard leaves the distribution's method open, so
    // another library may give other packets.
    std::mt19937 random;
    // Above zero: now and then a text up to this long, across the decoder's words and blocks,
    // and a message long enough for its address to be copied alone.
    std::size_t longTexts = 0;

    // n must be at least 1, since 0 - 1 would wrap to the largest value.
    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); }

    std::string text(bool address)
    {
        static const std::string letters = "abcdefghijklmnopqrstuvwxyz/0123456789";
        // About one address in ten gets no leading slash. Unless the letters happen to supply one,
        // the message is then refused.
        std::string s = address && below(10) != 0 ? "/" : "";
        // With longTexts at zero the first draw is skipped altogether, so this case uses up no
        // random number.
        const std::size_t n = longTexts > 0 && below(4) == 0 ? below(longTexts) : below(address ? 30 : 24);
        for (std::size_t i = 0; i < n; ++i) {
            if (below(25) == 0)
                s += static_cast<char>(0x80 + below(128));
            else
                s += letters[below(letters.size())];
        }
        return s;
    }
    void padded(std::string& out, const std::string& s)
    {
        out += s;
        // Adds one to four zeros, never none, because the text needs its end: five characters get
        // three, four get four.
        out.append(4 - s.size() % 4, '\0');
    }
    std::string message()
    {
        static const std::string tagSet = "ifsShdbTFNIcx";
        std::string out;
        padded(out, text(true));
        if (below(8) == 0) return out;
        std::string tags = below(12) == 0 ? "" : ",";
        const std::size_t n = below(6);
        // Nine times in ten the last two letters of the set, which the plain decoder does not
        // know, are left out. Otherwise too many messages would be refused to test much.
        for (std::size_t i = 0; i < n; ++i) tags += tagSet[below(below(10) == 0 ? tagSet.size() : tagSet.size() - 2)];
        padded(out, tags);
        // The comma and the tags without data match no branch and add nothing. Data is written
        // even if the comma was left out.
        for (const char tag : tags) {
            if (tag == 'i' || tag == 'f') {
                out += packetU32(static_cast<std::uint32_t>(random()));
            } else if (tag == 'h' || tag == 'd') {
                out += packetU32(static_cast<std::uint32_t>(random()));
                out += packetU32(static_cast<std::uint32_t>(random()));
            } else if (tag == 's' || tag == 'S') {
                padded(out, text(false));
            } else if (tag == 'b') {
                const std::size_t size = below(12);
                // About one blob in twenty claims a size with the top bit set, while its real
                // bytes still follow.
                out += packetU32(below(20) == 0 ? 0x8000'0000u : static_cast<std::uint32_t>(size));
                std::string blob(size, 'b');
                out += blob;
                // Unlike text, a blob has no closing zero, so a size that is a multiple of four
                // gets no padding.
                out.append((4 - size % 4) % 4, '\0');
            }
        }
        return out;
    }
    std::string element(int depth)
    {
        // The depth check ends the recursion; above that depth one element in three is a bundle.
        if (depth > 5 || below(3) != 0) return message();
        // The length is given because the literal would otherwise end at its zero.
        std::string out("#bundle\0", 8);
        out += packetU32(0) + packetU32(1);
        const std::size_t n = below(5);
        for (std::size_t i = 0; i < n; ++i) {
            const std::string inner = element(depth + 1);
            std::uint32_t size = static_cast<std::uint32_t>(inner.size());
            // One to eight bytes too many make the element reach into the next one, or past the
            // end if it is the last.
            if (below(30) == 0) size += static_cast<std::uint32_t>(1 + below(8));
            if (below(60) == 0) size |= 0x8000'0000u;
            out += packetU32(size) + inner;
        }
        return out;
    }
    std::string packet()
    {
        std::string out = element(0);
        // Two packets in three stay as built; the others get up to three bytes replaced.
        const std::size_t changes = below(3) == 0 ? below(4) : 0;
        for (std::size_t i = 0; i < changes && !out.empty(); ++i) out[below(out.size())] = static_cast<char>(random());
        // The new length is below the old one and can be zero, so the empty packet is tried too.
        if (below(10) == 0 && !out.empty()) out.resize(below(out.size()));
        return out;
    }
};

// A failed ASSERT leaves only this function, so the callers ask HasFatalFailure and stop there.
// The sizes are compared first, as the loops index both lists.
void expectOSCAsThePlainDecoder(const std::string& packet, const std::string& name)
{
    const auto expected = plainOSC(packet);
    const OSCPacket decoded = OSC::decode(packet);
    ASSERT_EQ(decoded.size(), expected.size()) << name;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        ASSERT_TRUE(sameOSCMessage(decoded[i].address, decoded[i].arguments, expected[i])) << name << " " << i;
        const OSCMessage copy = decoded.message(i);
        ASSERT_TRUE(sameOSCMessage(copy.address, copy.arguments, expected[i])) << name << " " << i;
    }
    const auto listed = OSC::parse(packet);
    ASSERT_EQ(listed.size(), expected.size()) << name;
    for (std::size_t i = 0; i < listed.size(); ++i)
        ASSERT_TRUE(sameOSCMessage(listed[i].address, listed[i].arguments, expected[i])) << name << " " << i;
}

TEST(OSCPacket, DecodesEveryPacketAsTheMessageByMessageDecoder)
{
    OSCPacketMaker maker{std::mt19937(54)};
    std::size_t messages = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string packet = maker.packet();
        expectOSCAsThePlainDecoder(packet, std::to_string(round));
        if (HasFatalFailure()) return;
        messages += plainOSC(packet).size();
    }
    // The packets are not all refused: most of them carry messages.
    EXPECT_GT(messages, 20000u);
}

TEST(OSCPacket, DecodesPacketsWithLongTextsAsTheMessageByMessageDecoder)
{
    OSCPacketMaker maker{std::mt19937(5404), 700};
    std::size_t longMessages = 0;
    for (int round = 0; round < 5000; ++round) {
        const std::string packet = maker.packet();
        expectOSCAsThePlainDecoder(packet, std::to_string(round));
        if (HasFatalFailure()) return;
        const std::size_t messages = plainOSC(packet).size();
        // Asking for a message first avoids a division by zero when the packet was refused.
        if (messages > 0 && packet.size() / messages >= 256) ++longMessages;
    }
    // Packets whose messages are long on average keep their addresses one by one.
    EXPECT_GT(longMessages, 100u);
}

// The end of a string is found a word at a time: every length up to a few words, with a byte
// beyond ASCII first, in the middle, last or nowhere, each message cut off at every length.
TEST(OSCPacket, FindsTheEndOfEveryStringAsTheMessageByMessageDecoder)
{
    for (std::size_t length = 0; length < 80; ++length) {
        // For length 0 the third value wraps to the largest number and is skipped below. The value
        // equal to the length stands for no byte beyond ASCII.
        for (const std::size_t high : {std::size_t{0}, length / 2, length - 1, length}) {
            if (high > length) continue;
            std::string text(length, 'x');
            if (high < length) text[high] = static_cast<char>(0xe4);
            // The slash makes the address one byte longer than the argument, so one length tests
            // two alignments: at 3 the address needs four zeros and the argument one.
            std::string address = "/" + text;
            std::string message = address;
            message.append(4 - message.size() % 4, '\0');
            std::string tags = ",s";
            tags.append(4 - tags.size() % 4, '\0');
            message += tags + text;
            message.append(4 - text.size() % 4, '\0');
            for (std::size_t cut = 0; cut <= message.size(); ++cut) {
                expectOSCAsThePlainDecoder(message.substr(0, cut), std::to_string(length) + "/" + std::to_string(high) +
                                                                       "/" + std::to_string(cut));
                if (HasFatalFailure()) return;
            }
        }
    }
}

TEST(OSCPacket, AMessageThatFailsHalfWayLeavesNothingOfItself)
{
    const std::string good = OSC::encode({"/kelvanelive/language/en", {A::integer(1), A::string("on")}});
    // Two arguments read, the third's four bytes missing.
    std::string broken = "/kelvanelive/broken";
    broken.append(4 - broken.size() % 4, '\0');
    // The four tag characters fill a whole word, so their closing zero needs another four bytes.
    broken += std::string(",isi", 4) + std::string(4, '\0') + packetU32(7) + std::string("ab\0\0", 4);
    std::string bundle = std::string("#bundle\0", 8) + packetU32(0) + packetU32(1);
    // The broken message stands between two good ones and its size is correct, so decoding goes on
    // behind it. Had its 7 and "ab" been left behind, they could turn up among the arguments of
    // the last message.
    for (const std::string& element : std::vector<std::string>{good, broken, good})
        bundle += packetU32(static_cast<std::uint32_t>(element.size())) + element;
    OSCPacket packet = OSC::decode(bundle);
    ASSERT_EQ(packet.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(packet[i].address, "/kelvanelive/language/en");
        ASSERT_EQ(packet[i].arguments.size(), 2u);
        EXPECT_EQ(packet[i].arguments[0], A::integer(1));
        EXPECT_EQ(packet[i].arguments[1], A::string("on"));
    }
    const OSCMessage taken = packet.take(1);
    EXPECT_EQ(taken, (OSCMessage{"/kelvanelive/language/en", {A::integer(1), A::string("on")}}));
    // Taking the second message out must not disturb the first, which is still read in full
    // afterwards.
    EXPECT_EQ(packet.message(0), taken);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
