/*
 * Checks the OSC decoder and encoder on byte strings in memory, without a socket. The helpers
 * build the wire form by hand from zero-padded strings, big-endian words and elements with a size
 * in front, so parse and encode are held against bytes made independently of them. Bad input shows
 * as an empty or shorter list of messages, not as an exception.
 */
#include "server/control/OSC.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using A = ControlArgument;

std::string oscBytes(std::initializer_list<int> bytes)
{
    std::string s;
    // Ints let the callers write bytes from 0x80 up without a narrowing error; the cast brings
    // them down to a char.
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

std::string oscPadded(std::string_view text)
{
    std::string s(text);
    // Adds one to four zeros, never none, because a string needs its terminator even when its
    // length is already a multiple of four: "abc" gets 1, "abcd" gets 4.
    s.append(4 - text.size() % 4, '\0');
    return s;
}

std::string oscU32(std::uint32_t v)
{
    // Highest byte first: 0x3F000000 becomes 3F 00 00 00.
    return oscBytes({int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255)});
}

std::string oscElement(const std::string& content)
{
    // The size counts the content alone, not its own four bytes.
    return oscU32(static_cast<std::uint32_t>(content.size())) + content;
}

std::string oscBundle(const std::vector<std::string>& elements)
{
    // The explicit length keeps the zero that belongs to the marker. The two words after it are
    // the time tag 0, 1, which OSC reads as "immediately".
    std::string out = std::string("#bundle\0", 8) + oscU32(0) + oscU32(1);
    for (const auto& e : elements) out += oscElement(e);
    return out;
}

TEST(OSC, DecodesAddressesArgumentsAndTags)
{
    EXPECT_EQ(OSC::parse(std::string("/x\0\0", 4)), (std::vector<OSCMessage>{{"/x", {}}}));
    EXPECT_EQ(OSC::parse(oscPadded("/x")), (std::vector<OSCMessage>{{"/x", {}}}));
    // T has no bytes in the data and becomes the integer 1, so the single word belongs to i.
    EXPECT_EQ(OSC::parse(oscPadded("/a") + oscPadded(",iT") + oscU32(7)),
              (std::vector<OSCMessage>{{"/a", {A::integer(7), A::integer(1)}}}));
    // N gives no argument, but the message itself stays.
    EXPECT_EQ(OSC::parse(oscPadded("/a") + oscPadded(",N")), (std::vector<OSCMessage>{{"/a", {}}}));
    // An integer needs four bytes and two are left, so the whole message goes, not just the
    // argument.
    EXPECT_TRUE(OSC::parse(oscPadded("/a") + oscPadded(",i") + oscBytes({0, 1})).empty());
    // Type tags without the leading comma discard the message as well.
    EXPECT_TRUE(OSC::parse(oscPadded("/a") + oscPadded("i")).empty());
    EXPECT_TRUE(OSC::parse(oscPadded("/a") + oscPadded(",c") + oscU32(65)).empty());
    EXPECT_EQ(OSC::parse(oscPadded("/a") + oscPadded(",ss") + oscPadded("abc") + oscPadded("abcd")),
              (std::vector<OSCMessage>{{"/a", {A::string("abc"), A::string("abcd")}}}));
    EXPECT_EQ(oscPadded("abc").size(), 4u);
    EXPECT_EQ(oscPadded("abcd").size(), 8u);
    // A blob of 5 bytes takes 4 + 8 bytes and gives no argument.
    EXPECT_EQ(OSC::parse(oscPadded("/a") + oscPadded(",bi") + oscU32(5) + std::string(8, 'x') + oscU32(3)),
              (std::vector<OSCMessage>{{"/a", {A::integer(3)}}}));
    // This size is far beyond the packet and would be negative as a signed 32-bit number.
    EXPECT_TRUE(OSC::parse(oscPadded("/a") + oscPadded(",b") + oscU32(0x8000'0000u)).empty());
    // In tag order: f takes one word (0.5), h two words (0 and 5 make 5), d two words (2.0), and F
    // none, giving 0.
    EXPECT_EQ(OSC::parse(oscPadded("/a") + oscPadded(",fhdF") + oscU32(0x3F000000u) + oscU32(0) + oscU32(5) +
                         oscU32(0x40000000u) + oscU32(0)),
              (std::vector<OSCMessage>{{"/a", {A::floating(0.5), A::integer(5), A::floating(2.0), A::integer(0)}}}));
    // No terminating zero: no string.
    EXPECT_TRUE(OSC::parse("/abc").empty());
    EXPECT_TRUE(OSC::parse("abc\0").empty());
    // The zero is there, but three bytes are not padded to four.
    EXPECT_TRUE(OSC::parse(std::string("/a\0", 3)).empty());
    // Invalid UTF-8 is replaced, not refused.
    EXPECT_EQ(OSC::parse(oscPadded("/\xff")).at(0).address, "/\xef\xbf\xbd");
}

TEST(OSC, DecodesBundlesToTheirDepthAndStopsAtABrokenElement)
{
    const std::string message = OSC::encode({"/kelvanelive/start", {}});
    EXPECT_EQ(OSC::parse(oscBundle({message, OSC::encode({"/b", {A::integer(2)}})})).size(), 2u);
    // A second element that claims more than the rest.
    EXPECT_EQ(OSC::parse(oscBundle({message}) + oscU32(999) + "abcd").size(), 1u);
    // Without its top bit this size would be 4 and fit "abcd" exactly; read as signed it would be
    // negative. Either way it must end the bundle, keeping the message before it.
    EXPECT_EQ(OSC::parse(oscBundle({message}) + oscU32(0x8000'0004u) + "abcd").size(), 1u);
    // A broken message inside a bundle costs only itself.
    EXPECT_EQ(OSC::parse(oscBundle({oscPadded("/a") + oscPadded(",i"), message})).size(), 1u);
    // Three bundles inside each other are still read; the fourth around them below gives nothing.
    const std::string three = oscBundle({oscBundle({oscBundle({message})})});
    EXPECT_EQ(OSC::parse(three).size(), 1u);
    EXPECT_TRUE(OSC::parse(oscBundle({three})).empty());
    // Marker and time tag take 16 of the 19 bytes, and the three left are too few for an element's
    // size.
    EXPECT_TRUE(OSC::parse(std::string("#bundle\0\0\0\0\0\0\0\0\0\0\0\0\0", 19)).empty());
    EXPECT_TRUE(OSC::parse("/ab").empty());
    EXPECT_TRUE(OSC::parse(oscBundle({})).empty());
}

// The check for text beyond ASCII reads eight bytes at a time: a byte above 0x7f is found at
// every place, within the words and in the tail.
TEST(OSC, FindsTextBeyondASCIIAtEveryPlace)
{
    // Up to 21 bytes covers two full words and a tail of five, and lengths below eight are all
    // tail.
    for (std::size_t length = 1; length <= 21; ++length)
        for (std::size_t at = 0; at < length; ++at) {
            std::string text(length, 'a');
            text[at] = '\xff';
            const auto messages = OSC::parse(oscPadded("/a") + oscPadded(",s") + oscPadded(text));
            ASSERT_EQ(messages.size(), 1u) << length << " " << at;
            std::string expected = text;
            // One bad byte becomes the three bytes of U+FFFD, so the text grows by two: 21 bytes
            // become 23.
            expected.replace(at, 1, "\xef\xbf\xbd");
            EXPECT_EQ(messages[0].arguments.at(0), A::string(expected)) << length << " " << at;
            // Plain ASCII of the same length must come back unchanged.
            EXPECT_EQ(OSC::parse(oscPadded("/a") + oscPadded(",s") + oscPadded(std::string(length, 'a')))
                          .at(0)
                          .arguments.at(0),
                      A::string(std::string(length, 'a')));
        }
}

// The list is made as long as the packet's elements, nested ones too, before it is filled.
TEST(OSC, NestedBundlesGiveEveryMessageOnce)
{
    const std::string a = OSC::encode({"/a", {A::integer(1)}});
    const std::string b = OSC::encode({"/b", {A::string("x")}});
    // The messages come out in the order of the bytes, going into an inner bundle where it stands:
    // a, then b and a, then b. The empty bundle adds nothing.
    const auto messages = OSC::parse(oscBundle({a, oscBundle({b, a}), oscBundle({}), b}));
    EXPECT_EQ(
        messages,
        (std::vector<OSCMessage>{
            {"/a", {A::integer(1)}}, {"/b", {A::string("x")}}, {"/a", {A::integer(1)}}, {"/b", {A::string("x")}}}));
    // Room for the four messages; counting the two inner bundles as well would have reserved more.
    EXPECT_EQ(messages.capacity(), 4u);
}

TEST(OSC, EncodesByteExactly)
{
    const std::string live = OSC::encode({"/kelvanelive/live", {A::integer(1)}});
    EXPECT_EQ(live, oscPadded("/kelvanelive/live") + oscPadded(",i") + oscU32(1));
    // The address has 17 characters and pads to 20, and tags and value take 4 each.
    EXPECT_EQ(live.size(), 28u);
    // substr(8) skips the padded "/a" and ",i". The value does not fit 32 bits and is held at the
    // largest one, below at the smallest, instead of wrapping.
    EXPECT_EQ(OSC::encode({"/a", {A::integer(5'000'000'000)}}).substr(8), oscU32(0x7FFFFFFFu));
    EXPECT_EQ(OSC::encode({"/a", {A::integer(-5'000'000'000)}}).substr(8), oscU32(0x80000000u));
    // Floating values travel as 32-bit floats: 0.1 is rounded to 3DCCCCCD, and 1e300 below becomes
    // infinity.
    EXPECT_EQ(OSC::encode({"/a", {A::floating(0.1)}}).substr(8), oscBytes({0x3D, 0xCC, 0xCC, 0xCD}));
    EXPECT_EQ(OSC::encode({"/a", {A::floating(1e300)}}).substr(8), oscU32(0x7F800000u));
    EXPECT_EQ(OSC::encode({"/abc", {A::string("predigt")}}),
              oscPadded("/abc") + oscPadded(",s") + oscPadded("predigt"));
    // An empty bundle is still 16 bytes, marker and time tag.
    EXPECT_EQ(OSC::encodeBundle({}), std::string("#bundle\0", 8) + oscBytes({0, 0, 0, 0, 0, 0, 0, 1}));
    const std::vector<OSCMessage> two{{"/kelvanelive/live", {A::integer(0)}},
                                      {"/kelvanelive/scene", {A::string("lied")}}};
    EXPECT_EQ(OSC::parse(OSC::encodeBundle(two)), two);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
