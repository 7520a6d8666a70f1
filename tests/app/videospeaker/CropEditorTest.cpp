// The crop editor's mouse: which handle, move or new rectangle a drag takes, the drafts it
// writes, what a release hands on, and the grid it draws.

#include "app/videospeaker/CropEditor.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Kind = CropEditor::Mode::Kind;

// An editor of 200 × 100 points: one point is half a percent across and one percent down.
constexpr double W = 200;
constexpr double H = 100;
const VideoCrop middle{25, 25, 50, 50}; // (50, 25) to (150, 75) in points

struct Drag {
    CropEditor editor;
    std::optional<VideoCrop> draft;
    CropPoint start;

    void print(CropPoint p) { start = p; }
    void after(CropPoint p, const VideoCrop& crop = middle)
    {
        if (auto e = editor.drag(crop, start, p, W, H)) draft = e;
    }
    CropEditor::Release los(CropPoint p, const VideoRaster& raster = VideoRaster::whole)
    {
        auto end = editor.release(raster, draft, start, p, W, H);
        draft.reset();
        return end;
    }
};

TEST(CropEditor, APressNearAHandlePullsItEvenInsideTheCrop)
{
    Drag z;
    z.print({56, 30}); // 6 and 5 points from the top-left handle, inside the crop
    z.after({56, 40});
    ASSERT_TRUE(z.editor.mode());
    EXPECT_EQ(z.editor.mode()->kind, Kind::handle);
    EXPECT_EQ(z.editor.mode()->handle, CropHandle::lo);
    EXPECT_EQ(*z.draft, (VideoCrop{25, 35, 50, 40}));
}

TEST(CropEditor, APressInsideAwayFromHandlesMovesOutsideDrawsNew)
{
    Drag z;
    z.print({100, 40});
    z.after({120, 50});
    EXPECT_EQ(z.editor.mode()->kind, Kind::slide);
    EXPECT_EQ(*z.draft, (VideoCrop{35, 35, 50, 50}));
    // Against the edge: stops there, size unchanged.
    z.after({300, 200});
    EXPECT_EQ(*z.draft, (VideoCrop{50, 50, 50, 50}));
    z.los({300, 200});

    Drag n;
    n.print({180, 90});
    n.after({160, 80});
    EXPECT_EQ(n.editor.mode()->kind, Kind::draw);
    // Drawn to the left and upwards: the top-left corner is the smaller of the two points.
    EXPECT_EQ(*n.draft, (VideoCrop{80, 80, 10, 10}));
    // Beyond the view: clamped to 0 and 100.
    n.after({-50, -20});
    EXPECT_EQ(*n.draft, (VideoCrop{0, 0, 90, 90}));
}

TEST(CropEditor, NearestHandleWinsTiesKeepTheEarlier)
{
    // A crop of 4 × 4 points: every handle is within 10 points of its centre.
    const VideoCrop klein{49, 48, 2, 4};
    Drag z;
    z.print({102, 50}); // exactly on the middle of the right edge
    z.after({102, 60}, klein);
    EXPECT_EQ(z.editor.mode()->handle, CropHandle::r);
    Drag t;
    t.print({100, 50}); // the centre: every handle 2 or 2.83 points away; o and u at 2, o first
    t.after({100, 60}, klein);
    EXPECT_EQ(t.editor.mode()->handle, CropHandle::o);
}

TEST(CropEditor, AHandleStopsTwoPercentBeforeTheOppositeEdge)
{
    Drag z;
    z.print({150, 50}); // the right edge's middle
    z.after({0, 50});
    EXPECT_EQ(*z.draft, (VideoCrop{25, 25, 2, 50}));
    Drag u;
    u.print({100, 25}); // the top edge's middle
    u.after({100, 99});
    EXPECT_EQ(*u.draft, (VideoCrop{25, 73, 50, 2}));
    // Each event counts from the crop at the start, not from the last draft.
    u.after({100, 25 + 3});
    EXPECT_EQ(*u.draft, (VideoCrop{25, 28, 50, 47}));
}

TEST(CropEditor, ReleaseHandsOnTheClampedDraft)
{
    Drag z;
    z.print({199, 50}); // within 2 % of the right edge: a new rectangle may reach past it
    z.after({199, 47});
    ASSERT_TRUE(z.draft);
    EXPECT_EQ(*z.draft, (VideoCrop{99.5, 47, 2, 3}));
    const auto end = z.los({199, 47});
    ASSERT_TRUE(end.done);
    EXPECT_EQ(*end.done, (VideoCrop{98, 47, 2, 3}));
    EXPECT_FALSE(end.tile);
    EXPECT_FALSE(z.editor.mode());
}

TEST(CropEditor, ASmallMovementIsAClickOnTheTileUnderThePointer)
{
    Drag z;
    z.print({100, 75});
    z.after({101, 76});
    EXPECT_FALSE(z.draft);
    auto end = z.los({100, 75}, VideoRaster::make(3, 2));
    EXPECT_EQ(end.tile, std::optional<int>(5));
    EXPECT_FALSE(end.done);
    z.print({120, 80});
    EXPECT_EQ(z.los({120, 80}, VideoRaster::atem2plus8).tile, std::optional<int>(9));
    // One tile: no callback at all.
    z.print({120, 80});
    EXPECT_EQ(z.los({120, 80}), CropEditor::Release{});
}

TEST(CropEditor, AViewWithoutSizeIgnoresTheGesture)
{
    CropEditor e;
    EXPECT_FALSE(e.drag(middle, {0, 0}, {50, 50}, 0, 100));
    EXPECT_FALSE(e.mode());
    EXPECT_EQ(e.release(VideoRaster::make(2, 2), std::nullopt, {0, 0}, {0, 0}, 0, 100), CropEditor::Release{});
}

TEST(CropEditor, TheFullCropsHandlesCanBeGrabbedFromInside)
{
    Drag z;
    z.print({4, 50}); // 4 points from the left edge's middle handle
    z.after({24, 50}, VideoCrop::full);
    EXPECT_EQ(z.editor.mode()->handle, CropHandle::l);
    EXPECT_EQ(*z.draft, (VideoCrop{10, 0, 90, 100}));
}

TEST(CropEditor, GridLinesTilesAndTitles)
{
    const auto one = cropRasterPicture(VideoRaster::whole, W, H);
    EXPECT_TRUE(one.lines.empty());
    EXPECT_TRUE(one.tiles.empty());
    const auto three = cropRasterPicture(VideoRaster::make(3, 2), 300, 100);
    ASSERT_EQ(three.lines.size(), 3u);
    EXPECT_EQ(three.lines[0], (CropRasterPicture::Line{100, 0, 100, 100}));
    EXPECT_EQ(three.lines[2], (CropRasterPicture::Line{0, 50, 300, 50}));
    ASSERT_EQ(three.tiles.size(), 6u);
    EXPECT_EQ(three.tiles[4].title, "5");
    EXPECT_EQ(three.tiles[4].fill, "kachel");
    const auto breath = cropRasterPicture(VideoRaster::atem2plus8, 400, 200);
    EXPECT_EQ(breath.lines.size(), 40u);
    ASSERT_EQ(breath.tiles.size(), 10u);
    EXPECT_EQ(breath.tiles[0].title, "PVW");
    EXPECT_EQ(breath.tiles[0].fill, "pvw");
    EXPECT_EQ(breath.tiles[1].fill, "pgm");
    EXPECT_EQ(breath.tiles[3].title, "CAM 2");
    EXPECT_EQ(breath.tiles[3].frame, (DetectionRect{100, 100, 100, 50}));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
