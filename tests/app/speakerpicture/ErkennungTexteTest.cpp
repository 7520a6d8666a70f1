// The detection display: the state, speaker and last-change lines, the tags of the detection
// row, the speaker's face in the crop, the verdict label and the overlay's frames.

#include "app/speakerpicture/ErkennungTexte.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

VideoSprecherSettings eingeschaltet(std::string quelle = "MULTIVIEW")
{
    VideoSprecherSettings s;
    s.enabled = true;
    s.ndiSource = std::move(quelle);
    return s;
}

VideoSprecherStatus empfaengt()
{
    VideoSprecherStatus st;
    st.bild = "empfaengt";
    return st;
}

TEST(ErkennungTexte, StateLineTakesTheFirstRuleThatApplies)
{
    VideoSprecherSettings aus;
    auto st = empfaengt();
    st.bild = "fehlt";
    EXPECT_EQ(ErkennungTexte::zustandText(aus, st, false), (ErkennungText{"aus", Farbton::grey}));
    EXPECT_EQ(ErkennungTexte::zustandText(eingeschaltet(""), empfaengt(), false),
              (ErkennungText{"NDI fehlt auf diesem Computer", Farbton::orange}));
    EXPECT_EQ(ErkennungTexte::zustandText(eingeschaltet(""), st, true),
              (ErkennungText{"NDI fehlt auf diesem Computer", Farbton::orange}));
    EXPECT_EQ(ErkennungTexte::zustandText(eingeschaltet(""), empfaengt(), true),
              (ErkennungText{"keine Bildquelle gewählt", Farbton::orange}));
    VideoSprecherStatus bereit;
    EXPECT_EQ(ErkennungTexte::zustandText(eingeschaltet(), bereit, true),
              (ErkennungText{"bereit · startet mit der Sitzung", Farbton::grey}));
    auto sucht = empfaengt();
    sucht.bild = "sucht";
    EXPECT_EQ(ErkennungTexte::zustandText(eingeschaltet(), sucht, true),
              (ErkennungText{"sucht Bild …", Farbton::orange}));
}

TEST(ErkennungTexte, ReceivingIsLimitedArmedOrCalm)
{
    auto st = empfaengt();
    st.scharf = true;
    st.kostenGrenzeErreicht = true;
    EXPECT_EQ(ErkennungTexte::zustandText(eingeschaltet(), st, true),
              (ErkennungText{"Kostengrenze erreicht · beobachtet nur", Farbton::orange}));
    st.kostenGrenzeErreicht = false;
    EXPECT_EQ(ErkennungTexte::zustandText(eingeschaltet(), st, true).text, "scharf · prüft");
    st.gruende = {"start", "gesicht", "neuerGrund"};
    EXPECT_EQ(ErkennungTexte::zustandText(eingeschaltet(), st, true),
              (ErkennungText{"scharf · prüft (Start, neues Gesicht, neuerGrund)", Farbton::yellow}));
    st.scharf = false;
    EXPECT_EQ(ErkennungTexte::zustandText(eingeschaltet(), st, true),
              (ErkennungText{"ruhig · beobachtet", Farbton::green}));
    st.bildBreite = 1920;
    st.bildHoehe = 1080;
    st.bildFps = 29.5;
    EXPECT_EQ(ErkennungTexte::zustandText(eingeschaltet(), st, true).text, "ruhig · beobachtet · 1920×1080, 30 fps");
}

TEST(ErkennungTexte, EveryArmingReasonHasItsName)
{
    const std::vector<std::pair<std::string, std::string>> namen{
        {"start", "Start"},           {"text", "Text"},
        {"cue", "Vorausschau"},       {"bauchbinde", "Bauchbinde"},
        {"gesicht", "neues Gesicht"}, {"gast", "Gast spricht"},
        {"wechsel", "nach Wechsel"},  {"bild", "Bild"},
        {"dauernd", "immer"}};
    for (const auto& [roh, name] : namen) EXPECT_EQ(ErkennungTexte::grundName(roh), name) << roh;
}

TEST(ErkennungTexte, SpeakerLinePrefersTheCardAndAddsADifferentLabel)
{
    VideoSprecherStatus st;
    EXPECT_EQ(ErkennungTexte::sprecherText(st), "noch niemand");
    st.geschlecht = "x";
    EXPECT_EQ(ErkennungTexte::sprecherText(st), "noch niemand");
    st.geschlecht = "w";
    EXPECT_EQ(ErkennungTexte::sprecherText(st), "Frauenstimme");
    st.geschlecht = "m";
    st.sprecher = "Person 2";
    EXPECT_EQ(ErkennungTexte::sprecherText(st), "Männerstimme · Person 2");
    st.karte = "Lena Beispiel";
    EXPECT_EQ(ErkennungTexte::sprecherText(st), "Lena Beispiel · Person 2");
    st.sprecher = "Lena Beispiel";
    EXPECT_EQ(ErkennungTexte::sprecherText(st), "Lena Beispiel");
    st.sprecher = "";
    EXPECT_EQ(ErkennungTexte::sprecherText(st), "Lena Beispiel");
}

TEST(ErkennungTexte, LastChangeLineShowsTheLatestWithItsVerdict)
{
    VideoSprecherStatus st;
    auto uhr = [](double t) { return t == 100 ? std::string("14:03:12") : std::string("?"); };
    EXPECT_EQ(ErkennungTexte::wechselText(st, uhr, NumberFormat::german()), "noch keiner");
    VideoSprecherWechselInfo alt;
    alt.zu = "Alt";
    VideoSprecherWechselInfo w;
    w.entschiedenT = 100;
    w.dauer = 1.24;
    w.von = "Pastor";
    w.zu = "Gast";
    st.wechsel = {alt, w};
    EXPECT_EQ(ErkennungTexte::wechselText(st, uhr, NumberFormat::german()),
              "14:03:12 · Pastor → Gast · 1,2 s · rechtzeitig");
    st.wechsel.back().rechtzeitig = false;
    EXPECT_EQ(ErkennungTexte::wechselText(st, uhr, NumberFormat::english()),
              "14:03:12 · Pastor → Gast · 1.2 s · erster Satz zu spät");
    st.wechsel.back().veto = true;
    st.wechsel.back().rechtzeitig = true;
    st.wechsel.back().von = "";
    EXPECT_EQ(ErkennungTexte::wechselText(st, uhr, NumberFormat::german()), "14:03:12 · Gast · 1,2 s · Veto (Ton)");
}

TEST(ErkennungTexte, DetectionRowTagsInTheirOrder)
{
    VideoSprecherStatus st;
    st.erkennung = "erkannt";
    auto texte = [](const std::vector<ErkennungText>& marken) {
        std::vector<std::string> out;
        for (const auto& m : marken) out.push_back(m.text);
        return out;
    };
    EXPECT_EQ(texte(ErkennungTexte::marken(st, 1000)),
              (std::vector<std::string>{"Person erkannt", "noch keine Entscheidung"}));
    st.erkennung = "prueft";
    EXPECT_EQ(ErkennungTexte::marken(st, 1000).front(), (ErkennungText{"prüft", Farbton::yellow}));
    st.erkennung = "keine";
    EXPECT_EQ(ErkennungTexte::marken(st, 1000).front(), (ErkennungText{"keine Person", Farbton::grey}));
    st.erkennung = "sucht";
    EXPECT_EQ(ErkennungTexte::marken(st, 1000).front(), (ErkennungText{"wartet", Farbton::grey}));
    st.urteilGeschlecht = "w";
    st.urteilSicherheit = 0.874;
    st.urteilT = 990;
    st.karte = "Lena";
    st.entscheidungText = "Stimme → Lena";
    st.entscheidungT = 875;
    const auto marken = ErkennungTexte::marken(st, 1000);
    ASSERT_EQ(marken.size(), 4u);
    EXPECT_EQ(marken[1], (ErkennungText{"erkannt: Frau · 87 %", Farbton::yellow}));
    EXPECT_EQ(marken[2], (ErkennungText{"Karte: Lena", Farbton::green}));
    EXPECT_EQ(marken[3], (ErkennungText{"vor 2 min · Stimme → Lena", Farbton::grey}));
    // Exactly 10 seconds old still counts, a moment older does not.
    EXPECT_EQ(ErkennungTexte::marken(st, 1000.0).size(), 4u);
    EXPECT_EQ(ErkennungTexte::marken(st, 1000.01).size(), 3u);
    st.karte = "";
    st.urteilSicherheit.reset();
    EXPECT_EQ(texte(ErkennungTexte::marken(st, 995)),
              (std::vector<std::string>{"wartet", "erkannt: Frau", "vor 2 min · Stimme → Lena"}));
    st.urteilGeschlecht = "m";
    EXPECT_EQ(ErkennungTexte::marken(st, 995)[1].text, "erkannt: Mann");
}

TEST(ErkennungTexte, SpeakersFaceIsTheWidestWhoseCentreIsInTheCrop)
{
    ErkennungAnzeige a;
    a.gesichter = {{10, 10, 5, 5}, {60, 10, 8, 8}, {70, 20, 8, 8}, {55, 60, 20, 20}};
    const VideoAusschnitt rechtsOben{50, 0, 50, 50};
    // Two of equal width: the first listed wins.
    EXPECT_EQ(a.sprecherGesicht(rechtsOben), std::optional<std::size_t>(1));
    // A centre exactly on the edge counts as inside: (55 + 10, 60 + 10) = (65, 70).
    EXPECT_EQ(a.sprecherGesicht(VideoAusschnitt{50, 50, 15, 20}), std::optional<std::size_t>(3));
    EXPECT_EQ(a.sprecherGesicht(VideoAusschnitt{0, 40, 10, 10}), std::nullopt);
}

TEST(ErkennungTexte, VerdictLabelLastsTenSeconds)
{
    ErkennungAnzeige a;
    a.status.urteilGeschlecht = "w";
    a.status.urteilT = 500;
    a.status.urteilSicherheit = 0.87;
    EXPECT_EQ(a.urteilText(510), std::optional<std::string>("Frau · 87 %"));
    EXPECT_EQ(a.urteilText(510.01), std::nullopt);
    a.status.urteilGeschlecht = "m";
    a.status.urteilSicherheit.reset();
    EXPECT_EQ(a.urteilText(500), std::optional<std::string>("Mann"));
    a.status.urteilT.reset();
    EXPECT_EQ(a.urteilText(500), std::nullopt);
}

TEST(ErkennungTexte, OverlayFramesInPointsWithTheLabelNeverAboveThePicture)
{
    ErkennungAnzeige a;
    a.status.sprecherKachel = 2;
    a.status.urteilGeschlecht = "w";
    a.status.urteilT = 100;
    a.gesichter = {{60, 2, 10, 20}, {10, 10, 5, 5}};
    const auto raster = VideoRaster::make(2, 2);
    const auto o = ErkennungTexte::overlay(a, raster, VideoAusschnitt{50, 0, 50, 50}, 400, 200, 105);
    ASSERT_TRUE(o.sprecherKachel);
    EXPECT_EQ(*o.sprecherKachel, (ErkennungRechteck{200, 0, 200, 100}));
    ASSERT_EQ(o.gesichter.size(), 2u);
    EXPECT_EQ(o.gesichter[0], (ErkennungOverlay::Gesicht{{240, 4, 40, 40}, true}));
    EXPECT_FALSE(o.gesichter[1].sprecher);
    ASSERT_TRUE(o.urteil);
    // The box's top is at 4 points: the label goes to 0 rather than above the view.
    EXPECT_EQ(*o.urteil, (ErkennungOverlay::Label{"Frau", 240, 0}));
    a.gesichter[0].y = 40;
    EXPECT_EQ(ErkennungTexte::overlay(a, raster, VideoAusschnitt{50, 0, 50, 50}, 400, 200, 105).urteil->y, 80 - 18);

    // A tile number the grid does not have, no face in the crop: no tile frame, thin boxes, no label.
    a.status.sprecherKachel = 7;
    const auto leer = ErkennungTexte::overlay(a, raster, VideoAusschnitt{0, 50, 10, 10}, 400, 200, 105);
    EXPECT_FALSE(leer.sprecherKachel);
    EXPECT_FALSE(leer.gesichter[0].sprecher);
    EXPECT_FALSE(leer.gesichter[1].sprecher);
    EXPECT_FALSE(leer.urteil);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
