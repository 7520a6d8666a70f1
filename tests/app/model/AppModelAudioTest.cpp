// The input page, listening, the interface outputs and the speaker-by-picture page.

#include "app/audio/InputPageModel.hpp"
#include "app/model/AppModelHarness.hpp"
#include "core/util/JSON.hpp"
#include "platform/vision/VideoTestPattern.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

// Keeps the order of the calls, so a test can compare the whole sequence of one operation. The
// match is by prefix: "setListening" also takes the calls with arguments, which the engine's
// count(), comparing whole strings, would not find under that name.
std::vector<std::string> starting(const std::vector<std::string>& calls, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const auto& c : calls)
        if (c.starts_with(prefix)) out.push_back(c);
    return out;
}

// The input page's speech model: the pick goes to the engine only on the go, a refusal shows
// until the next go is taken, and the bar follows the status.
TEST_F(AppModelFixture, TheSpeechModelIsFetchedOnTheGoAndItsProgressComesWithTheStatus)
{
    auto& m = make();
    auto page = std::make_unique<InputPageModel>(m);
    auto row = [&] { return page->speechModel(); };
    auto text = [&](const char* key) { return row()[key].toString().toStdString(); };
    EXPECT_EQ(row()["index"].toInt(), 1); // base-q8_0, the standard
    EXPECT_FALSE(row()["bar"].toBool());
    page->setSpeechModelChoice("small");
    EXPECT_EQ(row()["index"].toInt(), 3);
    EXPECT_EQ(engine->count("installSpeechModel small"), 0u);

    engine->speechModelRefusal = "Sprachmodell base wird gerade geladen";
    page->fetchSpeechModel();
    ASSERT_TRUE(until([&] { return text("error") == "Sprachmodell base wird gerade geladen"; }));
    EXPECT_EQ(engine->count("installSpeechModel small"), 1u);

    {
        std::lock_guard lock(engine->mutex);
        engine->speechModelRefusal.reset();
    }
    page->fetchSpeechModel();
    ASSERT_TRUE(until([&] { return text("error").empty(); }));
    EXPECT_EQ(engine->count("installSpeechModel small"), 2u);

    // Starts from the status the model holds, so that only the download and the model in use
    // change. "tiny" is in use while "small" loads, and the text has to name the loading one; a
    // fraction of 0.3 reads as 30 %.
    SessionInfo status = m.status();
    status.modelDownload =
        SpeechModelDownload{.name = "small", .fraction = 0.3, .running = true, .installed = false, .error = {}};
    status.speechModel = "tiny";
    engine->pushStatus(status);
    ASSERT_TRUE(until([&] { return row()["running"].toBool(); }));
    EXPECT_DOUBLE_EQ(row()["fraction"].toDouble(), 0.3);
    EXPECT_TRUE(row()["bar"].toBool());
    EXPECT_EQ(text("text"), "Sprachmodell small wird geladen: 30 % von 466 MB");
    // While it runs it can be stopped.
    page->cancelSpeechModel();
    ASSERT_TRUE(until([&] { return engine->count("cancelSpeechModel") == 1; }));

    status.modelDownload->running = false;
    status.modelDownload->error = "Hugging Face (http://127.0.0.1:9) nicht erreichbar: Connection refused";
    engine->pushStatus(status);
    ASSERT_TRUE(until([&] { return !row()["running"].toBool(); }));
    EXPECT_EQ(text("error"), "Hugging Face (http://127.0.0.1:9) nicht erreichbar: Connection refused");
    EXPECT_EQ(text("text"), "");

    // Once a model is installed, what this computer hears is read again.
    EXPECT_TRUE(m.audibleLanguages().empty());
    // setup() answers the question for audible languages with German and English, hence the 2. The
    // list was still empty after the failed download, so it is this status, with the model
    // installed, that sets off the reading.
    status.modelDownload->error.reset();
    status.modelDownload->installed = true;
    engine->pushStatus(status);
    ASSERT_TRUE(until([&] { return m.audibleLanguages().size() == 2; }));
    EXPECT_EQ(page->sermon()["hint"].toString(), "");
    page.reset();
}

TEST_F(AppModelFixture, TheChannelChoiceFollowsTheSourceAndDevice)
{
    auto& m = make();
    m.setAudioKind("replay");
    EXPECT_EQ(m.inputChannelCount(), 1);
    m.setAudioKind("ndi");
    EXPECT_EQ(m.inputChannelCount(), 2);
    m.setAudioKind("device");
    engine->devices = {AudioDeviceInfo{"null", "Stumm", 0}, AudioDeviceInfo{"eins", "Eins", 1},
                       AudioDeviceInfo{"acht", "Acht", 8}, AudioDeviceInfo{"default-mic", "Standard", 6}};
    m.refreshAudioDevices();
    ASSERT_TRUE(until([&] { return m.devices().size() == 4; }));
    // "null" reports 0 channels and is raised to 1, "acht" keeps its 8, and "fehlt" is not in the
    // list and falls back to 2. No UID means the default input, which setup() names "default-mic",
    // and that one has 6.
    const std::vector<std::pair<std::optional<std::string>, int>> table{
        {"null", 1}, {"eins", 1}, {"acht", 8}, {"fehlt", 2}, {std::nullopt, 6}};
    for (const auto& [uid, count] : table) {
        m.setAudioDeviceUID(uid);
        EXPECT_EQ(m.inputChannelCount(), count) << uid.value_or("default");
    }
}

TEST_F(AppModelFixture, SavingTheInputSendsWhatTheKindUsesAndMarksItSaved)
{
    auto& m = make();
    m.setAudioKind("ndi");
    m.setAudioDeviceUID("mic");
    m.setAudioChannel(2);
    m.setNdiSource("  PULT (Programm)\t");
    // The recorded call lists kind, device, channel, NDI source and replay file. The device "mic"
    // was set, but NDI does not use it, so "-" goes out in its place, and the source loses the
    // blanks and the tab around it.
    m.saveAudioSettings();
    ASSERT_TRUE(until([&] { return m.audioSaved(); }));
    EXPECT_EQ(engine->count("saveAudioSettings ndi - 2 PULT (Programm) -"), 1u);
    clock->advance(2);
    EXPECT_FALSE(m.audioSaved());

    platform->chosenFile = "/musik/predigt.wav";
    m.chooseReplayFile();
    EXPECT_EQ(m.replayFile(), "/musik/predigt.wav");
    // No chosen file stands for a dialog closed without a pick. The file set before must stay, and
    // the dialog has to open in that file's folder, which the platform notes even when nothing is
    // chosen.
    platform->chosenFile.reset();
    m.chooseReplayFile();
    EXPECT_EQ(platform->dialogFolder, "/musik");
    EXPECT_EQ(m.replayFile(), "/musik/predigt.wav");
}

// The replay file set on the admin page while the window runs: the status names the new input,
// and the input page shows the file that now plays instead of "Keine Datei gewählt".
TEST_F(AppModelFixture, TheInputFollowsASettingChangedElsewhere)
{
    auto& m = make();
    SessionInfo status;
    status.audioInputName = "Mikrofon";
    m.applyStatus(status);
    settle();
    ASSERT_EQ(m.replayFile(), "");
    {
        std::lock_guard lock(engine->mutex);
        // The engine's stored input changes first. The status only names the input; the path
        // reaches the model by reading audioSettings() again.
        engine->audio = AppAudioSettings{"replay", std::nullopt, 0, "", "/predigten/sonntag.wav"};
    }
    status.audioInputKind = "replay";
    status.audioInputName = "Replay: sonntag.wav";
    m.applyStatus(status);
    ASSERT_TRUE(until([&] { return m.replayFile() == "/predigten/sonntag.wav"; }));
    EXPECT_EQ(m.audioKind(), "replay");

    // A status that names the same input reads nothing again.
    const auto reads = engine->count("audioSettings");
    m.applyStatus(status);
    settle();
    EXPECT_EQ(engine->count("audioSettings"), reads);
}

TEST_F(AppModelFixture, OneNDISearchAtATime)
{
    // Held before the model exists, so the first search waits in the engine for as long as the
    // test needs to ask for a second one.
    engine->held.insert("ndiSources");
    auto& m = make();
    m.searchNDISources();
    m.searchNDISources();
    EXPECT_TRUE(m.ndiSearching());
    ASSERT_TRUE(until([&] { return engine->count("ndiSources") == 1; }));
    engine->release("ndiSources", 0);
    ASSERT_TRUE(until([&] { return !m.ndiSearching(); }));
    EXPECT_EQ(m.ndiSources().at(0).name, "PULT");
    EXPECT_EQ(engine->count("ndiSources"), 1u);
}

TEST_F(AppModelFixture, TheSermonLanguageAndAutomaticDetection)
{
    auto& m = make();
    m.setSourceLanguage("fr");
    EXPECT_EQ(m.source().rawValue, "fr");
    EXPECT_FALSE(m.status().sourceAuto);
    m.setSourceLanguage("auto");
    EXPECT_TRUE(m.status().sourceAuto);
    EXPECT_EQ(m.source().rawValue, "fr");
    // Not a language code: the model falls back to "de" and leaves detection on, hence the awaited
    // call "de auto".
    m.setSourceLanguage("kein code!");
    ASSERT_TRUE(until([&] { return engine->count("setSourceLanguage de auto") == 1; }));
    // Three picks, two calls: "fr auto" was overtaken by the last pick and never sent. Letting
    // everything come back first makes the exact list below also rule out a late third call.
    settle();
    EXPECT_EQ(starting(engine->calls(), "setSourceLanguage"),
              (std::vector<std::string>{"setSourceLanguage fr fest", "setSourceLanguage de auto"}));
    m.refreshAudibleLanguages();
    ASSERT_TRUE(until([&] { return m.audibleLanguages().size() == 2; }));
}

TEST_F(AppModelFixture, ChoosingTheHeardSourceAgainSwitchesListeningOff)
{
    engine->listenAnswer = ListenStatus{true, 0.8, "Kopfhörer", false, std::nullopt, "en"};
    auto& m = make();
    m.setListenSource("en");
    EXPECT_TRUE(m.listen().on);
    EXPECT_EQ(m.listen().source, "en");
    ASSERT_TRUE(until([&] { return m.listen().output == "Kopfhörer"; }));
    // The source already heard, chosen again, works as a switch: the engine gets "aus" with no
    // source, and the next setListening(true) starts from "input" again, not from "en".
    m.setListenSource("en");
    EXPECT_FALSE(m.listen().on);
    m.setListening(true);
    ASSERT_TRUE(until([&] { return engine->count("setListening an 0.8 input") == 1; }));
    EXPECT_EQ(
        starting(engine->calls(), "setListening"),
        (std::vector<std::string>{"setListening an 0.8 en", "setListening aus 0.8 -", "setListening an 0.8 input"}));
}

TEST_F(AppModelFixture, ADraggedVolumeSendsOnlyItsLastValue)
{
    engine->listenAnswer = ListenStatus{true, 0.1, "Lautsprecher", true, std::string("Fehler"), "x"};
    auto& m = make();
    // Ten values 4 ms apart, 40 ms in all, and the send waits for a pause in the drag. After the
    // last value 4 + 50 ms pass without a new one, and that sends it.
    for (int i = 1; i <= 10; ++i) {
        m.setListenVolume(i / 10.0);
        clock->advance(0.004);
    }
    EXPECT_EQ(m.listen().volume, 1.0);
    clock->advance(0.05);
    ASSERT_TRUE(until([&] { return m.listen().output == "Lautsprecher"; }));
    EXPECT_EQ(starting(engine->calls(), "setListening"), (std::vector<std::string>{"setListening - 1"}));
    // Only on, output and feedback risk come from the answer.
    EXPECT_EQ(m.listen().volume, 1.0);
    EXPECT_EQ(m.listen().source, "input");
    EXPECT_FALSE(m.listen().error);
    EXPECT_TRUE(m.listen().feedbackRisk);
}

TEST_F(AppModelFixture, DebouncedInterfaceEditsSendTheLastOnceAndAnUndebouncedOneAtOnce)
{
    InterfaceOutputStatus answer;
    answer.language = "fr";
    engine->interfaceAnswer = answer;
    auto& m = make();
    InterfaceOutputSettings s;
    for (int i = 1; i <= 5; ++i) {
        s.gainDb = -i;
        m.saveInterfaceOutput(s, true);
        clock->advance(0.02);
    }
    clock->advance(0.15);
    ASSERT_TRUE(until([&] { return m.status().interfaceOutput.has_value(); }));
    EXPECT_EQ(starting(engine->calls(), "saveInterfaceOutput"),
              (std::vector<std::string>{"saveInterfaceOutput en -5.000000"}));
    // -6 is still waiting for its delay when -7 is sent undebounced. That send has to drop the
    // waiting one; otherwise -6 would follow within the second added below and overwrite the newer
    // value.
    s.gainDb = -6;
    m.saveInterfaceOutput(s, true);
    s.gainDb = -7;
    m.saveInterfaceOutput(s, false);
    clock->advance(1);
    settle();
    EXPECT_EQ(starting(engine->calls(), "saveInterfaceOutput"),
              (std::vector<std::string>{"saveInterfaceOutput en -5.000000", "saveInterfaceOutput en -7.000000"}));
}

TEST_F(AppModelFixture, EachMeteringHolderCountsOnceWithTheEngine)
{
    auto& m = make();
    // Two holders ask for metering. Interface on is sent, its repeat is not; voices on is sent,
    // off is sent, the repeated off is not. That gives two calls with 1 and one with 0, and the
    // interface still holds it.
    m.setInterfaceMetering(true);
    m.setInterfaceMetering(true);
    m.setVoicesMetering(true);
    m.setVoicesMetering(false);
    m.setVoicesMetering(false);
    ASSERT_TRUE(until([&] { return engine->count("setOutputMetering 0") == 1; }));
    settle();
    EXPECT_EQ(engine->count("setOutputMetering 1"), 2u);
    // The start's list, then one for each showing of the section.
    EXPECT_EQ(engine->count("outputDevices"), 3u);
}

TEST_F(AppModelFixture, ACropIsClampedAndSentWithExactlyItsKeys)
{
    AppVideoSpeaker answer;
    answer.settings.raster = "2x2";
    engine->video = answer;
    auto& m = make();
    ASSERT_FALSE(m.videoSpeaker());
    // x is at most 100 minus the width: 90 with a width of 30 becomes 70. y is raised from -5 to
    // 0, while width and height stay 30 and 50.
    m.videoCropChange(VideoCrop{90, -5, 30, 50}, std::string("2x2"));
    ASSERT_TRUE(until([&] { return m.videoSpeaker().has_value(); }));
    auto calls = starting(engine->calls(), "videoSprecherAendern ");
    ASSERT_EQ(calls.size(), 1u);
    auto patch = json::parse(calls[0].substr(std::string("videoSprecherAendern ").size()));
    EXPECT_EQ(patch.size(), 2u);
    EXPECT_EQ(patch["raster"], "2x2");
    EXPECT_EQ(patch["ausschnitt"], (JSON{{"x", 70.0}, {"y", 0.0}, {"b", 30.0}, {"h", 50.0}}));

    // With a state, the change shows at once.
    m.videoCropChange(VideoCrop{0, 0, 1, 1}, std::nullopt);
    // Sides under 2 are raised to 2. Checked without pumping events, so this is the model's own
    // clamped value and not the engine's answer.
    EXPECT_EQ(m.videoSpeaker()->settings.crop, (VideoCrop{0, 0, 2, 2}));
    m.videoCropChange(std::nullopt, std::nullopt);
    settle();
    EXPECT_EQ(starting(engine->calls(), "videoSprecherAendern ").size(), 2u);
}

TEST_F(AppModelFixture, AnOlderPictureAnswerNeverOverwritesANewerOne)
{
    AppVideoSpeaker answer;
    engine->video = answer;
    engine->held.insert("videoSprecherAendern");
    auto& m = make();
    m.videoSpeakerChange(true, std::nullopt);
    ASSERT_TRUE(until([&] { return engine->count("videoSprecherAendern an -") == 1; }));
    // The scripted engine copied its answer when the first call came in, so this new source
    // reaches only the second one. The held first answer still carries the old state.
    answer.settings.ndiSource = "NEU";
    engine->video = answer;
    m.videoSpeakerChange(std::nullopt, std::string("NEU"));
    ASSERT_TRUE(until([&] { return engine->count("videoSprecherAendern - NEU") == 1; }));
    // The answers come back in reverse: number 1, the newer, is let go first. When number 0
    // follows, its older state must not replace "NEU".
    engine->release("videoSprecherAendern", 1);
    ASSERT_TRUE(until([&] { return m.videoSpeaker().has_value(); }));
    EXPECT_EQ(m.videoSpeaker()->settings.ndiSource, "NEU");
    engine->release("videoSprecherAendern", 0);
    settle();
    EXPECT_EQ(m.videoSpeaker()->settings.ndiSource, "NEU");
}

TEST_F(AppModelFixture, AMissingPreviewKeepsTheLastPicture)
{
    auto frame = VideoTestPattern::multiview(320, 180, VideoRaster::make(2, 2), 2);
    ASSERT_TRUE(frame);
    VideoPreviewFrame picture;
    // The encoded picture is 320 wide while width and height name the source's size, so the checks
    // below tell the two apart: the preview reports 320, its source 1920 by 1080.
    picture.jpeg = *VideoFrameJPEG::encode(*frame, 320, 0.7);
    picture.width = 1920;
    picture.height = 1080;
    picture.faces = {VideoFaceFrame{60, 10, 10, 20}};
    engine->preview = picture;
    auto& m = make();
    bool loaded = false;
    m.videoPreviewLoad([&] { loaded = true; });
    ASSERT_TRUE(until([&] { return loaded; }));
    EXPECT_EQ(m.videoPreview().width(), 320);
    EXPECT_EQ(m.videoPreviewSource(), QSizeF(1920, 1080));
    EXPECT_EQ(m.videoFaces().size(), 1u);
    EXPECT_FALSE(m.videoPreviewMissing());
    engine->preview.reset();
    loaded = false;
    m.videoPreviewLoad([&] { loaded = true; });
    ASSERT_TRUE(until([&] { return loaded; }));
    EXPECT_TRUE(m.videoPreviewMissing());
    EXPECT_EQ(m.videoPreview().width(), 320);
    EXPECT_EQ(m.videoFaces().size(), 1u);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
