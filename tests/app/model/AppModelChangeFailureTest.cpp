// A change made at a control of the window that the engine cannot store (its data disk full):
// the control says why, in the store's words, and shows the stored value again; the next change
// that takes clears the line.

#include <QSignalSpy>
#include <QVariantMap>

#include "app/audio/InputPageModel.hpp"
#include "app/connections/ConnectionsPageModel.hpp"
#include "app/model/AppModelHarness.hpp"
#include "app/online/PlatformCard.hpp"
#include "app/status/DayLanguagesModel.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

const std::string diskFull = "settings.json nicht gespeichert: Datenplatte voll";

struct ChangeFailureTest : AppModelFixture {
    // The key is an operation's name without arguments, the first word of its recorded call:
    // "setSourceLanguage" fails with any language. The failure stays until writeAgain(), which
    // clears it for every operation at once.
    void failWrites(const std::string& operation, const std::string& text = diskFull)
    {
        std::lock_guard lock(engine->mutex);
        engine->writeFailures[operation] = text;
    }
    void writeAgain()
    {
        std::lock_guard lock(engine->mutex);
        engine->writeFailures.clear();
    }
    // The model with the engine's picture settings read: the picture switch off.
    AppModel& withPictureOff()
    {
        AppVideoSpeaker stored;
        stored.settings.enabled = false;
        engine->video = stored;
        auto& m = make();
        m.videoSpeakerLoad();
        // The result is not asserted here, as gtest's ASSERT macros need a function that returns
        // nothing; the tests check videoSpeaker() themselves before they use it.
        until([&] { return m.videoSpeaker().has_value(); });
        return m;
    }
};

TEST_F(ChangeFailureTest, TheInputNotSavedSaysWhyAndShowsTheStoredInput)
{
    auto& m = make();
    InputPageModel page(m);
    // The model's own first read has to be over; if it came back later, it could overwrite the
    // kind and source set below.
    ASSERT_TRUE(until([&] { return engine->count("audioSettings") >= 1; }));
    settle();
    ASSERT_EQ(m.audioKind(), "device");
    failWrites("saveAudioSettings");
    m.setAudioKind("ndi");
    m.setNdiSource("PULT");
    m.saveAudioSettings();
    ASSERT_TRUE(until([&] { return page.source()["takeover"].toString() == "fehler"; }))
        << "a failed save was shown as saved";
    EXPECT_EQ(page.source()["takeoverText"].toString().toStdString(), diskFull);
    EXPECT_FALSE(m.audioSaved());
    // The scripted engine only notes a save and does not change its stored `audio`, so reading it
    // again gives "device". After writeAgain() it is thus the restored input that is saved, no
    // longer NDI.
    ASSERT_TRUE(until([&] { return m.audioKind() == "device"; })) << "the page kept the input that is not stored";

    writeAgain();
    m.saveAudioSettings();
    ASSERT_TRUE(until([&] { return m.audioSaved(); }));
    EXPECT_EQ(page.source()["takeover"].toString(), "gespeichert");
    EXPECT_EQ(m.changeFailure("eingang"), "");
}

TEST_F(ChangeFailureTest, ASermonLanguageNotSavedGoesBackToTheOneInUse)
{
    auto& m = make();
    InputPageModel page(m);
    settle();
    ASSERT_EQ(m.source(), SourceLanguage::de());
    failWrites("setSourceLanguage");
    m.setSourceLanguage("en");
    EXPECT_EQ(m.source(), SourceLanguage::en()) << "the picker shows the choice at once";
    ASSERT_TRUE(until([&] { return !page.sermon()["error"].toString().isEmpty(); }));
    EXPECT_EQ(page.sermon()["error"].toString().toStdString(), diskFull);
    // Checked without pumping events in between: once the error shows, the picker must already be
    // back at German.
    EXPECT_EQ(m.source(), SourceLanguage::de());
    EXPECT_FALSE(m.status().sourceAuto);
}

// The controls whose page reads the stored value again after a failure, each with the line it
// shows and whether it is back. Each failure is heard of once, a second one in the same words
// too (its control goes back again), and so is the change that clears the line.
TEST_F(ChangeFailureTest, EachControlSaysItsOwnChangeDidNotTake)
{
    // `operation` is the name the engine fails by, `control` the key under which the model keeps
    // the failure text. The two picture changes share both, so a failure of either one shows at
    // the same control.
    struct Case {
        const char* operation;
        const char* control;
        std::function<void(AppModel&)> change;
    };
    const std::vector<Case> cases = {
        {"setOnlineAccess", "online", [](AppModel& m) { m.setOnlineAccess(true); }},
        {"videoSprecherAendern", "video", [](AppModel& m) { m.videoSpeakerChange(true, std::nullopt); }},
        {"videoSprecherAendern", "video",
         [](AppModel& m) { m.videoCropChange(VideoCrop{0, 0, 50, 50}, std::nullopt); }},
        {"changeSettings", "translator.topic",
         [](AppModel& m) { m.setSetting("translator.topic", "Erntedank", QString()); }},
    };
    auto& m = withPictureOff();
    ASSERT_TRUE(m.videoSpeaker().has_value());
    QSignalSpy heard(&m, &AppModel::changeFailuresChanged);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        failWrites(c.operation);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            // Emptied before each attempt, so the count of 1 belongs to this change alone.
            // settle() comes before the count, otherwise a second signal still on its way would be
            // missed.
            heard.clear();
            c.change(m);
            ASSERT_TRUE(until([&] { return heard.count() > 0; })) << "failure " << attempt << " not heard of";
            settle();
            EXPECT_EQ(m.changeFailure(c.control), diskFull);
            EXPECT_EQ(heard.count(), 1) << "failure " << attempt;
        }
        writeAgain();
        heard.clear();
        c.change(m);
        ASSERT_TRUE(until([&] { return m.changeFailure(c.control).empty(); })) << "a change that took still failed";
        settle();
        EXPECT_EQ(heard.count(), 1);
    }
}

TEST_F(ChangeFailureTest, ThePictureSwitchGoesBackToTheStoredSetting)
{
    auto& m = withPictureOff();
    ASSERT_TRUE(m.videoSpeaker().has_value());
    failWrites("videoSprecherAendern");
    // count() compares whole calls, so "videoSprecher" counts the readings and leaves out the
    // "videoSprecherAendern" calls. The wait asks for a new reading as well as for the switch
    // being off: the stored setting has to be fetched again, not just the change undone.
    const auto reads = engine->count("videoSprecher");
    m.videoSpeakerChange(true, std::nullopt);
    EXPECT_TRUE(m.videoSpeaker()->settings.enabled);
    ASSERT_TRUE(until([&] { return engine->count("videoSprecher") > reads && !m.videoSpeaker()->settings.enabled; }))
        << "the switch stayed on though the setting is off";
}

TEST_F(ChangeFailureTest, ALanguageNotOfferedAfterAllIsUncheckedAgain)
{
    // The table starts with German and English offered. As the failure is thrown before the
    // scripted engine changes its flags, a new reading gives exactly this selection again, without
    // French.
    for (auto l : Language::defaults()) {
        l.offered = l.code == "de" || l.code == "en";
        engine->dayTable.push_back(l);
    }
    auto& m = make();
    DayLanguagesModel day(m);
    ASSERT_TRUE(until([&] { return day.rows().size() == 11; }));
    const auto offered = [&] {
        std::vector<std::string> codes;
        for (const auto& row : day.rows())
            if (row.toMap()["offered"].toBool()) codes.push_back(row.toMap()["code"].toString().toStdString());
        return codes;
    };
    const auto before = offered();
    failWrites("offerLanguages");
    day.setOffered("fr", true);
    EXPECT_NE(offered(), before);
    ASSERT_TRUE(until([&] { return day.failure().toStdString() == diskFull; }));
    ASSERT_TRUE(until([&] { return offered() == before; })) << "French stayed checked though it is not stored";
}

TEST_F(ChangeFailureTest, TheBonjourSwitchShowsTheHubsStateAfterAFailedWrite)
{
    AppCouplingHubState state;
    state.serverRunning = true;
    state.bonjour = true;
    engine->hub = state;
    auto& m = make();
    ConnectionsPageModel page(m, m.connections(), m.accountObject());
    // The hub's state has to be read before the switch is used; the assertion that it is on makes
    // sure that going off and coming back can be told apart.
    page.bonjourRead();
    settle();
    ASSERT_TRUE(page.bonjour());
    failWrites("zentraleBonjour", "zentrale.json nicht gespeichert: Datenordner schreibgeschützt");
    page.bonjourSet(false);
    EXPECT_FALSE(page.bonjour());
    ASSERT_TRUE(until([&] { return page.bonjour(); })) << "the switch stayed off though the hub has it on";
    EXPECT_EQ(page.advanced()["bonjourError"].toString().toStdString(),
              "zentrale.json nicht gespeichert: Datenordner schreibgeschützt");
}

TEST_F(ChangeFailureTest, TheOnlineCardSaysItsChoiceDidNotTake)
{
    PlatformView view;
    view.path = PlatformPath::local;
    engine->online = view;
    auto s = setup();
    // setup() leaves this off, so it is switched on before the model is built from the setup.
    s.kanzelfunk = true;
    auto& m = make(std::move(s));
    auto& card = *m.onlineObject();
    card.setActive(true);
    ASSERT_TRUE(until([&] { return card.present(); }));
    failWrites("onlineWegSetzen", "online.json nicht gespeichert: Datenplatte voll");
    card.pathSet("online");
    ASSERT_TRUE(until([&] { return !card.card()["error"].toString().isEmpty(); }));
    EXPECT_EQ(card.card()["error"].toString().toStdString(), "online.json nicht gespeichert: Datenplatte voll");
    writeAgain();
    // The same path is chosen again, as the engine's view still says local. This time the call is
    // taken, and that is what clears the line.
    card.pathSet("online");
    ASSERT_TRUE(until([&] { return card.card()["error"].toString().isEmpty(); }));
    card.setActive(false);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
