#include "core/settings/SettingsDecoding.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "core/settings/SettingsError.hpp"
#include "core/util/JSON.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

std::vector<std::string> codes(const AppSettings& s)
{
    std::vector<std::string> out;
    for (const auto& l : s.languages) out.push_back(l.code);
    return out;
}

AppSettings loadFixture(const std::string& name)
{
    std::string bytes = test::readText(test::dataPath("settings/" + name));
    AppSettings s = SettingsDecoding::overlayDecode(AppSettings{}, bytes);
    SettingsDecoding::migrate(s, bytes);
    return s;
}

TEST(SettingsDecoding, OverlayKeepsWhatTheFileDoesNotName)
{
    AppSettings current;
    current.port = 7000;
    current.hintsForToday = "Erntedank";
    current.adminPassword = "alt";

    struct Case {
        const char* json;
        std::function<void(AppSettings&)> expect;
    };
    const std::vector<Case> cases{
        {"{}", [](AppSettings&) {}},
        {R"({"port": 9000})", [](AppSettings& s) { s.port = 9000; }},
        {R"({"port": 9000.0, "unbekannt": [1, 2]})", [](AppSettings& s) { s.port = 9000; }},
        {R"({"speed": {}})", [](AppSettings&) {}},
        {R"({"speed": {"concise": "strong"}, "lookahead": {"minNewWords": 7}})",
         [](AppSettings& s) {
             s.speed.concise = ConciseLevel::strong;
             s.lookahead.minNewWords = 7;
         }},
        {R"({"replayFile": "/a/b.wav", "audioInputDeviceUID": null})",
         [](AppSettings& s) { s.replayFile = "/a/b.wav"; }},
        // An export holds objects under the secrets: they merge back without a change.
        {R"({"adminPassword": {"gesetzt": true}, "readToken": 5, "technikPassword": null, "remoteToken": {"gesetzt": false}})",
         [](AppSettings&) {}},
        {R"({"adminPassword": "neu"})", [](AppSettings& s) { s.adminPassword = "neu"; }},
        {R"({"guestNet": {"enabled": true}})", [](AppSettings& s) { s.guestNet.enabled = true; }},
    };
    for (const auto& c : cases) {
        AppSettings expected = current;
        c.expect(expected);
        EXPECT_EQ(SettingsDecoding::overlayDecode(current, c.json), expected) << c.json;
    }
}

TEST(SettingsDecoding, OverlayReplacesNestedRecordsWhole)
{
    AppSettings current;
    current.speed.catchUpMaxRate = 1.3;
    AppSettings s = SettingsDecoding::overlayDecode(current, R"({"speed": {"concise": "light"}})");
    EXPECT_EQ(s.speed.concise, ConciseLevel::light);
    EXPECT_EQ(s.speed.catchUpMaxRate, SpeedSettings{}.catchUpMaxRate);
}

TEST(SettingsDecoding, OverlayFailures)
{
    struct Case {
        const char* json;
        const char* path; // nullptr: SettingsError
    };
    const std::vector<Case> cases{
        {R"({"port": "9000"})", "port"},
        {R"({"claudeModel": 3})", "claudeModel"},
        {R"({"hintsForToday": null})", "hintsForToday"},
        {R"({"guestNet": {"enabled": "ja"}})", "guestNet.enabled"},
        {R"({"elevenLabsVoiceSettings": {"speed": "schnell"}})", "elevenLabsVoiceSettings.speed"},
        {R"({"languages": [{"code": "en", "nativeName": "English", "englishName": "English", "rtl": false}]})",
         "languages[0].offered"},
        {R"({"port": 9000)", ""},
        {R"("text")", ""},
        {"42", ""},
        {"", ""},
        {R"([{"port": 9000}])", nullptr},
    };
    for (const auto& c : cases) {
        if (!c.path) {
            EXPECT_THROW(SettingsDecoding::overlayDecode(AppSettings{}, c.json), SettingsError) << c.json;
            continue;
        }
        try {
            SettingsDecoding::overlayDecode(AppSettings{}, c.json);
            ADD_FAILURE() << c.json;
        } catch (const DecodeError& e) {
            EXPECT_EQ(e.path(), c.path) << c.json;
        }
    }
}

TEST(SettingsDecoding, OldFileGetsAllFiveMigrations)
{
    AppSettings s = loadFixture("alt-ohne-versionen.json");
    EXPECT_EQ(s.macVoiceMale, "M4");
    EXPECT_EQ(s.macVoiceFemale, "F5");
    EXPECT_EQ(s.macVoiceDefaultsVersion, 2);
    EXPECT_EQ(s.idleStreamStopSeconds, 90);
    EXPECT_EQ(s.audioTransport, "hls");
    EXPECT_EQ(s.sourceLanguage, "de");
    EXPECT_FALSE(s.sourceLanguageAuto);
    EXPECT_EQ(s.sourceDefaultsVersion, 1);
    EXPECT_EQ(s.languageDefaultsVersion, 1);
    EXPECT_EQ(codes(s), (std::vector<std::string>{"en", "fa", "uk", "te", "de"}));
    EXPECT_EQ(s.languages[3], *Language::byCode("te", Language::defaults()));
    // What needs no migration stays as the file says.
    EXPECT_EQ(s.port, 8090);
    EXPECT_EQ(s.adminPassword, "geheim");
    EXPECT_EQ(s.languages[2].voiceIdentifier, "uk-voice");
    EXPECT_EQ(s.speed.concise, ConciseLevel::light);
    EXPECT_EQ(s.recordingFolder, "/srv/aufnahmen/gottesdienst");
}

TEST(SettingsDecoding, CurrentFileIsLeftAlone)
{
    AppSettings s = loadFixture("aktuell.json");
    EXPECT_EQ(s.macVoiceMale, "M5");
    EXPECT_EQ(s.macVoiceFemale, "F1");
    EXPECT_EQ(s.idleStreamStopSeconds, 60);
    EXPECT_EQ(s.audioTransport, "hls-min");
    EXPECT_EQ(s.sourceLanguage, "en");
    EXPECT_TRUE(s.sourceLanguageAuto);
    EXPECT_EQ(codes(s), (std::vector<std::string>{"en", "de"}));
}

TEST(SettingsDecoding, AFileWithoutAWhisperModelNamesNone)
{
    // Written before the model could be chosen: the recognizer keeps taking the largest one.
    EXPECT_EQ(loadFixture("aktuell.json").whisperModel, "");
    JSON named = JSON::parse(test::readText(test::dataPath("settings/aktuell.json")));
    named["whisperModel"] = "tiny";
    EXPECT_EQ(SettingsDecoding::overlayDecode(AppSettings{}, named.dump()).whisperModel, "tiny");
}

TEST(SettingsDecoding, LanguageTableMigration)
{
    EXPECT_EQ(codes(loadFixture("sprachen-ohne-de.json")), (std::vector<std::string>{"en", "ar", "te"}));
    // Integral floating-point versions count as integers.
    AppSettings s = loadFixture("versionen-als-gleitkomma.json");
    EXPECT_EQ(codes(s), (std::vector<std::string>{"de"}));
    EXPECT_EQ(s.macVoiceMale, "M5");
    EXPECT_EQ(s.sourceLanguage, "de");

    AppSettings withTelugu;
    const std::string file = R"({"languages": []})";
    withTelugu.languages = {*Language::byCode("te", Language::defaults())};
    withTelugu.languageDefaultsVersion = 0;
    EXPECT_TRUE(SettingsDecoding::migrateLanguageTable(withTelugu, SettingsDecoding::fileObject(file)));
    EXPECT_EQ(codes(withTelugu), std::vector<std::string>{"te"});
    EXPECT_EQ(withTelugu.languageDefaultsVersion, 1);
}

TEST(SettingsDecoding, SingleStepsLookOnlyAtTheFile)
{
    struct Case {
        const char* file;
        std::function<void(AppSettings&)> setup;
        std::function<bool(AppSettings&, const JSON&)> step;
        std::function<void(AppSettings&)> expect;
    };
    const std::vector<Case> cases{
        {R"({"idleStreamStopSeconds": 60})", [](AppSettings& s) { s.idleStreamStopSeconds = 60; },
         SettingsDecoding::migrateIdleStreamStop, [](AppSettings& s) { s.idleStreamStopSeconds = 90; }},
        {R"({"textStopSeconds": 5400})", [](AppSettings& s) { s.idleStreamStopSeconds = 60; },
         SettingsDecoding::migrateIdleStreamStop, [](AppSettings&) {}},
        {"{}", [](AppSettings& s) { s.idleStreamStopSeconds = 61; }, SettingsDecoding::migrateIdleStreamStop,
         [](AppSettings&) {}},
        {"{}", [](AppSettings& s) { s.audioTransport = "rtp"; }, SettingsDecoding::migrateAudioTransport,
         [](AppSettings& s) { s.audioTransport = "hls"; }},
        {"{}", [](AppSettings& s) { s.audioTransport = "hls-fast"; }, SettingsDecoding::migrateAudioTransport,
         [](AppSettings&) {}},
        {R"({"macVoiceDefaultsVersion": 2.0})", [](AppSettings& s) { s.macVoiceMale = "M5"; },
         SettingsDecoding::migrateNeuralVoices, [](AppSettings&) {}},
        {R"({"macVoiceDefaultsVersion": 1})",
         [](AppSettings& s) {
             s.macVoiceMale = "M3";
             s.macVoiceDefaultsVersion = 1;
         },
         SettingsDecoding::migrateNeuralVoices, [](AppSettings& s) { s.macVoiceDefaultsVersion = 2; }},
        {R"({"macVoiceDefaultsVersion": "2"})", [](AppSettings& s) { s.macVoiceMale = "M5"; },
         SettingsDecoding::migrateNeuralVoices, [](AppSettings& s) { s.macVoiceMale = "M4"; }},
        {R"({"sourceDefaultsVersion": 1.5})", [](AppSettings& s) { s.sourceLanguageAuto = true; },
         SettingsDecoding::migrateSourceLanguage, [](AppSettings& s) { s.sourceLanguageAuto = false; }},
        {R"({"sourceDefaultsVersion": true})", [](AppSettings& s) { s.sourceLanguage = "fr"; },
         SettingsDecoding::migrateSourceLanguage, [](AppSettings& s) { s.sourceLanguage = "de"; }},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        AppSettings before;
        c.setup(before);
        AppSettings s = before, expected = before;
        c.expect(expected);
        const bool changed = c.step(s, SettingsDecoding::fileObject(c.file));
        EXPECT_EQ(s, expected) << "case " << i;
        EXPECT_EQ(changed, !(expected == before)) << "case " << i;
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
