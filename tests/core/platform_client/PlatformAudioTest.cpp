/*
 * Checks the listener side of the audio link: decoding binary frames into float samples, splitting
 * a visitor link into base, slug and code, and building the WebSocket address and JSON messages.
 * Frames are put together byte by byte from an eight-byte header and a payload, so a test can vary
 * one field at a time. Input that cannot be used is expected to give an empty result.
 */
#include "core/platform_client/PlatformAudio.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

std::string frame(std::initializer_list<int> bytes)
{
    std::string s;
    // Appending one char at a time keeps zero bytes, which a C string literal would end at.
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

std::string header(int version, int coding, std::uint32_t rate)
{
    // Version, coding, two zero bytes, then the rate with its low byte first: 8000 is 0x1F40 and
    // becomes 40 1F 00 00.
    return frame({version, coding, 0, 0, static_cast<int>(rate & 0xff), static_cast<int>((rate >> 8) & 0xff),
                  static_cast<int>((rate >> 16) & 0xff), static_cast<int>(rate >> 24)});
}

TEST(PlatformAudio, PCMFrames)
{
    // The payload 00 80 is 0x8000, low byte first, so -32768, which scales to -1.0.
    auto r = PlatformAudio::decodeFrame(frame({0x01, 0x01, 0x00, 0x00, 0x40, 0x1F, 0x00, 0x00, 0x00, 0x80}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->rate, 8000);
    EXPECT_EQ(r->samples, std::vector<float>{-1.0f});
    EXPECT_FALSE(PlatformAudio::decodeFrame(header(1, 1, 7999) + frame({0, 0x80})));
    EXPECT_FALSE(PlatformAudio::decodeFrame(header(1, 1, 96001) + frame({0, 0x80})));
    EXPECT_EQ(PlatformAudio::decodeFrame(header(1, 1, 96000) + frame({0, 0x80}))->rate, 96000);
    // The third payload byte is half a sample and is dropped, while the full sample before it is
    // still decoded.
    auto odd = PlatformAudio::decodeFrame(header(1, 1, 16000) + frame({0xff, 0x7f, 0x11}));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->samples, std::vector<float>{32767.0f / 32768.0f});
    // One payload byte is refused for coding 2 too, although a single byte would be a whole μ-law
    // sample there.
    for (int coding : {1, 2}) EXPECT_FALSE(PlatformAudio::decodeFrame(header(1, coding, 16000) + frame({0}))) << coding;
    EXPECT_FALSE(PlatformAudio::decodeFrame(header(2, 1, 16000) + frame({0, 0})));
    EXPECT_FALSE(PlatformAudio::decodeFrame(header(1, 0, 16000) + frame({0, 0})));
    EXPECT_FALSE(PlatformAudio::decodeFrame(header(1, 3, 16000) + frame({0, 0})));
    EXPECT_FALSE(PlatformAudio::decodeFrame(""));
}

TEST(PlatformAudio, MuLawFrames)
{
    auto r = PlatformAudio::decodeFrame(header(1, 2, 8000) + frame({0xff, 0x00, 0x80, 0x7f}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->samples, (std::vector<float>{0.0f, -32124.0f / 32768.0f, 32124.0f / 32768.0f, 0.0f}));
    // The standard expansion: every value is odd-symmetric and grows with the segment.
    const auto table = PlatformAudio::ulawTable();
    // Bytes b and b + 128 differ just in the top bit, which is the sign in μ-law.
    for (int b = 0; b < 128; ++b)
        EXPECT_EQ(table[static_cast<std::size_t>(b)], -table[static_cast<std::size_t>(b + 128)]);
    // μ-law bytes are stored inverted: 0xfe becomes 0x01, segment 0 and step 1, giving 8. 0xef
    // becomes 0x10, segment 1 and step 0, giving 2 * 132 - 132 = 132.
    EXPECT_EQ(table[0xfe], 8.0f / 32768.0f);
    EXPECT_EQ(table[0xef], 132.0f / 32768.0f);
    // A frame of two bytes more than the header holds two μ-law samples.
    EXPECT_EQ(PlatformAudio::decodeFrame(header(1, 2, 8000) + frame({0xff, 0xff}))->samples.size(), 2u);
}

TEST(PlatformAudio, VisitorLink)
{
    auto z = PlatformAudio::access(boost::urls::url("https://hoeren.example/gemeinde?k=ABC"));
    ASSERT_TRUE(z);
    EXPECT_EQ(z->basis.buffer(), "https://hoeren.example");
    EXPECT_EQ(z->slug, "gemeinde");
    EXPECT_EQ(z->code, "ABC");
    EXPECT_FALSE(PlatformAudio::access(boost::urls::url("https://hoeren.example/gemeinde?k="))->code);
    EXPECT_FALSE(PlatformAudio::access(boost::urls::url("https://hoeren.example/gemeinde"))->code);
    // With k given twice, the first value wins, and other parameters are ignored.
    EXPECT_EQ(PlatformAudio::access(boost::urls::url("https://hoeren.example/gemeinde?x=1&k=A&k=B"))->code, "A");
    // A slug may have up to 63 characters, so 64 is refused and 63 accepted.
    EXPECT_FALSE(PlatformAudio::access(boost::urls::url("https://hoeren.example/" + std::string(64, 'g'))));
    EXPECT_TRUE(PlatformAudio::access(boost::urls::url("https://hoeren.example/" + std::string(63, 'g'))));
    EXPECT_FALSE(PlatformAudio::access(boost::urls::url("https://hoeren.example")));
    EXPECT_FALSE(PlatformAudio::access(boost::urls::url("https://hoeren.example/")));
    EXPECT_FALSE(PlatformAudio::access(boost::urls::url("ftp://hoeren.example/gemeinde")));
    EXPECT_FALSE(PlatformAudio::access(boost::urls::url("HTTPS://hoeren.example/gemeinde")));
    // The empty segment from the double slash is skipped, and the first real one becomes the slug.
    // Later segments and the fragment are ignored, while the port stays in the base.
    auto port = PlatformAudio::access(boost::urls::url("http://127.0.0.1:8080//gemeinde/extra?k=Z#f"));
    ASSERT_TRUE(port);
    EXPECT_EQ(port->basis.buffer(), "http://127.0.0.1:8080");
    EXPECT_EQ(port->slug, "gemeinde");
    // The slug comes back percent-decoded.
    EXPECT_EQ(PlatformAudio::access(boost::urls::url("https://h.example/st%20petri"))->slug, "st petri");
}

TEST(PlatformAudio, VisitorEndpointAndMessages)
{
    // http turns into ws and https into wss, with host and port kept.
    EXPECT_EQ(PlatformAudio::address(boost::urls::url("http://127.0.0.1:8080"))->buffer(),
              "ws://127.0.0.1:8080/ws/besucher");
    EXPECT_EQ(PlatformAudio::address(boost::urls::url("https://hoeren.example"))->buffer(),
              "wss://hoeren.example/ws/besucher");
    EXPECT_EQ(PlatformAudio::language("de"), R"({"lang":"de","since":1073741824,"type":"sprache"})");
    // The text is compared byte for byte, so key order and the escaped slash in the token matter.
    EXPECT_EQ(PlatformAudio::signIn("t/1"), R"({"opus":false,"token":"t\/1","type":"anmelden"})");
    EXPECT_EQ(PlatformAudio::audioAn(), R"({"an":true,"type":"ton"})");
    EXPECT_EQ(PlatformAudio::pong(), R"({"type":"pong"})");
    // Both calls must refer to the same string object, not to a fresh one each time.
    EXPECT_EQ(&PlatformAudio::pong(), &PlatformAudio::pong());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
