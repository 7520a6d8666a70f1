#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "core/voice/WAVDecoder.hpp"
#include "core/voice/WAVEncoder.hpp"
#include "fakes/FakeCloneServer.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::FakeCloneServer;
using Kind = WAVDecoder::DecodeError::Kind;

std::uint32_t u32(const std::string& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}

Kind failureOf(const std::string& bytes)
{
    try {
        WAVDecoder::decodePCM16(bytes);
    } catch (const WAVDecoder::DecodeError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "decoded";
    return Kind::notWAV;
}

TEST(WAVEncoder, WritesTheFortyFourByteHeaderAndTheSamples)
{
    AudioChunk chunk{std::vector<std::int16_t>(24000, -2), 24000, 3.5};
    const auto wav = WAVEncoder::data(chunk);
    ASSERT_EQ(wav.size(), 48044u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(u32(wav, 4), 48036u);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(wav, 16), 16u);
    EXPECT_EQ(u32(wav, 24), 24000u);
    EXPECT_EQ(u32(wav, 28), 48000u);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(u32(wav, 40), 48000u);
    EXPECT_EQ(WAVDecoder::decodePCM16(wav), (AudioChunk{chunk.samples, 24000, 0}));
}

TEST(WAVEncoder, RoundsTheRateAndRefusesSizesItCannotWrite)
{
    struct Case {
        double rate;
        std::uint32_t written;
    };
    for (const Case c : {Case{0.4, 1}, Case{44099.6, 44100}, Case{0, 1}, Case{-5, 1}}) {
        const auto wav = WAVEncoder::data(AudioChunk{{}, c.rate, 0});
        EXPECT_EQ(wav.size(), 44u);
        EXPECT_EQ(u32(wav, 24), c.written) << c.rate;
        EXPECT_EQ(u32(wav, 40), 0u);
    }
    EXPECT_THROW(WAVEncoder::data(AudioChunk{{1}, 2147483648.0, 0}), std::length_error);
}

TEST(WAVDecoder, ReadsTheFormsACloneServerSends)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::int16_t> samples;
        double rate;
    };
    const std::vector<Case> cases{
        {"mono", FakeCloneServer::wav(1, 1, 22050, 16, {1, -2, 3}), {1, -2, 3}, 22050},
        {"stereo averaged toward zero", FakeCloneServer::wav(1, 2, 16000, 16, {1000, 3000, -1, -2}), {2000, -1}, 16000},
        {"data before fmt", FakeCloneServer::wav(1, 2, 8000, 16, {5, 6}, true), {5, 6}, 24000},
        {"odd chunk skipped with its pad byte",
         FakeCloneServer::wav(1, 1, 24000, 16, {9}, false, std::string("LIST\x03\0\0\0abc\0", 12)),
         {9},
         24000},
        {"size 0", FakeCloneServer::wav(1, 1, 24000, 16, {}), {}, 24000},
    };
    for (const auto& c : cases) {
        const auto chunk = WAVDecoder::decodePCM16(c.bytes);
        EXPECT_EQ(chunk.samples, c.samples) << c.what;
        EXPECT_EQ(chunk.sampleRate, c.rate) << c.what;
        EXPECT_EQ(chunk.time, 0) << c.what;
    }
}

TEST(WAVDecoder, CutsADataSizeBeyondTheBytesAndDropsAPartialFrame)
{
    std::string wav = FakeCloneServer::wav(1, 2, 24000, 16, {10, 20, 30, 40});
    wav.resize(wav.size() - 2); // half of the last frame
    for (int i = 40; i < 44; ++i) wav[i] = '\xFF';
    EXPECT_EQ(WAVDecoder::decodePCM16(wav).samples, (std::vector<std::int16_t>{15}));
}

TEST(WAVDecoder, RefusesWhatIsNoSixteenBitPCM)
{
    // A format block whose fields lie past the end of the bytes.
    const std::string shortFmt =
        std::string("RIFF\0\0\0\0WAVEJUNK\x10\0\0\0", 20) + std::string(16, '\0') + std::string("fmt \x10\0\0\0", 8);
    const std::vector<std::pair<std::string, Kind>> cases{
        {FakeCloneServer::wav(3, 1, 24000, 32, {1, 2}), Kind::unsupported},
        {FakeCloneServer::wav(0xFFFE, 1, 24000, 16, {1}), Kind::unsupported},
        {FakeCloneServer::wav(1, 1, 24000, 8, {1}), Kind::unsupported},
        {FakeCloneServer::wav(1, 1, 24000, 24, {1}), Kind::unsupported},
        {FakeCloneServer::wav(1, 0, 24000, 16, {1}), Kind::unsupported},
        {FakeCloneServer::wav(1, 1, 0, 16, {1}), Kind::unsupported},
        {std::string(43, 'R'), Kind::notWAV},
        {shortFmt, Kind::notWAV},
        {"RIFF\0\0\0\0WAVX" + std::string(40, '\0'), Kind::notWAV},
        {FakeCloneServer::wav(1, 1, 24000, 16, {}).substr(0, 36) + std::string(8, 'x'), Kind::notWAV},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(failureOf(cases[i].first), cases[i].second) << i;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
