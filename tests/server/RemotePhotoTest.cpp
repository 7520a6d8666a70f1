#include "server/RemotePhoto.hpp"

#include <gtest/gtest.h>

#include "server/PhotoFixtures.hpp"
#include "server/photo/ExifOrientation.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::RGB;

TEST(RemotePhotoCards, SpeakerProfilesBecomeCards)
{
    struct Case {
        std::string speakers, cards;
    };
    const std::vector<Case> cases{
        {"", R"({"cards":[],"currentID":null})"},
        {"kein json", R"({"cards":[],"currentID":null})"},
        {"[1,2]", R"({"cards":[],"currentID":null})"},
        {R"({"profiles":{"id":"a"},"currentID":"a"})", R"({"cards":[],"currentID":"a"})"},
        {R"({"profiles":[{"id":"a","name":"Anna","gender":"female","photo":"a.jpg","enrolled":true}],"currentID":"a"})",
         R"({"cards":[{"gender":"female","id":"a","name":"Anna","photo":true}],"currentID":"a"})"},
        // An empty name stays empty; a missing or mistyped one gives the id.
        {R"({"profiles":[{"id":"a","name":""},{"id":"b"},{"id":"c","name":7}]})",
         R"({"cards":[{"gender":"","id":"a","name":"","photo":false},{"gender":"","id":"b","name":"b","photo":false},)"
         R"({"gender":"","id":"c","name":"c","photo":false}],"currentID":null})"},
        // Only a non-empty photo text counts as a photo; a mistyped gender is empty.
        {R"({"profiles":[{"id":"a","photo":""},{"id":"b","photo":true},{"id":"c","gender":1}]})",
         R"({"cards":[{"gender":"","id":"a","name":"a","photo":false},{"gender":"","id":"b","name":"b","photo":false},)"
         R"({"gender":"","id":"c","name":"c","photo":false}],"currentID":null})"},
        // Cards without a usable id are skipped; hidden ones are not.
        {R"({"profiles":[{"name":"ohne"},{"id":""},{"id":5},"x",{"id":"h","hidden":true}],"currentID":5})",
         R"({"cards":[{"gender":"","id":"h","name":"h","photo":false}],"currentID":5})"},
        {R"({"profiles":[{"id":"a","name":"Gast/Chor"}],"currentID":null})",
         R"({"cards":[{"gender":"","id":"a","name":"Gast\/Chor","photo":false}],"currentID":null})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RemotePhoto::cardsJSON(c.speakers), c.cards) << c.speakers;
    }
}

// The PNG of squarePNG, decoded; fails the test when it is none or no RGB PNG.
RGBImage squareOf(const std::string& photo, std::int64_t size)
{
    const auto png = RemotePhoto::squarePNG(photo, size);
    if (!png) {
        ADD_FAILURE() << "kein PNG";
        return {};
    }
    const auto decoded = test::decodePNG(*png);
    if (!decoded) {
        ADD_FAILURE() << "PNG nicht lesbar";
        return {};
    }
    EXPECT_EQ(decoded->colourType, PNG_COLOR_TYPE_RGB);
    return decoded->image;
}

// Every pixel at least `margin` inside the edges has the colour.
void expectFilled(const RGBImage& image, RGB colour, int margin, const std::string& what)
{
    int wrong = 0;
    for (int y = margin; y < image.height - margin; ++y)
        for (int x = margin; x < image.width - margin; ++x)
            if (!test::near(test::pixelAt(image, x, y), colour)) {
                if (wrong++ == 0)
                    ADD_FAILURE() << what << ": (" << x << "," << y << ") is "
                                  << test::describe(test::pixelAt(image, x, y));
            }
    EXPECT_EQ(wrong, 0) << what;
}

TEST(RemotePhotoSquare, TheCentredSquareOfAWideOrTallPhotoIsKept)
{
    struct Case {
        std::string what;
        int width, height;
        std::int64_t size;
        std::function<RGB(int, int)> colourAt;
        // JPEG blurs colour edges by a pixel, which enlarging widens.
        int margin = 2;
    };
    const std::vector<Case> cases{
        // The bands end on JPEG block edges, so no colour bleeds into the square.
        {"320×192", 320, 192, 72, [](int x, int) { return x < 64     ? test::blue
                                                          : x >= 256 ? test::green
                                                                     : test::red; }},
        {"192×320", 192, 320, 72, [](int, int y) { return y < 64     ? test::blue
                                                          : y >= 256 ? test::green
                                                                     : test::red; }},
        // Beyond three times the edge the photo is reduced first: 48×32 of 1200×800.
        {"1200×800 to 16", 1200, 800, 16,
         [](int x, int) { return x < 200     ? test::blue
                                 : x >= 1000 ? test::green
                                             : test::red; }},
        // Smaller than the edge: the square is enlarged.
        {"64×32 to 100", 64, 32, 100,
         [](int x, int) { return x < 16    ? test::blue
                                 : x >= 48 ? test::green
                                           : test::red; }, 5},
    };
    for (const auto& c : cases) {
        const auto photo = test::encodeJPEG(test::paint(c.width, c.height, c.colourAt));
        const RGBImage square = squareOf(photo, c.size);
        EXPECT_EQ(square.width, c.size) << c.what;
        EXPECT_EQ(square.height, c.size) << c.what;
        expectFilled(square, test::red, c.margin, c.what);
    }
}

// An upright portrait, 192 × 320: a band above and below its centred square, which holds four
// coloured quarters.
RGB portraitAt(int x, int y)
{
    if (y < 64) return test::magenta;
    if (y >= 256) return test::cyan;
    const bool right = x >= 96, lower = y >= 160;
    if (!lower) return right ? test::green : test::red;
    return right ? test::yellow : test::blue;
}

// Where the upright pixel (x, y) lies in the picture as the camera stored it for each
// orientation, told from the EXIF meaning of the tag (which visual side the stored first row
// and first column are).
struct Stored {
    int width, height;
    std::function<std::pair<int, int>(int sx, int sy)> uprightOf;
};

Stored storedPortrait(int orientation)
{
    const int w = 192, h = 320;
    using P = std::pair<int, int>;
    switch (orientation) {
    case 2: return {w, h, [=](int sx, int sy) { return P{w - 1 - sx, sy}; }};
    case 3: return {w, h, [=](int sx, int sy) { return P{w - 1 - sx, h - 1 - sy}; }};
    case 4: return {w, h, [=](int sx, int sy) { return P{sx, h - 1 - sy}; }};
    case 5: return {h, w, [=](int sx, int sy) { return P{sy, sx}; }};
    case 6: return {h, w, [=](int sx, int sy) { return P{w - 1 - sy, sx}; }};
    case 7: return {h, w, [=](int sx, int sy) { return P{w - 1 - sy, h - 1 - sx}; }};
    case 8: return {h, w, [=](int sx, int sy) { return P{sy, h - 1 - sx}; }};
    default: return {w, h, [](int sx, int sy) { return P{sx, sy}; }};
    }
}

TEST(RemotePhotoSquare, EveryOrientationComesOutUpright)
{
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const Stored stored = storedPortrait(orientation);
        const RGBImage picture = test::paint(stored.width, stored.height, [&](int sx, int sy) {
            const auto [x, y] = stored.uprightOf(sx, sy);
            return portraitAt(x, y);
        });
        // Both byte orders of the TIFF block occur in the wild.
        const auto photo = test::encodeJPEG(picture, 95, test::exifOrientationBlock(orientation, orientation % 2 == 0));
        ASSERT_EQ(jpegOrientation(photo), orientation);
        const RGBImage square = squareOf(photo, 120);
        ASSERT_EQ(square.width, 120);
        const std::vector<std::pair<std::pair<int, int>, RGB>> quarters{
            {{30, 30}, test::red}, {{90, 30}, test::green}, {{30, 90}, test::blue}, {{90, 90}, test::yellow}};
        for (const auto& [at, colour] : quarters)
            EXPECT_TRUE(test::near(test::pixelAt(square, at.first, at.second), colour))
                << "orientation " << orientation << " at " << at.first << "," << at.second << ": "
                << test::describe(test::pixelAt(square, at.first, at.second));
    }
}

TEST(RemotePhotoSquare, TheEdgeIsClampedTo16To400)
{
    const auto photo = test::encodeJPEG(test::paint(500, 450, [](int, int) { return test::red; }));
    for (const auto& [size, edge] : std::vector<std::pair<std::int64_t, int>>{
             {5, 16}, {-7, 16}, {16, 16}, {17, 17}, {72, 72}, {400, 400}, {1000, 400}, {INT64_MAX, 400}}) {
        const RGBImage square = squareOf(photo, size);
        EXPECT_EQ(square.width, edge) << size;
        EXPECT_EQ(square.height, edge) << size;
    }
}

TEST(RemotePhotoSquare, PNGPhotosAreReadAndTransparencyTurnsBlack)
{
    // 40 × 20: outer quarters green, in the middle red above and transparent white below.
    const RGBImage picture = test::paint(40, 20, [](int x, int y) {
        if (x < 10 || x >= 30) return test::green;
        return y < 10 ? test::red : RGB{255, 255, 255};
    });
    const auto photo = test::encodeRgbaPng(
        picture, [](int x, int y) -> std::uint8_t { return x >= 10 && x < 30 && y >= 10 ? 0 : 255; });
    const RGBImage square = squareOf(photo, 20);
    ASSERT_EQ(square.width, 20);
    for (int x = 1; x < 19; ++x) {
        EXPECT_TRUE(test::near(test::pixelAt(square, x, 4), test::red, 2)) << x;
        EXPECT_TRUE(test::near(test::pixelAt(square, x, 15), test::black, 2)) << x;
    }
}

TEST(RemotePhotoSquare, DataThatIsNoReadablePictureGivesNothing)
{
    const auto jpeg = test::encodeJPEG(test::paint(64, 48, [](int, int) { return test::red; }));
    const auto png = test::encodeRgbaPng(test::paint(8, 8, [](int, int) { return test::red; }),
                                         [](int, int) -> std::uint8_t { return 255; });
    const std::vector<std::pair<std::string, std::string>> cases{
        {"empty", ""},
        {"text", "kein Bild, nur Text"},
        {"JPEG start then noise", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + std::string(200, '\x5A')},
        {"JPEG cut in its header", jpeg.substr(0, 120)},
        {"PNG signature only", png.substr(0, 8)},
        {"PNG cut after its header", png.substr(0, 40)},
        {"PNG with a broken header checksum", png.substr(0, 29) + std::string(4, '\0') + png.substr(33)},
        {"GIF", "GIF89a\x01\x00\x01\x00\x00\x00\x00;"},
    };
    for (const auto& [what, data] : cases) EXPECT_FALSE(RemotePhoto::squarePNG(data, 72)) << what;
}

TEST(ExifOrientationReader, ReadsTheTagAndOtherwiseSaysUpright)
{
    const std::string start("\xFF\xD8", 2);
    auto segment = [](unsigned char marker, const std::string& payload) {
        const auto length = payload.size() + 2;
        return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                           static_cast<char>(length & 0xFF)} +
               payload;
    };
    const std::string jfif = segment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
    const std::string xmp = segment(0xE1, "http://ns.adobe.com/xap/1.0/\0<x/>");
    std::string longType = test::exifOrientationBlock(6);
    longType[6 + 10 + 2] = 4; // the entry's type: LONG instead of SHORT
    const std::vector<std::pair<std::string, int>> cases{
        {start + segment(0xE1, test::exifOrientationBlock(6)), 6},
        {start + segment(0xE1, test::exifOrientationBlock(8, true)), 8},
        {start + jfif + xmp + segment(0xE1, test::exifOrientationBlock(3)), 3},
        // Padding bytes before a marker.
        {start + "\xFF\xFF" + segment(0xE1, test::exifOrientationBlock(5)), 5},
        {start + segment(0xE1, test::exifOrientationBlock(0)), 1},
        {start + segment(0xE1, test::exifOrientationBlock(9)), 1},
        {start + segment(0xE1, longType), 1},
        {start + xmp, 1},
        // After the start of scan nothing counts.
        {start + segment(0xDA, "\0") + segment(0xE1, test::exifOrientationBlock(6)), 1},
        {"\xFF\xD9" + segment(0xE1, test::exifOrientationBlock(6)), 1},
        {"", 1},
    };
    for (const auto& [jpeg, orientation] : cases) EXPECT_EQ(jpegOrientation(jpeg), orientation);

    // An IFD offset or entry count beyond the data is refused, not followed.
    std::string farOffset = test::exifOrientationBlock(6).substr(6);
    farOffset.replace(4, 4, "\xF0\xFF\xFF\xFF");
    EXPECT_EQ(tiffOrientation(farOffset), 1);
    std::string manyEntries = test::exifOrientationBlock(6).substr(6);
    manyEntries.replace(8, 4, "\xFF\xFF\x10\x01"); // 65535 entries, the first another tag
    EXPECT_EQ(tiffOrientation(manyEntries), 1);
}

TEST(ExifOrientationReader, EveryCutOfTheDataIsReadWithinBounds)
{
    const auto photo = test::encodeJPEG(test::paint(16, 16, [](int, int) { return test::red; }), 90,
                                        test::exifOrientationBlock(6, true));
    const std::string_view whole(photo);
    // The tag stands in the first 60 bytes; each shorter cut loses it, none reads past the end.
    for (std::size_t cut = 0; cut <= 80; ++cut) {
        const std::string copy(whole.substr(0, cut));
        const int orientation = jpegOrientation(copy);
        EXPECT_TRUE(orientation == 1 || orientation == 6) << cut;
        if (cut < 20) {
            EXPECT_EQ(orientation, 1) << cut;
        }
    }
    EXPECT_EQ(jpegOrientation(photo), 6);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
