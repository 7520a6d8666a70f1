// The crop group's texts: the choice title, the too-narrow warning, the placeholder, the grid
// presets, the reset button and the percent fields.

#include "app/videospeaker/CropTexts.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using namespace CropTexts;
// A default-built SourceSize, written {} below, stands for an unknown size. The title then leaves
// out its pixels and the width warning stays silent.
const SourceSize fullHD{1920, 1080};

TEST(CropTexts, ChoiceTitleNamesTheTileAndItsPixels)
{
    // Column 2 of row 2 in a grid of 3 columns is tile 3 + 2 = 5. The width is 642 and not 641:
    // 33.4 % of 1920 is 641.28, but the edges at 639.36 and 1280.64 round to 639 and 1281, which
    // are 642 apart.
    EXPECT_EQ(choiceTitle(VideoRaster::make(3, 2), {33.3, 50, 33.4, 50}, fullHD), "Kachel 5 von 6 · 642 × 540 px");
    EXPECT_EQ(choiceTitle(VideoRaster::atem2plus8, {25, 50, 25, 25}, fullHD), "CAM 2 · Kachel 4 von 10 · 480 × 270 px");
    EXPECT_EQ(choiceTitle(VideoRaster::whole, VideoCrop::full, fullHD), "Ganzes Bild · 1920 × 1080 px");
    // The hint to click a tile needs a grid with more than one tile, so the same full crop has no
    // hint under the whole grid above.
    EXPECT_EQ(choiceTitle(VideoRaster::make(2, 2), VideoCrop::full, fullHD),
              "Ganzes Bild · 1920 × 1080 px · Kachel anklicken");
    EXPECT_EQ(choiceTitle(VideoRaster::make(2, 2), {10, 10, 30, 30}, {}), "Freier Ausschnitt · Kachel anklicken");
    // Within 0.2 of a tile still names it; a one-tile grid never has a tile.
    EXPECT_EQ(choiceTitle(VideoRaster::make(2, 2), {50.2, 0, 49.8, 50}, {}), "Kachel 2 von 4");
    EXPECT_EQ(choiceTitle(VideoRaster::whole, {50, 0, 50, 50}, {}), "Freier Ausschnitt");
}

TEST(CropTexts, TooNarrowBelow256PixelsOfTheSource)
{
    const auto warning = tooNarrow({0, 0, 13.3, 50}, fullHD);
    ASSERT_TRUE(warning);
    EXPECT_EQ(*warning, "Nur 255 px breit – zu klein für die Analyse (mindestens 256 px). Größer ziehen oder die "
                        "Nahaufnahme als eigene NDI-Quelle senden.");
    // The limit itself is allowed: 25.5 % of 1000 is 255 and warns, 25.6 % is 256 and does not.
    EXPECT_TRUE(tooNarrow({0, 0, 25.5, 50}, {1000, 500}));
    EXPECT_FALSE(tooNarrow({0, 0, 25.6, 50}, {1000, 500}));
    EXPECT_FALSE(tooNarrow({0, 0, 5, 50}, {}));
    EXPECT_TRUE(tooNarrow({0, 0, 50, 50}, {400.7, 300}));
}

TEST(CropTexts, PlaceholderByTheSourceAndTheRuntime)
{
    VideoSpeakerSettings s;
    // An empty source name is checked first, so it wins even with the flags that report the
    // missing runtime two lines below.
    EXPECT_EQ(placeholder(s, true, false), "Keine Quelle – Platzhalter");
    s.ndiSource = "MULTIVIEW (Nah)";
    EXPECT_EQ(placeholder(s, true, false), "NDI fehlt auf diesem Computer");
    // The runtime is reported missing only when the second argument is true and the third false.
    // Changing either one gives the waiting text.
    EXPECT_EQ(placeholder(s, false, false), "Warte auf Bild von „MULTIVIEW (Nah)“ …");
    EXPECT_EQ(placeholder(s, true, true), "Warte auf Bild von „MULTIVIEW (Nah)“ …");
}

TEST(CropTexts, GridPresetsResetAndUnknownKeys)
{
    const auto templates = rasterTemplates();
    ASSERT_EQ(templates.size(), 8u);
    EXPECT_EQ(templates[0], (RasterEntry{"1x1", "1 × 1"}));
    EXPECT_EQ(templates[4], (RasterEntry{"3x2", "3 × 2"}));
    EXPECT_EQ(templates[7], (RasterEntry{"atem2plus8", "ATEM 2+8"}));
    VideoSpeakerSettings s;
    EXPECT_FALSE(resetPossible(s));
    s.raster = "2x2";
    EXPECT_TRUE(resetPossible(s));
    s.raster = "unbekannt";
    // An unknown key resolves to the whole grid. The reset check therefore has to judge the
    // resolved grid and not the key's text, or it would offer a reset with nothing to undo.
    EXPECT_EQ(raster(s), VideoRaster::whole);
    EXPECT_FALSE(resetPossible(s));
    s.crop = {0, 0, 50, 100};
    EXPECT_TRUE(resetPossible(s));
}

TEST(CropTexts, PercentFieldsInTheLocale)
{
    EXPECT_EQ(percentText(33.3, ","), "33,3");
    EXPECT_EQ(percentText(50, ","), "50");
    EXPECT_EQ(percentText(12.34, "."), "12.3");
    // Rounding to one decimal comes before the decimal is dropped: 99.96 becomes 100.0 and then
    // "100".
    EXPECT_EQ(percentText(99.96, ","), "100");
    EXPECT_EQ(percentRead("33,3", ","), std::optional<double>(33.3));
    // Reading trims blanks but does not limit the range. 150 comes through unchanged and is cut
    // only by clamped().
    EXPECT_EQ(percentRead(" 150 ", ","), std::optional<double>(150));
    EXPECT_EQ(percentRead("+1", ","), std::optional<double>(1));
    EXPECT_EQ(percentRead("12.5", "."), std::optional<double>(12.5));
    EXPECT_FALSE(percentRead("", ","));
    EXPECT_FALSE(percentRead("zehn", ","));
    EXPECT_FALSE(percentRead("1e999", ","));
    // Clamped by the model: a width of 150 stores 100 at x 0, a width of 1 stores 2.
    EXPECT_EQ(withValue({20, 0, 50, 100}, "b", 150).clamped(), (VideoCrop{0, 0, 100, 100}));
    EXPECT_EQ(withValue({20, 0, 50, 100}, "b", 1).clamped(), (VideoCrop{20, 0, 2, 100}));
    // A crop of width 50 starting at 70 would end at 120, so x is pulled back to 50 and the width
    // is kept.
    EXPECT_EQ(withValue({20, 0, 50, 100}, "x", 70).clamped(), (VideoCrop{50, 0, 50, 100}));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
