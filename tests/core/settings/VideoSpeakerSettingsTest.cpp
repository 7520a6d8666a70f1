#include "core/settings/VideoSpeakerSettings.hpp"

#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using A = VideoCrop;

TEST(VideoCrop, ClampAndPixels)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ((A{99, -5, 1, nan}).clamped(), (A{98, 0, 2, 100}));
    EXPECT_EQ((A{10.04, 0, 50.06, 100}).clamped(), (A{10.0, 0, 50.1, 100}));
    EXPECT_EQ(A::full.pixel(1920, 1080), (A::Pixel{0, 0, 1920, 1080}));
    A nearEdge{99.9, 0, 2, 100};
    EXPECT_EQ(nearEdge.pixel(1920, 1080).x, 1882);
    EXPECT_EQ(nearEdge.pixel(1920, 1080).b, 38);
    EXPECT_EQ(A::full.pixel(0, 0), (A::Pixel{0, 0, 1, 1}));
    EXPECT_TRUE((A{0, 0, 20, 100}).zuKlein(1024));
    EXPECT_FALSE((A{0, 0, 25, 100}).zuKlein(1024));
    EXPECT_FALSE((A{0, 0, 20, 100}).zuKlein(0));
}

TEST(VideoCrop, Tiles)
{
    const VideoRaster grid32 = VideoRaster::make(3, 2);
    EXPECT_EQ(A::tileOf(grid32, 5), (A{33.3, 50, 33.4, 50}));
    EXPECT_FALSE(A::tileOf(grid32, 7));
    EXPECT_FALSE(A::tileOf(VideoRaster::atem2plus8, 11));
    EXPECT_EQ(A::tileOf(VideoRaster::atem2plus8, 3), (A{0, 50, 25, 25}));

    const VideoRaster grid22 = VideoRaster::make(2, 2);
    EXPECT_EQ((A{0.2, 0, 50, 50}).tileNr(grid22), 1);
    EXPECT_FALSE((A{0.25, 0, 50, 50}).tileNr(grid22));
    EXPECT_FALSE(A::full.speakerTile(VideoRaster::whole));
    EXPECT_EQ((A{60, 80, 10, 10}).speakerTile(VideoRaster::atem2plus8), 9);
    EXPECT_EQ(A::tileNr(grid22, 75, 75), 4);
    EXPECT_EQ(A::tileNr(grid22, 100, -3), 2);
}

TEST(VideoCrop, MergeAndFaces)
{
    EXPECT_EQ(A::full.merged(JSON::parse(R"({"x": 10, "farbe": "rot"})")), (A{0, 0, 100, 100}));
    EXPECT_EQ((A{0, 0, 50, 50}).merged(JSON::parse(R"({"x": 10, "farbe": "rot"})")), (A{10, 0, 50, 50}));
    EXPECT_FALSE(A::full.merged(JSON::parse(R"({"x": "10"})")));
    EXPECT_EQ((A{30, 0, 50, 100}).merged(JSON::parse(R"({"b": 500})")), (A{0, 0, 100, 100}));

    A halfCrop{50, 50, 50, 50};
    EXPECT_EQ(halfCrop.inSource({10, 10, 20, 20}), (VideoFaceFrame{55, 55, 10, 10}));
    EXPECT_EQ(halfCrop.inCrop({40, 60, 20, 10}), (VideoFaceFrame{0, 20, 20, 20}));
    EXPECT_FALSE(halfCrop.inCrop({0, 0, 50, 50}));
    EXPECT_TRUE(halfCrop.contains({45, 45, 10, 10}));
    EXPECT_FALSE(halfCrop.contains({40, 40, 10, 10}));
    EXPECT_EQ(VideoFaceFrame::vision(0.25, 0.5, 0.1, 0.2), (VideoFaceFrame{25, 30, 10, 20}));
    EXPECT_THROW(json::decode<A>(JSON::parse(R"({"x": 0, "y": 0, "b": 100})")), DecodeError);
}

TEST(VideoCrop, CodingOfBothRectangles)
{
    EXPECT_EQ(json::dump((A{12.5, 0.5, 50, 25.5}).dictionary()), R"({"b":50.0,"h":25.5,"x":12.5,"y":0.5})");
    EXPECT_EQ(json::dump((VideoFaceFrame{25, 30, 10, 20.5}).dictionary()), R"({"b":10.0,"h":20.5,"x":25.0,"y":30.0})");
    EXPECT_EQ(json::decode<A>(json::encode(A{1, 2, 3, 4})), (A{1, 2, 3, 4}));
    EXPECT_EQ(json::decode<VideoFaceFrame>(json::encode(VideoFaceFrame{1, 2, 3, 4})), (VideoFaceFrame{1, 2, 3, 4}));
    for (const char* text : {R"({"x": 1, "y": 2, "b": 3})", R"({"x": 1, "y": 2, "b": 3, "h": null})"}) {
        try {
            json::decode<VideoFaceFrame>(JSON::parse(text));
            ADD_FAILURE() << text;
        } catch (const DecodeError& e) {
            EXPECT_EQ(e.path(), "h") << text;
        }
    }
    try {
        json::decode<A>(JSON::parse(R"({"x": 1, "y": "2", "b": 3, "h": 4})"));
        ADD_FAILURE();
    } catch (const DecodeError& e) {
        EXPECT_EQ(e.path(), "y");
    }
}

TEST(VideoRaster, Parsing)
{
    struct Case {
        const char* text;
        std::optional<std::string> name;
    };
    for (const Case& c : std::vector<Case>{{"ATEM 2+8", "atem2plus8"},
                                           {"atem-2plus8", "atem2plus8"},
                                           {"3x2", "3x2"},
                                           {"3 × 2", "3x2"},
                                           {"4X4", "4x4"},
                                           {"7x1", std::nullopt},
                                           {"0x3", std::nullopt},
                                           {"3x", std::nullopt},
                                           {"3x2x1", std::nullopt},
                                           {"abc", std::nullopt}}) {
        auto r = VideoRaster::parse(c.text);
        EXPECT_EQ(r ? std::optional<std::string>(r->name()) : std::nullopt, c.name) << c.text;
    }
    EXPECT_EQ(VideoRaster::atem2plus8.tileTitle(3), "CAM 1");
    EXPECT_EQ(VideoRaster::make(3, 2).title(), "3 × 2");
}

TEST(VideoSpeakerSettings, DecodingClampsEveryField)
{
    EXPECT_EQ(json::decode<VideoSpeakerSettings>(JSON::object()), VideoSpeakerSettings{});
    struct Case {
        const char* json;
        std::function<void(VideoSpeakerSettings&)> expect;
    };
    const std::vector<Case> cases{
        {R"({"takt": "schnell", "enabled": true})", [](auto& s) { s.enabled = true; }},
        {R"({"breite": 2000})", [](auto& s) { s.width = 1024; }},
        {R"({"breite": 100})", [](auto& s) { s.width = 256; }},
        {R"({"takt": 0.25})", [](auto& s) { s.pacer = 0.3; }},
        {R"({"takt": 5})", [](auto& s) { s.pacer = 2.0; }},
        {R"({"kostenGrenzeUSD": -3})", [](auto& s) { s.costsLimitUSD = 0; }},
        {R"({"modus": "immer"})", [](auto&) {}},
        {R"({"model": "gpt-9"})", [](auto&) {}},
        {R"({"raster": "3 × 2"})", [](auto& s) { s.raster = "3x2"; }},
        {R"({"raster": "9x9"})", [](auto&) {}},
        {R"({"ausschnitt": {"x": 99, "y": 0, "b": 1, "h": 100}})", [](auto& s) { s.crop = {98, 0, 2, 100}; }},
        {R"({"ausschnitt": {"x": 5}})", [](auto&) {}},
        {R"({"textHaiku": 0, "tonStimmwahl": true})", [](auto& s) { s.audioStimmwahl = true; }},
    };
    for (const auto& c : cases) {
        VideoSpeakerSettings expected;
        c.expect(expected);
        EXPECT_EQ(json::decode<VideoSpeakerSettings>(JSON::parse(c.json)), expected) << c.json;
    }
    VideoSpeakerSettings s;
    s.ndiSource = "KAMERA (Bühne)";
    s.raster = "atem2plus8";
    EXPECT_EQ(json::decode<VideoSpeakerSettings>(json::encode(s)), s);
    EXPECT_EQ(json::encode(s).size(), 15u);
}

TEST(VideoSpeakerSettings, TheSourceNameIsCutToWholeCharacters)
{
    // The 200th character is "u" with a combining diaeresis: it stays whole.
    VideoSpeakerSettings s;
    s.ndiSource = std::string(199, 'a') + "u\u0308" + "x";
    EXPECT_EQ(s.clamped().ndiSource, std::string(199, 'a') + "u\u0308");
    s.ndiSource = std::string(199, 'a') + "ü" + "x";
    EXPECT_EQ(s.clamped().ndiSource, std::string(199, 'a') + "ü");
}

TEST(VideoSpeakerSettings, ApplyIsAllOrNothing)
{
    struct Case {
        const char* change;
        bool ok;
        std::function<void(VideoSpeakerSettings&)> expect;
    };
    const std::vector<Case> cases{
        {R"({"modus": "immer"})", false, [](auto&) {}},
        {R"({"modus": "aus", "breite": "breit"})", false, [](auto&) {}},
        {R"({"ndiSource": "  PC (NDI)\n"})", true, [](auto& s) { s.ndiSource = "PC (NDI)"; }},
        {R"({"raster": "ATEM 2+8", "kachel": 3})", true,
         [](auto& s) {
             s.raster = "atem2plus8";
             s.crop = {0, 50, 25, 25};
         }},
        {R"({"raster": "atem2plus8", "kachel": 11})", false, [](auto&) {}},
        {R"({"kachel": 2})", false, [](auto&) {}},
        {R"({"kachel": "2"})", false, [](auto&) {}},
        {R"({"ausschnitt": {"x": "3"}})", false, [](auto&) {}},
        {R"({"breite": 700.9, "takt": 0.44, "model": "claude-x"})", true,
         [](auto& s) {
             s.width = 700;
             s.pacer = 0.4;
             s.model = "claude-x";
         }},
        {R"({"unbekannt": 1})", true, [](auto&) {}},
    };
    for (const auto& c : cases) {
        VideoSpeakerSettings s, expected;
        c.expect(expected);
        EXPECT_EQ(s.apply(JSON::parse(c.change)), c.ok) << c.change;
        EXPECT_EQ(s, expected) << c.change;
    }
    VideoSpeakerSettings cropped;
    cropped.crop = {10, 10, 50, 50};
    EXPECT_TRUE(cropped.apply(JSON::parse(R"({"ausschnitt": null})")));
    EXPECT_EQ(cropped.crop, VideoCrop::full);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
