// The interface-output section over the app model and the scripted engine: what reaches the
// engine, and when the section asks first.

#include "app/audio/InterfaceOutputModel.hpp"

#include "app/model/AppModelHarness.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

std::vector<std::string> saves(ScriptedEngine& e)
{
    std::vector<std::string> out;
    for (const auto& call : e.calls())
        if (call.starts_with("saveInterfaceOutput")) out.push_back(call);
    return out;
}

OutputDeviceInfo outputDevice(std::string uid, std::string name, std::int64_t channels, bool isDefault,
                              std::string transport)
{
    return OutputDeviceInfo{std::move(uid), std::move(name), channels, isDefault, std::move(transport)};
}

TEST_F(AppModelFixture, TwoCommitsInOneTurnReachTheEngineOnceWithTheLater)
{
    auto& m = make();
    // The saved settings the model loads at start come first.
    settle();
    InterfaceOutputModel section(m);
    section.setLineChannels(0, "3/4");
    section.setLineChannels(0, "5/6");
    EXPECT_EQ(m.interfaceSettings().channels.code(), "5/6");
    settle();
    clock->advance(1);
    settle();
    ASSERT_EQ(saves(*engine).size(), 1u);
    EXPECT_EQ(engine->count("saveInterfaceOutput en 0.000000"), 1u);
}

TEST_F(AppModelFixture, TheAppModelSendsOnlyTheLastOfTwoSavesInOneTurn)
{
    auto& m = make();
    InterfaceOutputSettings a, b;
    a.language = "fr";
    b.language = "es";
    m.saveInterfaceOutput(a, false);
    m.saveInterfaceOutput(b, false);
    settle();
    EXPECT_EQ(saves(*engine), (std::vector<std::string>{"saveInterfaceOutput es 0.000000"}));
}

TEST_F(AppModelFixture, ASliderDragSendsOneDebouncedSave)
{
    auto& m = make();
    // The saved settings the model loads at start come first.
    settle();
    InterfaceOutputModel section(m);
    for (double v : {0.3, 1.2, 2.7, 3.2}) {
        section.setLineGain(0, v);
        clock->advance(0.05);
        settle();
    }
    EXPECT_TRUE(saves(*engine).empty());
    clock->advance(0.15);
    settle();
    EXPECT_EQ(saves(*engine), (std::vector<std::string>{"saveInterfaceOutput en 3.000000"}));
}

TEST_F(AppModelFixture, TheBuiltInSpeakerAsksBeforeFeedbackCanStart)
{
    engine->outputs = {outputDevice("spk", "Lautsprecher", 2, true, "builtin"),
                       outputDevice("usb", "Interface", 8, false, "usb")};
    auto& m = make();
    // The saved settings the model loads at start come first.
    settle();
    InterfaceOutputModel section(m);
    section.shown(true);
    ASSERT_TRUE(until([&] { return m.outputDevices().size() == 2; }));
    InterfaceOutputSettings on;
    on.enabled = true;
    on.deviceUID = "usb";
    m.setInterfaceSettings(on);

    // Choosing the speaker while the output is on: stored, switched off, saved, then asked.
    section.chooseDevice("spk");
    EXPECT_EQ(m.interfaceSettings().deviceUID, "spk");
    EXPECT_FALSE(m.interfaceSettings().enabled);
    ASSERT_TRUE(section.pending());
    EXPECT_EQ(section.pending()->id(), "room-spk");
    EXPECT_EQ(section.question()["title"].toString(), "Rückkopplung vermeiden");
    settle();
    EXPECT_EQ(saves(*engine).size(), 1u);

    // Cancelled: the device stays, the output stays off.
    section.cancel();
    EXPECT_FALSE(section.pending());
    EXPECT_FALSE(m.interfaceSettings().enabled);

    // The switch asks again and changes nothing.
    section.setEnabled(true);
    EXPECT_FALSE(m.interfaceSettings().enabled);
    ASSERT_TRUE(section.pending());
    settle();
    EXPECT_EQ(saves(*engine).size(), 1u);

    // "Trotzdem ausgeben": on, and never asked again.
    section.confirm();
    EXPECT_TRUE(m.interfaceSettings().enabled);
    EXPECT_EQ(m.interfaceSettings().confirmedRoomDevices, (std::vector<std::string>{"spk"}));
    section.setEnabled(false);
    section.setEnabled(true);
    EXPECT_FALSE(section.pending());
    EXPECT_TRUE(m.interfaceSettings().enabled);
}

TEST_F(AppModelFixture, AnUnpluggedDeviceIsShownAndTheFallbackIsOnlyOffered)
{
    engine->outputs = {outputDevice("hp", "Kopfhörer", 2, true, "usb")};
    auto& m = make();
    // The saved settings the model loads at start come first.
    settle();
    InterfaceOutputModel section(m);
    section.shown(true);
    ASSERT_TRUE(until([&] { return m.outputDevices().size() == 1; }));
    InterfaceOutputSettings s;
    s.enabled = true;
    s.deviceUID = "motu";
    s.deviceName = "MOTU 8A";
    m.setInterfaceSettings(s);
    auto a = section.output();
    EXPECT_TRUE(a["missing"].toBool());
    EXPECT_TRUE(a["fallbackPresent"].toBool());
    EXPECT_EQ(a["devices"].toList()[0].toMap()["text"].toString(), "MOTU 8A (nicht angeschlossen)");
    settle();
    // Nothing switched by itself.
    EXPECT_TRUE(saves(*engine).empty());
    EXPECT_EQ(m.interfaceSettings().deviceUID, "motu");

    section.askFallback();
    ASSERT_TRUE(section.pending());
    EXPECT_EQ(section.pending()->id(), "fallback-hp");
    section.cancel();
    EXPECT_EQ(m.interfaceSettings().deviceUID, "motu");
    section.askFallback();
    section.confirm();
    EXPECT_EQ(m.interfaceSettings().deviceUID, "hp");
    EXPECT_TRUE(m.interfaceSettings().enabled);
    settle();
    EXPECT_EQ(saves(*engine).size(), 1u);
}

TEST_F(AppModelFixture, ALanguageWithoutARunningVoiceAsksWhileTheOutputIsOn)
{
    auto& m = make();
    // The saved settings the model loads at start come first.
    settle();
    InterfaceOutputModel section(m);
    SessionInfo info;
    LanguageStatus fr;
    fr.code = "fr";
    fr.name = "Französisch";
    fr.audio = true;
    info.languages = {fr};
    m.applyStatus(info);
    InterfaceOutputSettings s;
    s.enabled = true;
    m.setInterfaceSettings(s);
    section.requestLanguage("fr", 0, true);
    ASSERT_TRUE(section.pending());
    EXPECT_EQ(section.pending()->id(), "voice-fr--1");
    EXPECT_EQ(m.interfaceSettings().lines().size(), 1u);
    section.confirm();
    EXPECT_EQ(m.interfaceSettings().lines().size(), 2u);
    // The original sound never asks; nor does anything while the output is off.
    section.requestLanguage("original", 0, true);
    EXPECT_FALSE(section.pending());
    EXPECT_EQ(m.interfaceSettings().lines().size(), 3u);
    s = m.interfaceSettings();
    s.enabled = false;
    m.setInterfaceSettings(s);
    section.requestLanguage("es", 0, false);
    EXPECT_FALSE(section.pending());
    EXPECT_EQ(m.interfaceSettings().language, "es");
    // The language a row already has changes nothing and saves nothing.
    settle();
    const auto before = saves(*engine).size();
    section.requestLanguage("es", 0, false);
    settle();
    EXPECT_EQ(saves(*engine).size(), before);
}

// The status line names what its state is of: "aus" alone beside an empty circle read as a
// radio button without its label.
TEST_F(AppModelFixture, TheStatusLineSaysWhatIsOff)
{
    auto& m = make();
    InterfaceOutputModel section(m);
    EXPECT_FALSE(section.status()["present"].toBool());
    SessionInfo status;
    InterfaceOutputStatus out;
    out.stateText = "aus";
    status.interfaceOutput = out;
    m.applyStatus(status);
    EXPECT_EQ(section.status()["text"].toString(), "Ausgabe: aus");
    EXPECT_EQ(section.status()["symbol"].toString(), "circle");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
