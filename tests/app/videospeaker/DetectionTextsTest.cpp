// The detection display: the state, speaker and last-change lines, the tags of the detection
// row, the speaker's face in the crop, the verdict label and the overlay's frames.

#include "app/videospeaker/DetectionTexts.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// Settings with the switch on. Passing an empty string gives the case of a page that is on but has
// no source.
VideoSpeakerSettings switchedOn(std::string source = "MULTIVIEW")
{
    VideoSpeakerSettings s;
    s.enabled = true;
    s.ndiSource = std::move(source);
    return s;
}

// A status that receives a picture and leaves the rest at its defaults, so each test sets just the
// fields its rule depends on.
VideoSpeakerStatus receives()
{
    VideoSpeakerStatus st;
    st.picture = "empfaengt";
    return st;
}

// The order checked here is: switch off, runtime missing, no source chosen, then the picture's own
// state. Each case keeps a later rule's condition true as well where it can, so swapping two rules
// changes a text.
TEST(DetectionTexts, StateLineTakesTheFirstRuleThatApplies)
{
    VideoSpeakerSettings off;
    auto st = receives();
    st.picture = "fehlt";
    // The picture state and the last argument both say that NDI is missing, yet the switched-off
    // page still shows "aus".
    EXPECT_EQ(DetectionTexts::stateText(off, st, false), (DetectionText{"aus", Tone::grey}));
    EXPECT_EQ(DetectionTexts::stateText(switchedOn(""), receives(), false),
              (DetectionText{"NDI fehlt auf diesem Computer", Tone::orange}));
    // The status alone can report the missing runtime: the last argument is true here, but the
    // picture state "fehlt" gives the same text, ahead of the empty source.
    EXPECT_EQ(DetectionTexts::stateText(switchedOn(""), st, true),
              (DetectionText{"NDI fehlt auf diesem Computer", Tone::orange}));
    EXPECT_EQ(DetectionTexts::stateText(switchedOn(""), receives(), true),
              (DetectionText{"keine Bildquelle gewählt", Tone::orange}));
    // A status straight from its constructor counts as ready, which is what the page shows before
    // a session runs.
    VideoSpeakerStatus ready;
    EXPECT_EQ(DetectionTexts::stateText(switchedOn(), ready, true),
              (DetectionText{"bereit · startet mit der Sitzung", Tone::grey}));
    auto searches = receives();
    searches.picture = "sucht";
    EXPECT_EQ(DetectionTexts::stateText(switchedOn(), searches, true), (DetectionText{"sucht Bild …", Tone::orange}));
}

TEST(DetectionTexts, ReceivingIsLimitedArmedOrCalm)
{
    auto st = receives();
    st.sharp = true;
    st.costsLimitReached = true;
    // The cost limit outranks the armed state: sharp is still true, but the text says that it only
    // observes.
    EXPECT_EQ(DetectionTexts::stateText(switchedOn(), st, true),
              (DetectionText{"Kostengrenze erreicht · beobachtet nur", Tone::orange}));
    st.costsLimitReached = false;
    EXPECT_EQ(DetectionTexts::stateText(switchedOn(), st, true).text, "scharf · prüft");
    // A reason without a known name is shown as it came, so a new one stays visible instead of
    // vanishing from the list.
    st.reasons = {"start", "gesicht", "neuerGrund"};
    EXPECT_EQ(DetectionTexts::stateText(switchedOn(), st, true),
              (DetectionText{"scharf · prüft (Start, neues Gesicht, neuerGrund)", Tone::yellow}));
    st.sharp = false;
    // The reasons are still set from above, but the calm text does not list them.
    EXPECT_EQ(DetectionTexts::stateText(switchedOn(), st, true), (DetectionText{"ruhig · beobachtet", Tone::green}));
    st.pictureWidth = 1920;
    st.pictureHeight = 1080;
    st.pictureFps = 29.5;
    // Size and rate are appended once they are known, with the rate rounded to a whole number:
    // 29.5 becomes 30.
    EXPECT_EQ(DetectionTexts::stateText(switchedOn(), st, true).text, "ruhig · beobachtet · 1920×1080, 30 fps");
}

TEST(DetectionTexts, EveryArmingReasonHasItsName)
{
    const std::vector<std::pair<std::string, std::string>> names{
        {"start", "Start"},           {"text", "Text"},
        {"cue", "Vorausschau"},       {"bauchbinde", "Bauchbinde"},
        {"gesicht", "neues Gesicht"}, {"gast", "Gast spricht"},
        {"wechsel", "nach Wechsel"},  {"bild", "Bild"},
        {"dauernd", "immer"}};
    // The raw key is streamed into the message, so a failing entry can be told from the others in
    // the loop.
    for (const auto& [raw, name] : names) EXPECT_EQ(DetectionTexts::reasonName(raw), name) << raw;
}

TEST(DetectionTexts, SpeakerLinePrefersTheCardAndAddsADifferentLabel)
{
    VideoSpeakerStatus st;
    EXPECT_EQ(DetectionTexts::speakerText(st), "noch niemand");
    // A gender other than "w" or "m" counts as unknown and must not produce a voice text.
    st.gender = "x";
    EXPECT_EQ(DetectionTexts::speakerText(st), "noch niemand");
    st.gender = "w";
    EXPECT_EQ(DetectionTexts::speakerText(st), "Frauenstimme");
    st.gender = "m";
    st.speaker = "Person 2";
    EXPECT_EQ(DetectionTexts::speakerText(st), "Männerstimme · Person 2");
    st.card = "Lena Beispiel";
    // The card's name replaces the voice text, while the separate speaker label stays behind it.
    EXPECT_EQ(DetectionTexts::speakerText(st), "Lena Beispiel · Person 2");
    st.speaker = "Lena Beispiel";
    // A label equal to the card's name is left out, otherwise the name would stand there twice.
    EXPECT_EQ(DetectionTexts::speakerText(st), "Lena Beispiel");
    st.speaker = "";
    EXPECT_EQ(DetectionTexts::speakerText(st), "Lena Beispiel");
}

TEST(DetectionTexts, LastChangeLineShowsTheLatestWithItsVerdict)
{
    VideoSpeakerStatus st;
    // The clock knows just the time 100 and answers "?" to the rest, so handing it a field other
    // than decidedT would show up in the text.
    auto clock = [](double t) { return t == 100 ? std::string("14:03:12") : std::string("?"); };
    EXPECT_EQ(DetectionTexts::switchText(st, clock, NumberFormat::german()), "noch keiner");
    VideoSpeakerSwitchInfo alt;
    alt.zu = "Alt";
    VideoSpeakerSwitchInfo w;
    w.decidedT = 100;
    w.duration = 1.24;
    w.from = "Pastor";
    w.zu = "Gast";
    // The latest switch is the last element. The entry "Alt" stands first to catch code that takes
    // the front of the list.
    st.switchover = {alt, w};
    EXPECT_EQ(DetectionTexts::switchText(st, clock, NumberFormat::german()),
              "14:03:12 · Pastor → Gast · 1,2 s · rechtzeitig");
    st.switchover.back().inTime = false;
    EXPECT_EQ(DetectionTexts::switchText(st, clock, NumberFormat::english()),
              "14:03:12 · Pastor → Gast · 1.2 s · erster Satz zu spät");
    // The veto outranks the timing: inTime is true again, but the line ends with the veto. With an
    // empty origin the arrow goes too and the target stands alone.
    st.switchover.back().veto = true;
    st.switchover.back().inTime = true;
    st.switchover.back().from = "";
    EXPECT_EQ(DetectionTexts::switchText(st, clock, NumberFormat::german()), "14:03:12 · Gast · 1,2 s · Veto (Ton)");
}

TEST(DetectionTexts, DetectionRowTagsInTheirOrder)
{
    VideoSpeakerStatus st;
    st.detection = "erkannt";
    // Reduces the tags to their texts, for the checks where order and number matter and the tone
    // does not.
    auto texts = [](const std::vector<DetectionText>& brands) {
        std::vector<std::string> out;
        for (const auto& m : brands) out.push_back(m.text);
        return out;
    };
    EXPECT_EQ(texts(DetectionTexts::brands(st, 1000)),
              (std::vector<std::string>{"Person erkannt", "noch keine Entscheidung"}));
    st.detection = "prueft";
    EXPECT_EQ(DetectionTexts::brands(st, 1000).front(), (DetectionText{"prüft", Tone::yellow}));
    st.detection = "keine";
    EXPECT_EQ(DetectionTexts::brands(st, 1000).front(), (DetectionText{"keine Person", Tone::grey}));
    st.detection = "sucht";
    EXPECT_EQ(DetectionTexts::brands(st, 1000).front(), (DetectionText{"wartet", Tone::grey}));
    st.verdictGender = "w";
    st.verdictConfidence = 0.874;
    st.verdictT = 990;
    st.card = "Lena";
    st.decisionText = "Stimme → Lena";
    // At time 1000 this decision is 125 seconds old and shows as "vor 2 min". The verdict at 990
    // is exactly 10 seconds old, and its confidence of 0.874 rounds to 87 %.
    st.decisionT = 875;
    const auto brands = DetectionTexts::brands(st, 1000);
    ASSERT_EQ(brands.size(), 4u);
    EXPECT_EQ(brands[1], (DetectionText{"erkannt: Frau · 87 %", Tone::yellow}));
    EXPECT_EQ(brands[2], (DetectionText{"Karte: Lena", Tone::green}));
    EXPECT_EQ(brands[3], (DetectionText{"vor 2 min · Stimme → Lena", Tone::grey}));
    // Exactly 10 seconds old still counts, a moment older does not.
    EXPECT_EQ(DetectionTexts::brands(st, 1000.0).size(), 4u);
    // Only the verdict tag expires. The state, the card and the decision remain, which makes
    // three.
    EXPECT_EQ(DetectionTexts::brands(st, 1000.01).size(), 3u);
    st.card = "";
    st.verdictConfidence.reset();
    // At 995 the verdict is 5 seconds old and counts again. Without a confidence the percentage is
    // left out, and the decision, now 120 seconds old, still reads 2 minutes.
    EXPECT_EQ(texts(DetectionTexts::brands(st, 995)),
              (std::vector<std::string>{"wartet", "erkannt: Frau", "vor 2 min · Stimme → Lena"}));
    st.verdictGender = "m";
    EXPECT_EQ(DetectionTexts::brands(st, 995)[1].text, "erkannt: Mann");
}

TEST(DetectionTexts, SpeakersFaceIsTheWidestWhoseCentreIsInTheCrop)
{
    DetectionDisplay a;
    // The centres are (12.5, 12.5), (64, 14), (74, 24) and (65, 70). The last face is the widest,
    // but its centre lies below the top-right crop, so width alone must not decide.
    a.faces = {{10, 10, 5, 5}, {60, 10, 8, 8}, {70, 20, 8, 8}, {55, 60, 20, 20}};
    const VideoCrop topRight{50, 0, 50, 50};
    // Two of equal width: the first listed wins.
    EXPECT_EQ(a.speakerFace(topRight), std::optional<std::size_t>(1));
    // A centre exactly on the edge counts as inside: (55 + 10, 60 + 10) = (65, 70).
    EXPECT_EQ(a.speakerFace(VideoCrop{50, 50, 15, 20}), std::optional<std::size_t>(3));
    EXPECT_EQ(a.speakerFace(VideoCrop{0, 40, 10, 10}), std::nullopt);
}

TEST(DetectionTexts, VerdictLabelLastsTenSeconds)
{
    DetectionDisplay a;
    a.status.verdictGender = "w";
    a.status.verdictT = 500;
    a.status.verdictConfidence = 0.87;
    // The age limit is inclusive, as for the tags: 510 − 500 is exactly 10 seconds and the label
    // stays, 10.01 seconds removes it.
    EXPECT_EQ(a.verdictText(510), std::optional<std::string>("Frau · 87 %"));
    EXPECT_EQ(a.verdictText(510.01), std::nullopt);
    a.status.verdictGender = "m";
    a.status.verdictConfidence.reset();
    EXPECT_EQ(a.verdictText(500), std::optional<std::string>("Mann"));
    a.status.verdictT.reset();
    // A gender without a time gives no label, because its age cannot be judged.
    EXPECT_EQ(a.verdictText(500), std::nullopt);
}

TEST(DetectionTexts, OverlayFramesInPointsWithTheLabelNeverAboveThePicture)
{
    DetectionDisplay a;
    a.status.speakerTile = 2;
    a.status.verdictGender = "w";
    a.status.verdictT = 100;
    a.faces = {{60, 2, 10, 20}, {10, 10, 5, 5}};
    const auto raster = VideoRaster::make(2, 2);
    // In a view of 400 × 200 points one percent is 4 points across and 2 down. The first face at
    // (60, 2) with size 10 × 20 therefore becomes (240, 4) with 40 × 40, and tile 2 of the 2 × 2
    // grid is the top-right quarter.
    const auto o = DetectionTexts::overlay(a, raster, VideoCrop{50, 0, 50, 50}, 400, 200, 105);
    ASSERT_TRUE(o.speakerTile);
    EXPECT_EQ(*o.speakerTile, (DetectionRect{200, 0, 200, 100}));
    ASSERT_EQ(o.faces.size(), 2u);
    EXPECT_EQ(o.faces[0], (DetectionOverlay::Face{{240, 4, 40, 40}, true}));
    EXPECT_FALSE(o.faces[1].speaker);
    ASSERT_TRUE(o.verdict);
    // The box's top is at 4 points: the label goes to 0 rather than above the view.
    EXPECT_EQ(*o.verdict, (DetectionOverlay::Label{"Frau", 240, 0}));
    a.faces[0].y = 40;
    // The label sits 18 points above the box: y 40 % is 80 points, so 62. With the box at 4 points
    // it would have been −14, hence the limit at 0 above.
    EXPECT_EQ(DetectionTexts::overlay(a, raster, VideoCrop{50, 0, 50, 50}, 400, 200, 105).verdict->y, 80 - 18);

    // A tile number the grid does not have, no face in the crop: no tile frame, thin boxes, no label.
    a.status.speakerTile = 7;
    // The verdict is still just 5 seconds old here. The label disappears because there is no
    // speaker's face to attach it to.
    const auto leer = DetectionTexts::overlay(a, raster, VideoCrop{0, 50, 10, 10}, 400, 200, 105);
    EXPECT_FALSE(leer.speakerTile);
    EXPECT_FALSE(leer.faces[0].speaker);
    EXPECT_FALSE(leer.faces[1].speaker);
    EXPECT_FALSE(leer.verdict);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
