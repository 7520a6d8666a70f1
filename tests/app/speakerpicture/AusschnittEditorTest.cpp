// The crop editor's mouse: which handle, move or new rectangle a drag takes, the drafts it
// writes, what a release hands on, and the grid it draws.

#include "app/speakerpicture/AusschnittEditor.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using Art = AusschnittEditor::Modus::Art;

// An editor of 200 × 100 points: one point is half a percent across and one percent down.
constexpr double W = 200;
constexpr double H = 100;
const VideoAusschnitt mitte{25, 25, 50, 50}; // (50, 25) to (150, 75) in points

struct Zug {
    AusschnittEditor editor;
    std::optional<VideoAusschnitt> entwurf;
    AusschnittPunkt start;

    void druck(AusschnittPunkt p) { start = p; }
    void nach(AusschnittPunkt p, const VideoAusschnitt& ausschnitt = mitte)
    {
        if (auto e = editor.ziehen(ausschnitt, start, p, W, H)) entwurf = e;
    }
    AusschnittEditor::Ende los(AusschnittPunkt p, const VideoRaster& raster = VideoRaster::ganz)
    {
        auto ende = editor.loslassen(raster, entwurf, start, p, W, H);
        entwurf.reset();
        return ende;
    }
};

TEST(AusschnittEditor, APressNearAHandlePullsItEvenInsideTheCrop)
{
    Zug z;
    z.druck({56, 30}); // 6 and 5 points from the top-left handle, inside the crop
    z.nach({56, 40});
    ASSERT_TRUE(z.editor.modus());
    EXPECT_EQ(z.editor.modus()->art, Art::griff);
    EXPECT_EQ(z.editor.modus()->griff, AusschnittGriff::lo);
    EXPECT_EQ(*z.entwurf, (VideoAusschnitt{25, 35, 50, 40}));
}

TEST(AusschnittEditor, APressInsideAwayFromHandlesMovesOutsideDrawsNew)
{
    Zug z;
    z.druck({100, 40});
    z.nach({120, 50});
    EXPECT_EQ(z.editor.modus()->art, Art::schieben);
    EXPECT_EQ(*z.entwurf, (VideoAusschnitt{35, 35, 50, 50}));
    // Against the edge: stops there, size unchanged.
    z.nach({300, 200});
    EXPECT_EQ(*z.entwurf, (VideoAusschnitt{50, 50, 50, 50}));
    z.los({300, 200});

    Zug n;
    n.druck({180, 90});
    n.nach({160, 80});
    EXPECT_EQ(n.editor.modus()->art, Art::neu);
    // Drawn to the left and upwards: the top-left corner is the smaller of the two points.
    EXPECT_EQ(*n.entwurf, (VideoAusschnitt{80, 80, 10, 10}));
    // Beyond the view: clamped to 0 and 100.
    n.nach({-50, -20});
    EXPECT_EQ(*n.entwurf, (VideoAusschnitt{0, 0, 90, 90}));
}

TEST(AusschnittEditor, NearestHandleWinsTiesKeepTheEarlier)
{
    // A crop of 4 × 4 points: every handle is within 10 points of its centre.
    const VideoAusschnitt klein{49, 48, 2, 4};
    Zug z;
    z.druck({102, 50}); // exactly on the middle of the right edge
    z.nach({102, 60}, klein);
    EXPECT_EQ(z.editor.modus()->griff, AusschnittGriff::r);
    Zug t;
    t.druck({100, 50}); // the centre: every handle 2 or 2.83 points away; o and u at 2, o first
    t.nach({100, 60}, klein);
    EXPECT_EQ(t.editor.modus()->griff, AusschnittGriff::o);
}

TEST(AusschnittEditor, AHandleStopsTwoPercentBeforeTheOppositeEdge)
{
    Zug z;
    z.druck({150, 50}); // the right edge's middle
    z.nach({0, 50});
    EXPECT_EQ(*z.entwurf, (VideoAusschnitt{25, 25, 2, 50}));
    Zug u;
    u.druck({100, 25}); // the top edge's middle
    u.nach({100, 99});
    EXPECT_EQ(*u.entwurf, (VideoAusschnitt{25, 73, 50, 2}));
    // Each event counts from the crop at the start, not from the last draft.
    u.nach({100, 25 + 3});
    EXPECT_EQ(*u.entwurf, (VideoAusschnitt{25, 28, 50, 47}));
}

TEST(AusschnittEditor, ReleaseHandsOnTheClampedDraft)
{
    Zug z;
    z.druck({199, 50}); // within 2 % of the right edge: a new rectangle may reach past it
    z.nach({199, 47});
    ASSERT_TRUE(z.entwurf);
    EXPECT_EQ(*z.entwurf, (VideoAusschnitt{99.5, 47, 2, 3}));
    const auto ende = z.los({199, 47});
    ASSERT_TRUE(ende.fertig);
    EXPECT_EQ(*ende.fertig, (VideoAusschnitt{98, 47, 2, 3}));
    EXPECT_FALSE(ende.kachel);
    EXPECT_FALSE(z.editor.modus());
}

TEST(AusschnittEditor, ASmallMovementIsAClickOnTheTileUnderThePointer)
{
    Zug z;
    z.druck({100, 75});
    z.nach({101, 76});
    EXPECT_FALSE(z.entwurf);
    auto ende = z.los({100, 75}, VideoRaster::make(3, 2));
    EXPECT_EQ(ende.kachel, std::optional<int>(5));
    EXPECT_FALSE(ende.fertig);
    z.druck({120, 80});
    EXPECT_EQ(z.los({120, 80}, VideoRaster::atem2plus8).kachel, std::optional<int>(9));
    // One tile: no callback at all.
    z.druck({120, 80});
    EXPECT_EQ(z.los({120, 80}), AusschnittEditor::Ende{});
}

TEST(AusschnittEditor, AViewWithoutSizeIgnoresTheGesture)
{
    AusschnittEditor e;
    EXPECT_FALSE(e.ziehen(mitte, {0, 0}, {50, 50}, 0, 100));
    EXPECT_FALSE(e.modus());
    EXPECT_EQ(e.loslassen(VideoRaster::make(2, 2), std::nullopt, {0, 0}, {0, 0}, 0, 100), AusschnittEditor::Ende{});
}

TEST(AusschnittEditor, TheFullCropsHandlesCanBeGrabbedFromInside)
{
    Zug z;
    z.druck({4, 50}); // 4 points from the left edge's middle handle
    z.nach({24, 50}, VideoAusschnitt::voll);
    EXPECT_EQ(z.editor.modus()->griff, AusschnittGriff::l);
    EXPECT_EQ(*z.entwurf, (VideoAusschnitt{10, 0, 90, 100}));
}

TEST(AusschnittEditor, GridLinesTilesAndTitles)
{
    const auto eins = ausschnittRasterBild(VideoRaster::ganz, W, H);
    EXPECT_TRUE(eins.linien.empty());
    EXPECT_TRUE(eins.kacheln.empty());
    const auto drei = ausschnittRasterBild(VideoRaster::make(3, 2), 300, 100);
    ASSERT_EQ(drei.linien.size(), 3u);
    EXPECT_EQ(drei.linien[0], (AusschnittRasterBild::Linie{100, 0, 100, 100}));
    EXPECT_EQ(drei.linien[2], (AusschnittRasterBild::Linie{0, 50, 300, 50}));
    ASSERT_EQ(drei.kacheln.size(), 6u);
    EXPECT_EQ(drei.kacheln[4].titel, "5");
    EXPECT_EQ(drei.kacheln[4].fuellung, "kachel");
    const auto atem = ausschnittRasterBild(VideoRaster::atem2plus8, 400, 200);
    EXPECT_EQ(atem.linien.size(), 40u);
    ASSERT_EQ(atem.kacheln.size(), 10u);
    EXPECT_EQ(atem.kacheln[0].titel, "PVW");
    EXPECT_EQ(atem.kacheln[0].fuellung, "pvw");
    EXPECT_EQ(atem.kacheln[1].fuellung, "pgm");
    EXPECT_EQ(atem.kacheln[3].titel, "CAM 2");
    EXPECT_EQ(atem.kacheln[3].rahmen, (ErkennungRechteck{100, 100, 100, 50}));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
