#include "core/settings/AdminSettings.hpp"

#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

constexpr double now = 1'800'000'000.0;

AppSettings merged(const AppSettings& start, const std::string& document)
{
    AppSettings s = start;
    AdminSettings::mergeJSON(document, s, now);
    return s;
}

TEST(AdminSettingsExport, ShowsPasswordsOnlyAsSetAndKeepsTheLayout)
{
    AppSettings s;
    s.technikPassword = "";
    s.adminPassword = "geheim";
    s.recordingFolder = "/Users/technik/Music";
    s.elevenLabsVoiceSettings = ElevenVoiceSettings{0.4, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    const std::string text = AdminSettings::data(s);
    EXPECT_EQ(text.find("geheim"), std::string::npos);
    EXPECT_NE(text.find("\"folder\":\"/Users/technik/Music\""), std::string::npos) << "slashes unescaped";
    const JSON d = JSON::parse(text);
    EXPECT_EQ(d.size(), 25u);
    EXPECT_EQ(d["version"], "0.1");
    EXPECT_EQ(d["passwords"], (JSON{{"technik", false}, {"admin", true}}));
    EXPECT_EQ(d["audio"]["deviceUID"], "");
    EXPECT_EQ(d["audio"]["input"], "");
    EXPECT_EQ(d["audio"]["replayFile"], "");
    EXPECT_EQ(d["elevenlabs"]["stability"], 0.4);
    EXPECT_TRUE(d["elevenlabs"]["similarity"].is_null());
    EXPECT_TRUE(d["elevenlabs"]["speakerBoost"].is_null());
    EXPECT_EQ(d["speed"]["standard"]["skipBacklog"], AppSettings().audioBacklogSkipSeconds);
    EXPECT_EQ(d["runtime"]["textStopRange"], JSON::array({60, 43200}));
    EXPECT_EQ(AdminSettings::data(s), text) << "the same record gives the same bytes";
}

TEST(AdminSettingsMerge, SendingTheExportBackKeepsSecrets)
{
    AppSettings s;
    s.adminPassword = "geheim";
    s.technikPassword = "pult";
    s.readToken = "lesen";
    s.remoteToken = "fern";
    const AppSettings after = merged(s, AdminSettings::data(s));
    EXPECT_EQ(after.adminPassword, "geheim");
    EXPECT_EQ(after.technikPassword, "pult");
    EXPECT_EQ(after.readToken, "lesen");
    EXPECT_EQ(after.remoteToken, "fern");
    EXPECT_EQ(after.claudeBalanceSetAt, now);
}

TEST(AdminSettingsMerge, KeysAndTheirRules)
{
    const AppSettings base;
    struct Case {
        std::string document;
        std::function<bool(const AppSettings&)> holds;
        const char* what;
    };
    const std::vector<Case> cases{
        {R"({"port": 0})", [](const AppSettings& s) { return s.port == 8080; }, "port 0"},
        {R"({"port": 70000})", [](const AppSettings& s) { return s.port == 8080; }, "port 70000"},
        {R"({"port": 8081})", [](const AppSettings& s) { return s.port == 8081; }, "port 8081"},
        {R"({"propresenter": {"port": 1025.9}})", [](const AppSettings& s) { return s.propresenterPort == 1025; },
         "propresenter port cut"},
        {R"({"passwords": {"admin": ""}})", [](const AppSettings& s) { return s.adminPassword == "PLANK!"; },
         "empty password keeps"},
        {R"({"passwords": {"admin": "neu"}})", [](const AppSettings& s) { return s.adminPassword == "neu"; },
         "password set"},
        {R"({"tokens": {"read": ""}})", [](const AppSettings& s) { return s.readToken.empty(); }, "token emptied"},
        {R"({"audio": {"input": "usb-1"}})",
         [](const AppSettings& s) { return s.audioInputDeviceUID == std::optional<std::string>("usb-1"); }, "input"},
        {R"({"audio": {"deviceUID": "", "input": "usb-1"}})",
         [](const AppSettings& s) { return !s.audioInputDeviceUID; }, "deviceUID wins"},
        {R"({"regie": {"soundGateStrictness": 2.9}})", [](const AppSettings& s) { return s.soundGateStrictness == 2; },
         "strictness 2.9"},
        {R"({"regie": {"soundGateStrictness": -1}})", [](const AppSettings& s) { return s.soundGateStrictness == 0; },
         "strictness -1"},
        {R"({"resources": {"yellowPercent": 90, "redPercent": 80}})",
         [](const AppSettings& s) { return s.resourceYellowPercent == 90 && s.resourceRedPercent == 90; },
         "red follows yellow"},
        {R"({"runtime": {"textStopSeconds": 30}})", [](const AppSettings& s) { return s.textStopSeconds == 60; },
         "text stop"},
        {R"({"runtime": {"voiceTempo": {"mac": 1.234, "apple": 0.5, "eleven": 1.006}}})",
         [](const AppSettings& s) {
             return s.voiceBaseTempo.mac == 1.2 && s.voiceBaseTempo.apple == 0.9 &&
                    std::abs(s.voiceBaseTempo.eleven - 1.01) < 1e-12;
         },
         "tempos"},
        {R"({"speed": {"catchUpStartBacklog": 1.0, "skipBacklog": 6}})",
         [](const AppSettings& s) { return s.audioBacklogSkipSeconds == 7; }, "skip raised"},
        {R"({"speed": {"maxSpeechSeconds": 1}})", [](const AppSettings& s) { return s.speed.maxSpeechSeconds == 2; },
         "max speech 1"},
        {R"({"speed": {"maxSpeechSeconds": 4.3}})",
         [](const AppSettings& s) { return s.speed.maxSpeechSeconds == 4.5; }, "max speech 4.3"},
        {R"({"elevenlabs": {"stability": null}})", [](const AppSettings& s) { return !s.elevenLabsVoiceSettings; },
         "voice settings gone"},
        {R"({"sourceLanguage": "fr", "sourceLanguageAuto": true})",
         [](const AppSettings& s) { return s.sourceLanguage == "fr" && !s.sourceLanguageAuto; }, "no automatic for fr"},
        {R"({"guestNet": 5, "unbekannt": {"x": 1}})", [base](const AppSettings& s) { return s == base; },
         "ignored values"},
        {R"({"guestNet": {"ranges": "10.1.0.7/16; 10.2.0.0/16", "mode": 3}})",
         [](const AppSettings& s) {
             return s.guestNet.ranges == std::vector<std::string>{"10.1.0.0/16", "10.2.0.0/16"} &&
                    s.guestNet.mode == "interface";
         },
         "guest ranges normalized"},
        {R"({"audio": {"kind": "ndi", "channel": 2.7, "gainDb": 40}})",
         [](const AppSettings& s) {
             return s.audioInputKind == "ndi" && s.audioInputChannel == 2 && s.inputGainDb == 24;
         },
         "audio"},
    };
    for (const auto& c : cases) EXPECT_TRUE(c.holds(merged(base, c.document))) << c.what;
}

TEST(AdminSettingsMerge, RefusedDocuments)
{
    struct Case {
        std::string document;
        AdminSettings::MergeError::Kind kind;
    };
    const std::vector<Case> cases{
        {"[1, 2]", AdminSettings::MergeError::Kind::notAnObject},
        {R"({"languages": "de", "port": 9000})", AdminSettings::MergeError::Kind::badLanguages},
        {R"({"languages": [{"code": "de"}]})", AdminSettings::MergeError::Kind::badLanguages},
        {R"({"languages": [{"code": "../etc", "nativeName": "x", "englishName": "x", "rtl": false, "offered": true}]})",
         AdminSettings::MergeError::Kind::badLanguages},
        {R"({"guestNet": {"mode": "alles"}})", AdminSettings::MergeError::Kind::badGuestNet},
        {R"({"guestNet": {"ranges": ["0.0.0.0/0"]}})", AdminSettings::MergeError::Kind::badGuestNet},
        {R"({"guestNet": {"enabled": true, "mode": "interface"}})", AdminSettings::MergeError::Kind::badGuestNet},
    };
    for (const auto& c : cases) {
        AppSettings s;
        try {
            AdminSettings::mergeJSON(c.document, s, now);
            ADD_FAILURE() << c.document << " was accepted";
        } catch (const AdminSettings::MergeError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.document;
        }
        if (c.kind != AdminSettings::MergeError::Kind::badGuestNet) {
            EXPECT_EQ(s, AppSettings()) << c.document;
        }
    }
    AppSettings s;
    EXPECT_THROW(AdminSettings::mergeJSON("{kaputt", s, now), DecodeError);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
