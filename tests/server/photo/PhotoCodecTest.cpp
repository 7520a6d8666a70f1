/*
 * Feeds picture bytes held in memory to uprightThumbnail and checks whether it answers and with
 * what size. The inputs are small encoded JPEGs, some with a header made to declare other
 * dimensions, blank PNGs, and one PNG with an extra chunk spliced in, so the limits can be probed
 * without huge files. Together the cases bracket those limits: a side of 8000 passes and 8001 does
 * not, 40 megapixels pass and 49 do not.
 */
#include "server/photo/PhotoCodec.hpp"

#include <gtest/gtest.h>

#include "server/PhotoFixtures.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Rows are packed RGB, three bytes a pixel, and all rows are alike, so the callback ignores the
// row index.
std::string redJPEG(int width, int height, bool progressive)
{
    return test::encodeJPEGRows(
        width, height, 90, std::nullopt,
        [width](int, std::uint8_t* row) {
            for (int x = 0; x < width; ++x) {
                row[3 * x] = test::red.r;
                row[3 * x + 1] = test::red.g;
                row[3 * x + 2] = test::red.b;
            }
        },
        progressive);
}

TEST(PhotoCodec, PicturesFarBeyondACardAreRefusedFromTheirHeader)
{
    struct Case {
        const char* what;
        std::string data;
    };
    const std::string small = redJPEG(32, 16, false), progressive = redJPEG(32, 16, true);
    const std::vector<Case> cases{
        // 150 bytes or so that would cost half a gigabyte of coefficients.
        {"progressive 16000 × 16000", test::withDeclaredJPEGSize(progressive, 16000, 16000)},
        {"progressive 65500 × 65500", test::withDeclaredJPEGSize(progressive, 65500, 65500)},
        {"baseline 8001 × 16", test::withDeclaredJPEGSize(small, 8001, 16)},
        {"baseline 16 × 8001", test::withDeclaredJPEGSize(small, 16, 8001)},
        {"baseline 7000 × 7000 (49 megapixels)", test::withDeclaredJPEGSize(small, 7000, 7000)},
        {"PNG 8001 × 1", test::blankPNG(8001, 1)},
        {"PNG 7000 × 7000 (49 megapixels)", test::blankPNG(7000, 7000)},
        {"PNG 65535 × 65535", test::blankPNG(65535, 65535, 16)},
    };
    for (const auto& c : cases) EXPECT_FALSE(uprightThumbnail(c.data, 400)) << c.what;
}

TEST(PhotoCodec, PicturesUpToTheLimitsAreRead)
{
    struct Case {
        const char* what;
        std::string data;
        int width, height;
    };
    const std::vector<Case> cases{
        {"progressive", redJPEG(64, 32, true), 64, 32},
        // Declared larger than its data: the decoder fills in the rest.
        {"baseline 8000 × 5000", test::withDeclaredJPEGSize(redJPEG(32, 16, false), 8000, 5000), 400, 250},
        {"progressive 4000 × 3000", test::withDeclaredJPEGSize(redJPEG(32, 16, true), 4000, 3000), 400, 300},
        {"PNG 8000 × 2", test::blankPNG(8000, 2), 400, 1},
    };
    // The longer side comes down to 400, so 8000 × 5000 gives 400 × 250. For 8000 × 2 the height
    // would be 0.1 and is expected as 1, and 64 × 32 is not enlarged.
    for (const auto& c : cases) {
        const auto picture = uprightThumbnail(c.data, 400);
        ASSERT_TRUE(picture) << c.what;
        EXPECT_EQ(picture->width, c.width) << c.what;
        EXPECT_EQ(picture->height, c.height) << c.what;
    }
}

TEST(PhotoCodec, CompressedTextChunksAreSkippedUnread)
{
    // A zTXt chunk whose text would inflate to 16 MiB sits before the picture.
    const std::string png = test::blankPNG(4, 4);
    std::vector<Bytef> zeros(16 << 20, 0);
    // compress reads the buffer's capacity from packed and writes the real length back, so the
    // text is sized for the worst case and cut afterwards.
    uLongf packed = ::compressBound(static_cast<uLong>(zeros.size()));
    std::string text(packed, '\0');
    ASSERT_EQ(
        ::compress(reinterpret_cast<Bytef*>(text.data()), &packed, zeros.data(), static_cast<uLong>(zeros.size())),
        Z_OK);
    text.resize(packed);
    // The length is passed because the literal holds NUL bytes: the keyword's terminator, then
    // compression method 0.
    const std::string body = std::string("Comment\0\0", 9) + text;
    const std::string typed = "zTXt" + body;
    auto u32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    // A PNG checksum covers the chunk's type and data but not its length field, hence typed as
    // input.
    const auto crc = static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
    // After the signature (8) and the header chunk (25).
    const std::string bomb =
        png.substr(0, 33) + u32(static_cast<std::uint32_t>(body.size())) + typed + u32(crc) + png.substr(33);
    const auto picture = uprightThumbnail(bomb, 400);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 4);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
