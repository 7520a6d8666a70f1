// The speaker-by-picture page's model over the scripted engine and a manual clock: the polls
// while the page shows, late answers, the source list, the preview restart, and what the
// switch, the grid, the percent fields and the editor send.

#include "app/videospeaker/VideoSpeakerPageModel.hpp"

#include <QBuffer>
#include <QSignalSpy>

#include "app/model/AppModelHarness.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

struct VideoSpeakerPageModelTest : AppModelFixture {
    // Holds on to the fixture's model by reference. As a member of the derived fixture it is
    // destroyed before the base's members, so the model outlives it.
    std::unique_ptr<VideoSpeakerPageModel> pageModel;

    // An engine answer with the switch on, a picture arriving and the runtime present. The switch
    // is set in both the settings and the status, since these are separate fields.
    static AppVideoSpeaker videoState(std::string source = "MULTIVIEW (Nah)")
    {
        AppVideoSpeaker v;
        v.settings.enabled = true;
        v.settings.ndiSource = std::move(source);
        v.status.enabled = true;
        v.status.picture = "empfaengt";
        v.ndiAvailable = true;
        return v;
    }

    // The app model has to exist and be settled before the page model is built on it. The page is
    // not shown yet, so each test can still script the engine's state first.
    void SetUp() override
    {
        make();
        settle();
        pageModel = std::make_unique<VideoSpeakerPageModel>(*model);
    }

    // Matches by prefix and keeps the order of the calls. Pass the full call name: "videoSprecher"
    // alone would also collect the preview and change calls.
    std::vector<std::string> sent(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const auto& call : engine->calls())
            if (call.rfind(prefix, 0) == 0) out.push_back(call);
        return out;
    }

    QStringList sourceTexts()
    {
        QStringList out;
        for (const auto& q : pageModel->picture().value("sources").toList()) out << q.toMap().value("text").toString();
        return out;
    }
};

TEST_F(VideoSpeakerPageModelTest, BeforeTheFirstAnswerEverythingIsOffAndDisabled)
{
    const auto picture = pageModel->picture();
    EXPECT_FALSE(picture.value("engineReady").toBool());
    EXPECT_FALSE(pageModel->editorActive());
    EXPECT_EQ(pageModel->phase().value("text").toString(), "aus");
    EXPECT_FALSE(pageModel->phase().value("enabled").toBool());
    EXPECT_EQ(sourceTexts(), QStringList{"Bitte wählen"});
    EXPECT_EQ(pageModel->crop().value("placeholder").toString(), "Keine Quelle – Platzhalter");
    // Without a picture the editor's shape falls back to 16:9.
    EXPECT_EQ(pageModel->aspectRatio(), 16.0 / 9.0);
    // The switch and the source send nothing without the engine's state.
    pageModel->setEnabled(true);
    pageModel->setSource("X");
    settle();
    EXPECT_TRUE(sent("videoSprecherAendern").empty());
}

TEST_F(VideoSpeakerPageModelTest, PollsRunOnlyWhileThePageShows)
{
    engine->video = videoState();
    // Counts the timers that were waiting before the page is shown. The same number at the end
    // proves that the page leaves none of its own behind.
    const auto own = clock->pending();
    pageModel->shown(true);
    settle();
    EXPECT_EQ(engine->count("ndiSources"), 1u);
    EXPECT_EQ(engine->count("videoSprecher"), 1u);
    // The first answer names the source, which restarts the preview once.
    EXPECT_EQ(engine->count("videoSprecherVorschau"), 2u);
    ASSERT_TRUE(model->videoSpeaker());
    clock->advance(0.5);
    settle();
    // A preview follows half a second after the last answer. The loop adds three more, 3 + 3 = 6,
    // and brings the time to 2 seconds, when the second state poll is due.
    EXPECT_EQ(engine->count("videoSprecherVorschau"), 3u);
    // Each poll waits for its answer before its next turn.
    for (int i = 0; i < 3; ++i) {
        clock->advance(0.5);
        settle();
    }
    EXPECT_EQ(engine->count("videoSprecher"), 2u);
    EXPECT_EQ(engine->count("videoSprecherVorschau"), 6u);

    pageModel->shown(false);
    engine->clearCalls();
    // Ten seconds would be enough for several polls of both kinds if a timer had survived.
    clock->advance(10);
    settle();
    EXPECT_EQ(engine->count("videoSprecher"), 0u);
    EXPECT_EQ(engine->count("videoSprecherVorschau"), 0u);
    EXPECT_EQ(clock->pending(), own);

    // Shown again with sources found: no new search.
    pageModel->shown(true);
    settle();
    EXPECT_EQ(engine->count("ndiSources"), 0u);
    EXPECT_EQ(engine->count("videoSprecher"), 1u);
}

TEST_F(VideoSpeakerPageModelTest, ThePollAsksAgainOnlyAfterItsAnswer)
{
    engine->video = videoState();
    // A held call is counted but not answered until it is released, which lets a test decide when
    // the answer arrives.
    engine->held.insert("videoSprecher");
    pageModel->shown(true);
    settle();
    clock->advance(10);
    settle();
    // Ten seconds are five poll intervals, yet there is still one request: the next is scheduled
    // by the answer and not by a fixed beat, so a slow engine does not collect a queue.
    EXPECT_EQ(engine->count("videoSprecher"), 1u);
    engine->release("videoSprecher", 0);
    ASSERT_TRUE(until([&] { return model->videoSpeaker().has_value(); }));
    // The 2 seconds count from the released answer.
    clock->advance(2);
    settle();
    EXPECT_EQ(engine->count("videoSprecher"), 2u);
}

TEST_F(VideoSpeakerPageModelTest, AStateReadBeforeAChangeIsDropped)
{
    engine->video = videoState();
    pageModel->shown(true);
    settle();
    // The hold starts after the first answer, so it is the second poll that hangs while the switch
    // changes.
    engine->held.insert("videoSprecher");
    clock->advance(2);
    settle();
    ASSERT_EQ(engine->count("videoSprecher"), 2u);
    // The held poll answers the old state; the switch goes off meanwhile.
    {
        std::lock_guard lock(engine->mutex);
        engine->video->settings.enabled = false;
    }
    pageModel->setEnabled(false);
    settle();
    EXPECT_FALSE(model->videoSpeaker()->settings.enabled);
    // The late answer was asked for before the change. Taking it over would turn the switch back
    // on in front of the user.
    engine->release("videoSprecher", 0);
    settle();
    EXPECT_FALSE(model->videoSpeaker()->settings.enabled);
    // The call lists the switch first and the source second, with a dash for a part that is not
    // changed.
    EXPECT_EQ(sent("videoSprecherAendern"), std::vector<std::string>{"videoSprecherAendern aus -"});
}

TEST_F(VideoSpeakerPageModelTest, TheSameStateAgainIsNotReassigned)
{
    engine->video = videoState();
    pageModel->shown(true);
    settle();
    // The spy is attached after the first answer, so it counts only what the second poll causes.
    QSignalSpy changed(model.get(), &AppModel::videoSpeakerChanged);
    clock->advance(2);
    settle();
    // Proves that a second answer was asked for. Without this check, zero signals could also mean
    // that no poll ran.
    EXPECT_EQ(engine->count("videoSprecher"), 2u);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(VideoSpeakerPageModelTest, TheSourceListMarksASavedSourceNotOnTheNetwork)
{
    engine->video = videoState("KAMERA 2");
    engine->held.insert("ndiSources");
    pageModel->shown(true);
    settle();
    // Nothing found yet: the saved name alone.
    EXPECT_TRUE(pageModel->picture().value("ndiSearching").toBool());
    EXPECT_EQ(sourceTexts(), QStringList{"KAMERA 2"});
    EXPECT_EQ(pageModel->picture().value("sourceIndex").toInt(), 0);
    // Only another one found: the saved one "nicht im Netz", still chosen.
    engine->release("ndiSources", 0);
    ASSERT_TRUE(until([&] { return !model->ndiSearching(); }));
    EXPECT_EQ(sourceTexts(), (QStringList{"KAMERA 2 (nicht im Netz)", "PULT"}));
    EXPECT_EQ(pageModel->picture().value("sourceIndex").toInt(), 0);
    // The saved one found: no extra entry.
    pageModel->setSource("PULT");
    EXPECT_EQ(sourceTexts(), QStringList{"PULT"});
    EXPECT_EQ(pageModel->picture().value("sourceIndex").toInt(), 0);
}

TEST_F(VideoSpeakerPageModelTest, NoSavedSourceOffersAChoice)
{
    engine->video = videoState("");
    pageModel->shown(true);
    settle();
    // With no saved source, the prompt takes the first place and stays selected, ahead of the
    // sources found.
    EXPECT_EQ(sourceTexts(), (QStringList{"Bitte wählen", "PULT"}));
    EXPECT_EQ(pageModel->picture().value("sourceIndex").toInt(), 0);
    EXPECT_EQ(pageModel->phase().value("text").toString(), "keine Bildquelle gewählt");
}

TEST_F(VideoSpeakerPageModelTest, ChoosingAnotherSourceClearsThePreview)
{
    engine->video = videoState();
    VideoPreviewFrame frame;
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray jpeg;
    {
        // The inner block closes the buffer before the bytes are read from the array.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
    }
    frame.jpeg = jpeg.toStdString();
    // The frame reports the source's size, 1920 × 1080, apart from the small 64 × 36 image it
    // carries.
    frame.width = 1920;
    frame.height = 1080;
    frame.faces = {{50, 10, 10, 20}};
    engine->preview = frame;
    pageModel->shown(true);
    settle();
    ASSERT_FALSE(model->videoPreview().isNull());
    EXPECT_EQ(model->videoFaces().size(), 1u);
    EXPECT_EQ(pageModel->crop().value("hasPicture").toBool(), true);

    // Holds the next preview back. Otherwise a new picture could arrive within settle() and hide
    // whether the old one was cleared.
    engine->held.insert("videoSprecherVorschau");
    auto different = videoState("KAMERA 3");
    {
        std::lock_guard lock(engine->mutex);
        // The engine's scripted state has to name the new source too, or an answer with the old
        // name would contradict the choice.
        engine->video = different;
    }
    pageModel->setSource("KAMERA 3");
    settle();
    // Cleared at once, before the first picture of the new source.
    EXPECT_TRUE(model->videoPreview().isNull());
    EXPECT_TRUE(model->videoFaces().empty());
    EXPECT_FALSE(model->videoPreviewMissing());
    EXPECT_EQ(sent("videoSprecherAendern"), std::vector<std::string>{"videoSprecherAendern - KAMERA 3"});

    // Leaving the page clears it too.
    engine->releaseAll();
    engine->held.clear();
    settle();
    pageModel->shown(false);
    EXPECT_TRUE(model->videoPreview().isNull());
}

TEST_F(VideoSpeakerPageModelTest, StateRowsFollowTheSwitch)
{
    auto v = videoState();
    v.status.card = "Lena Beispiel";
    v.status.usd = 0.42;
    v.status.requestCount = 17;
    v.status.costsLimitReached = true;
    engine->video = v;
    pageModel->shown(true);
    settle();
    auto z = pageModel->phase();
    EXPECT_TRUE(z.value("enabled").toBool());
    EXPECT_EQ(z.value("speaker").toString(), "Lena Beispiel");
    EXPECT_EQ(z.value("lastSwitch").toString(), "noch keiner");
    // Only the end is compared, which leaves the formatting of the amount open.
    EXPECT_TRUE(z.value("costs").toString().endsWith(" · 17 Bilder diese Sitzung"));
    EXPECT_TRUE(z.value("limitReached").toBool());
    EXPECT_TRUE(z.value("noKey").toBool());
    EXPECT_EQ(z.value("text").toString(), "Kostengrenze erreicht · beobachtet nur");
    // Three tags: the detection state, the card, and the note that there is no decision yet. No
    // verdict is set, so its tag is missing.
    EXPECT_EQ(pageModel->brandsList().size(), 3);
    EXPECT_TRUE(pageModel->detection().has_value());

    v.settings.enabled = false;
    {
        std::lock_guard lock(engine->mutex);
        engine->video = v;
    }
    // Two seconds bring the next state poll, which is how a switch turned off in the engine
    // reaches the page.
    clock->advance(2);
    settle();
    EXPECT_FALSE(pageModel->phase().value("enabled").toBool());
    EXPECT_EQ(pageModel->phase().value("text").toString(), "aus");
    EXPECT_FALSE(pageModel->detection().has_value());
    EXPECT_FALSE(pageModel->crop().value("detectionOn").toBool());
}

TEST_F(VideoSpeakerPageModelTest, GridPresetsSendTheKeyAndOnlyOneByOneResetsTheCrop)
{
    engine->video = videoState();
    pageModel->shown(true);
    settle();
    pageModel->setRaster("2x2");
    pageModel->setRaster("1x1");
    settle();
    // Both changes go out in order, although the second follows before the first is answered. The
    // 2 × 2 grid sends its key alone and leaves the crop as it is, while 1 × 1 adds the full crop.
    EXPECT_EQ(sent("videoSprecherAendern"),
              (std::vector<std::string>{"videoSprecherAendern {\"raster\":\"2x2\"}",
                                        "videoSprecherAendern {\"ausschnitt\":{\"b\":100.0,\"h\":100.0,\"x\":0.0,"
                                        "\"y\":0.0},\"raster\":\"1x1\"}"}));
}

TEST_F(VideoSpeakerPageModelTest, PercentFieldsAreClampedAndShowTheClampedValue)
{
    auto v = videoState();
    v.settings.crop = {20, 0, 50, 100};
    // With the change calls held, no engine answer can replace the values, so the checks see what
    // the page model itself stored.
    engine->held.insert("videoSprecherAendern");
    engine->video = v;
    pageModel->shown(true);
    settle();
    pageModel->setPercent("b", "150");
    // A width of 150 is cut to 100, and x has to go from 20 to 0 for it to fit. The field then
    // shows the stored 100 and not the typed 150.
    EXPECT_EQ(model->videoSpeaker()->settings.crop, (VideoCrop{0, 0, 100, 100}));
    EXPECT_EQ(pageModel->crop().value("b").toString(), "100");
    pageModel->setPercent("b", "1");
    EXPECT_EQ(model->videoSpeaker()->settings.crop.b, 2);
    // Text that is not a number changes nothing and sends nothing, which is why two calls are
    // expected below and not three.
    pageModel->setPercent("x", "kein Wert");
    EXPECT_EQ(model->videoSpeaker()->settings.crop, (VideoCrop{0, 0, 2, 100}));
    settle();
    EXPECT_EQ(sent("videoSprecherAendern").size(), 2u);
}

TEST_F(VideoSpeakerPageModelTest, ADragShowsTheDraftAndSendsTheClampedCropOnce)
{
    auto v = videoState();
    v.settings.raster = "3x2";
    engine->held.insert("videoSprecherAendern");
    engine->video = v;
    pageModel->shown(true);
    settle();
    // An editor of 300 × 200 points over the whole picture: pull the bottom-right corner in.
    pageModel->editorPress({300, 200}, 300, 200);
    pageModel->editorMove({301, 201});
    // A movement of one point each way is still too small for a drag, so no draft appears.
    EXPECT_FALSE(pageModel->draft());
    // From the start this is 150 of 300 points to the left and 100 of 200 up, 50 % each, which
    // leaves a crop of 50 × 50.
    pageModel->editorMove({150, 100});
    ASSERT_TRUE(pageModel->draft());
    EXPECT_EQ(pageModel->crop().value("b").toString(), "50");
    EXPECT_EQ(pageModel->editorValue(), "x 0, y 0, Breite 50, Höhe 50 Prozent");
    // While the drag lasts, the fields show the draft but the model keeps the stored crop. Storing
    // begins with the release.
    EXPECT_EQ(model->videoSpeaker()->settings.crop, VideoCrop::full);
    pageModel->editorRelease({150, 100});
    EXPECT_FALSE(pageModel->draft());
    EXPECT_EQ(model->videoSpeaker()->settings.crop, (VideoCrop{0, 0, 50, 50}));
    settle();
    EXPECT_EQ(
        sent("videoSprecherAendern"),
        std::vector<std::string>{"videoSprecherAendern {\"ausschnitt\":{\"b\":50.0,\"h\":50.0,\"x\":0.0,\"y\":0.0}}"});
}

TEST_F(VideoSpeakerPageModelTest, AClickOnATileSendsExactlyThatTile)
{
    auto v = videoState();
    v.settings.raster = "3x2";
    engine->held.insert("videoSprecherAendern");
    engine->video = v;
    pageModel->shown(true);
    settle();
    // The point (150, 150) is 50 % across and 75 % down: column 2, row 2, so tile 5 of the 3 × 2
    // grid. The release one point away still counts as a click.
    pageModel->editorPress({150, 150}, 300, 200);
    pageModel->editorRelease({151, 150});
    EXPECT_EQ(model->videoSpeaker()->settings.crop, (VideoCrop{33.3, 50, 33.4, 50}));
    // The heading ends without pixels, because no picture size has been reported.
    EXPECT_EQ(pageModel->crop().value("heading").toString(), "Kachel 5 von 6");
}

// A whole press, move and release has to pass without effect: there are no settings yet that a
// draft or a change could be based on.
TEST_F(VideoSpeakerPageModelTest, BeforeTheFirstAnswerTheEditorTakesNoMouse)
{
    pageModel->editorPress({10, 10}, 300, 200);
    pageModel->editorMove({100, 100});
    pageModel->editorRelease({100, 100});
    EXPECT_FALSE(pageModel->draft());
    settle();
    EXPECT_TRUE(sent("videoSprecherAendern").empty());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
