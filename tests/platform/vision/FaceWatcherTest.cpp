#include "platform/vision/FaceWatcher.hpp"

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Face = FaceWatcher::Face;

// A scripted detector: the picture's first pixel's red value picks the scene.
struct ScriptedFaces {
    std::map<int, std::vector<Face>> scenes;
    // Person id of the largest face by scene; distances by pair of ids.
    std::map<int, int> person;
    std::map<std::pair<int, int>, float> distance;
};

VideoFrame scene(int n)
{
    VideoFrame f(100, 100);
    f.rgb[0] = static_cast<std::uint8_t>(n);
    return f;
}

FaceWatcher scripted(std::shared_ptr<ScriptedFaces> s)
{
    FaceWatcher::Recognizer e;
    e.faces = [s](const VideoFrame& f) { return s->scenes[f.rgb[0]]; };
    // The crop is cut from the picture, so its first pixel is the scene's only where the face
    // box starts at the corner; the scenes below put their largest face there.
    e.feature = [s](const VideoFrame& crop) -> std::optional<LBPColourFeature> {
        LBPColourFeature m;
        m.histogram = {static_cast<float>(s->person[crop.rgb[0]])};
        return m;
    };
    e.distance = [s](const LBPColourFeature& a, const LBPColourFeature& b) {
        const int x = static_cast<int>(a.histogram[0]), y = static_cast<int>(b.histogram[0]);
        if (x == y) return 0.1f;
        auto it = s->distance.find({std::min(x, y), std::max(x, y)});
        return it == s->distance.end() ? 0.9f : it->second;
    };
    return FaceWatcher(std::move(e));
}

std::shared_ptr<ScriptedFaces> twoPeople()
{
    auto s = std::make_shared<ScriptedFaces>();
    s->scenes[1] = {Face{0, 0, 0.3, 0.3}};
    s->scenes[2] = {Face{0, 0, 0.3, 0.3}};
    s->scenes[3] = {Face{0, 0, 0.3, 0.3}};
    s->scenes[9] = {};
    s->person = {{1, 1}, {2, 2}, {3, 3}};
    s->distance[{1, 3}] = 0.6f;
    return s;
}

TEST(FaceWatcher, NoFacesChangeNothing)
{
    auto s = twoPeople();
    auto w = scripted(s);
    auto r = w.check(scene(9), 10);
    EXPECT_FALSE(r.fresh);
    EXPECT_EQ(r.faces, 0);
    EXPECT_TRUE(r.frame.empty());
    // The first face after it still counts as new: nothing was stored.
    EXPECT_TRUE(w.check(scene(1), 10.5).fresh);
}

TEST(FaceWatcher, NarrowFacesDoNotCount)
{
    auto s = std::make_shared<ScriptedFaces>();
    s->scenes[1] = {Face{0, 0, 0.0799, 0.1}, Face{0.5, 0.5, 0.08, 0.1}};
    auto w = scripted(s);
    auto r = w.check(scene(1), 5);
    EXPECT_EQ(r.faces, 1);
    ASSERT_EQ(r.frame.size(), 1u);
    EXPECT_EQ(r.frame[0], (VideoFaceFrame{50, 50, 8, 10}));
}

TEST(FaceWatcher, AnotherPersonNeedsTwoPicturesInARow)
{
    auto w = scripted(twoPeople());
    EXPECT_TRUE(w.check(scene(1), 2.0).fresh);
    EXPECT_FALSE(w.check(scene(1), 2.5).fresh);
    EXPECT_FALSE(w.check(scene(1), 3.0).fresh);
    EXPECT_FALSE(w.check(scene(2), 3.5).fresh);
    EXPECT_TRUE(w.check(scene(2), 4.0).fresh);
    EXPECT_FALSE(w.check(scene(2), 4.5).fresh);
    // One odd picture between does nothing.
    EXPECT_FALSE(w.check(scene(1), 5.0).fresh);
    EXPECT_FALSE(w.check(scene(2), 5.5).fresh);
    EXPECT_FALSE(w.check(scene(2), 6.0).fresh);
}

TEST(FaceWatcher, AGapMakesEvenTheSamePersonNew)
{
    auto w = scripted(twoPeople());
    EXPECT_TRUE(w.check(scene(1), 2.0).fresh);
    EXPECT_FALSE(w.check(scene(1), 3.4).fresh);
    EXPECT_TRUE(w.check(scene(1), 4.9).fresh);
    // Exactly 0.6 apart is the same person.
    EXPECT_FALSE(w.check(scene(3), 5.0).fresh);
    EXPECT_FALSE(w.check(scene(3), 5.1).fresh);
    w.reset();
    EXPECT_TRUE(w.check(scene(3), 5.2).fresh);
}

TEST(FaceWatcher, BoxesOfTheTwelveWidestFacesWidestFirst)
{
    FaceWatcher::Recognizer e;
    e.faces = [](const VideoFrame&) {
        std::vector<Face> out;
        for (int i = 0; i < 15; ++i) out.push_back(Face{0.01 * i, 0, 0.02 + 0.01 * i, 0.1});
        return out;
    };
    const auto boxes = FaceWatcher::frame(e, scene(1), 0.015);
    ASSERT_EQ(boxes.size(), 12u);
    EXPECT_EQ(boxes.front().b, 16.0);
    EXPECT_EQ(boxes.back().b, 5.0);
}

// The drawn people of the fixture sequences, as the Haar cascade sees them.
TEST(FaceWatcherFixtures, TheCascadeFindsTheDrawnFaces)
{
    ASSERT_TRUE(FaceWatcher::isAvailable());
    for (const auto& person : {VideoTestPattern::anna(), VideoTestPattern::jonas()}) {
        auto picture = VideoTestPattern::closeUp(1024, 576, person);
        ASSERT_TRUE(picture);
        const auto faces = FaceWatcher::hairFaces(*picture);
        ASSERT_GE(faces.size(), 1u);
        const auto widest = FaceWatcher::frame(*picture, 0.08);
        ASSERT_GE(widest.size(), 1u);
        // The head stands in the middle of the picture.
        EXPECT_NEAR(widest[0].middleX(), 50, 8);
    }
    auto multiview = VideoTestPattern::multiview(1920, 1080, VideoRaster::make(2, 2), 2);
    const auto boxes = FaceWatcher::frame(*multiview, 0.04);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(VideoCrop::tileNr(VideoRaster::make(2, 2), boxes[0].middleX(), boxes[0].middleY()), 2);
}

// How the 0.6 of the watcher was calibrated: pictures of one drawn person half a second
// apart (moved, scaled, lit differently) against pictures of the other.
TEST(FaceWatcherFixtures, OnePersonStaysBelowAndTwoPeopleAboveTheThreshold)
{
    struct Variant {
        double offset, size, light;
    };
    const std::vector<Variant> variants{{0, 1, 1},       {0.02, 1, 1},    {-0.02, 1.03, 1}, {0.01, 0.96, 1.1},
                                        {-0.01, 1, 0.9}, {0.03, 1.05, 1}, {0, 0.95, 1.05}};
    auto prints = [&](const VideoTestPattern::Person& person) {
        std::vector<LBPColourFeature> out;
        for (const auto& v : variants) {
            auto picture = VideoTestPattern::closeUp(1024, 576, person, v.offset, v.size, v.light);
            auto faces = FaceWatcher::frame(*picture, 0.08);
            // The cascade misses a picture now and then, as with real faces.
            if (faces.empty()) continue;
            // Cut as the watcher cuts: the box with 15 % around it, from the picture sent.
            const auto& f = faces.front();
            auto crop =
                VideoFrameCrop::crop(*picture, VideoCrop{f.x - 0.15 * f.b, f.y - 0.15 * f.h, 1.3 * f.b, 1.3 * f.h});
            out.push_back(LBPColourFeature::from(*crop));
        }
        EXPECT_GE(out.size(), variants.size() - 2);
        return out;
    };
    const auto anna = prints(VideoTestPattern::anna());
    const auto jonas = prints(VideoTestPattern::jonas());
    float sameMax = 0, otherMin = 10;
    for (const auto* group : {&anna, &jonas})
        for (std::size_t i = 0; i < group->size(); ++i)
            for (std::size_t j = i + 1; j < group->size(); ++j)
                sameMax = std::max(sameMax, (*group)[i].rawGap((*group)[j]));
    for (const auto& a : anna)
        for (const auto& b : jonas) otherMin = std::min(otherMin, a.rawGap(b));
    RecordProperty("sameMax", std::to_string(sameMax));
    RecordProperty("otherMin", std::to_string(otherMin));
    std::printf("raw LBP and colour distances: one person at most %.3f, two people at least %.3f\n", sameMax, otherMin);
    EXPECT_LT(sameMax, LBPColourFeature::rawThreshold);
    EXPECT_GT(otherMin, LBPColourFeature::rawThreshold);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(FaceWatcherFixtures, AHandOverAtTheLecternIsANewFace)
{
    FaceWatcher w;
    auto at = [&](const VideoTestPattern::Person& p, double offset, double t) {
        return w.check(*VideoTestPattern::closeUp(1024, 576, p, offset), t).fresh;
    };
    EXPECT_TRUE(at(VideoTestPattern::jonas(), 0, 10.0));
    EXPECT_FALSE(at(VideoTestPattern::jonas(), 0.01, 10.5));
    EXPECT_FALSE(at(VideoTestPattern::jonas(), -0.01, 11.0));
    EXPECT_FALSE(at(VideoTestPattern::anna(), 0, 11.5));
    EXPECT_TRUE(at(VideoTestPattern::anna(), 0.01, 12.0));
    EXPECT_FALSE(at(VideoTestPattern::anna(), 0, 12.5));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(VideoTestPattern, TilesColoursAndTheirInset)
{
    auto one = VideoTestPattern::multiview(1920, 1080, VideoRaster::whole, std::nullopt);
    ASSERT_TRUE(one);
    auto rgb = [&](const VideoFrame& f, int x, int y) {
        const auto* p = f.pixel(x, y);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(rgb(*one, 1, 1), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(rgb(*one, 2, 2), (std::array<int, 3>{41, 56, 92}));
    EXPECT_EQ(rgb(*one, 1917, 500), (std::array<int, 3>{41, 56, 92}));
    EXPECT_EQ(rgb(*one, 1918, 500), (std::array<int, 3>{0, 0, 0}));
    // The band at the foot is lighter by 0.12.
    EXPECT_EQ(rgb(*one, 100, 1070), (std::array<int, 3>{71, 87, 122}));
    auto nine = VideoTestPattern::multiview(900, 900, VideoRaster::make(3, 3), std::nullopt);
    EXPECT_EQ(rgb(*nine, 150, 100), rgb(*nine, 150, 700));
    EXPECT_EQ(rgb(*nine, 750, 100), (std::array<int, 3>{36, 77, 56}));
    auto breath = VideoTestPattern::multiview(1920, 1080, VideoRaster::atem2plus8, 99);
    EXPECT_EQ(rgb(*breath, 1800, 900), (std::array<int, 3>{77, 41, 77}));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
