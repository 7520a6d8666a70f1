// The page "Sprecher über das Bild" drawn over the demonstration engine: the drawn multiview
// with the person at the lectern found in her tile, the detection row and the state rows; a
// tile chosen with a click and a crop pulled larger at its handle. Each picture is saved (the
// folder in KELVANE_SCREENSHOTS, else "screenshots" in the working folder) and checked by its
// visible texts.

#include <QDir>
#include <QQuickItem>
#include <QTest>

#include "app/shell/QmlModule.hpp"
#include "app/support/DemoPageScene.hpp"
#include "app/videospeaker/VideoSpeakerPageModel.hpp"
#include "fakes/ManualClock.hpp"
#include "platform/vision/FaceWatcher.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

struct VideoSpeakerPageScene : DemoPageScene {
    VideoSpeakerPageScene()
    {
        // The demo's status times go with the model's manual clock, so its verdict is fresh.
        demoOptions = [this](DemoEngine::Options& options) {
            demoClock = std::make_shared<test::ManualClock>(clock->now());
            options.clock = demoClock;
            options.findFaces = [](const std::string& jpeg, double minWidth) {
                return FaceWatcher::frame(jpeg, minWidth);
            };
        };
    }

    std::shared_ptr<test::ManualClock> demoClock;

    // Waits for `done` while the page's polls take their turns: both clocks move on together.
    template <class F> bool polled(F done)
    {
        for (int i = 0; i < 80; ++i) {
            settle();
            if (done()) return true;
            clock->advance(0.125);
            demoClock->advance(0.125);
        }
        return false;
    }

    void show(QSize size) { showFile("pages/VideoSpeakerPage.qml", size); }

    QQuickItem* editor() { return page.item("ausschnittEditor"); }

    // A point of the editor in percent of it, in the window.
    QPoint point(double px, double py)
    {
        auto* e = editor();
        return e->mapToScene(QPointF(e->width() * px / 100, e->height() * py / 100)).toPoint();
    }

    VideoSpeakerPageModel& pageModel() { return page.singleton<VideoSpeakerPageModel>("VideoSpeakerPageModel"); }
};

TEST_F(VideoSpeakerPageScene, DetectionOnTheDrawnMultiviewAndACropBeingEdited)
{
    show({900, 990});
    ASSERT_TRUE(until([&] { return model->videoSpeaker() && !model->videoPreview().isNull(); }));
    // A 2 × 2 multiview: the person at the lectern is in tile 2.
    pageModel().setRaster("2x2");
    ASSERT_TRUE(until([&] { return engine->video().raster == "2x2"; }));
    ASSERT_NE(editor(), nullptr);
    QTest::mouseClick(page.view.get(), Qt::LeftButton, {}, point(75, 25));
    ASSERT_TRUE(until([&] { return engine->video().crop == VideoCrop{50, 0, 50, 50}; }));
    ASSERT_TRUE(polled([&] { return !model->videoFaces().empty(); }));
    shoot("bild-erkennung",
          {"Stimme nach dem Bild wählen", "MULTIVIEW (Nah)", "Person erkannt", "erkannt: Frau · 87 %",
           "Karte: Lena Beispiel", "vor 14 s · Stimme → Lena Beispiel", "Kachel 2 von 4 · 960 × 540 px",
           "ruhig · beobachtet · 1920×1080, 25 fps", "Lena Beispiel · Person 1", "Pastor Adler → Lena Beispiel",
           "1,2 s · rechtzeitig", "37 Bilder diese Sitzung"},
          {"Kein Schlüssel", "zu klein"});

    // Pull the crop's bottom-left handle down and to the left, and look while the button is held.
    QTest::mousePress(page.view.get(), Qt::LeftButton, {}, point(50, 50));
    QTest::mouseMove(page.view.get(), point(45, 55));
    QTest::mouseMove(page.view.get(), point(40, 62));
    ASSERT_TRUE(pageModel().draft().has_value());
    shoot("bild-ausschnitt-ziehen", {"Freier Ausschnitt · ", " px · Kachel anklicken"});
    QTest::mouseRelease(page.view.get(), Qt::LeftButton, {}, point(40, 62));
    EXPECT_FALSE(pageModel().draft().has_value());
    ASSERT_TRUE(until([&] { return engine->video().crop.x < 50; }));
    const auto crop = engine->video().crop;
    EXPECT_NEAR(crop.x, 40, 0.2);
    EXPECT_NEAR(crop.h, 62, 0.2);
    shoot("bild-ausschnitt-frei", {"Freier Ausschnitt"});

    // Switched off: no detection row, no overlay, only the state and the admin row.
    pageModel().setEnabled(false);
    ASSERT_TRUE(until([&] { return !engine->video().enabled; }));
    shoot("bild-aus", {"aus", "Modus, Bildabstand, Kostengrenze und Auslöser"},
          {"Person erkannt", "Letzter Wechsel", "Bilder diese Sitzung"});
}

TEST_F(VideoSpeakerPageScene, TooNarrowACropWarns)
{
    show({900, 990});
    ASSERT_TRUE(until([&] { return model->videoSpeaker() && !model->videoPreview().isNull(); }));
    pageModel().setPercent("b", "10");
    ASSERT_TRUE(until([&] { return engine->video().crop.b == 10; }));
    shoot("bild-zu-schmal", {"Nur 192 px breit – zu klein für die Analyse (mindestens 256 px)"});
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
