#include "core/settings/AdminSettings.hpp"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "core/edition/Edition.hpp"
#include "core/util/JSON.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

constexpr double now = 1'800'000'000.0;

AppSettings merged(const AppSettings& start, const std::string& document)
{
    AppSettings s = start;
    AdminSettings::mergeJSON(document, s, now);
    return s;
}

// A record with a value of its own in every member the document shows.
AppSettings filledRecord()
{
    AppSettings s;
    s.languages.resize(2);
    s.sourceLanguage = "en";
    s.sourceLanguageAuto = true;
    s.publicAddress = "https://kirche.example/live";
    s.port = 8090;
    s.httpsPort = 8453;
    s.technicianPassword = "pult";
    s.controlToken = "steuern";
    s.adminToken = "verwalten";
    s.readToken = "lesen";
    s.translatorEngine = "apple";
    s.claudeModel = "claude-test";
    s.translationTimeout = 2.5;
    s.offlineFallback = false;
    s.audioInputDeviceUID = "usb-2";
    s.audioInputChannel = 3;
    s.replayFile = "/aufnahmen/predigt.wav";
    s.audioInputKind = "replay";
    s.ndiSourceName = "PULT (NDI)";
    s.propresenterEnabled = true;
    s.propresenterHost = "pp.local";
    s.propresenterPort = 50001;
    s.propresenterSceneAutomation = false;
    s.propresenterPrepareVerses = false;
    s.audioBacklogSkipSeconds = 15;
    s.speed.concise = ConciseLevel::light;
    s.speed.catchUpMaxRate = 1.2;
    s.speed.provisionalText = !s.speed.provisionalText;
    s.lookahead.enabled = !s.lookahead.enabled;
    s.lookahead.minNewWords = s.lookahead.minNewWords + 1;
    s.lookahead.cueDirectorThinker = !s.lookahead.cueDirectorThinker;
    s.idleStreamStopSeconds = 120;
    s.textStopSeconds = 3600;
    s.recordingEnabled = false;
    s.recordingFolder = "/srv/aufnahmen";
    s.retentionDays = 30;
    s.silenceWarningSeconds = 7.5;
    s.inputGainDb = 6;
    s.translateClauses = false;
    s.pronunciations = {{"Gott", "Gott"}, {"Jesu", "Jesus"}};
    s.pronunciationsByLanguage = {{"en", {{"Zion", "Zaion"}}}};
    s.audioTransport = "hls-fast";
    s.elevenLabsVoiceID = "stimme-1";
    s.elevenLabsShownVoices = {"a", "b"};
    s.elevenLabsAppleFallback = true;
    s.elevenLabsVoiceSettings = ElevenVoiceSettings{0.5, std::nullopt, 0.25, true, std::nullopt};
    s.elevenLabsModel = "eleven_turbo_v2_5";
    s.voiceBaseTempo.mac = 1.1;
    s.speakerDetection = false;
    s.cloneVoiceID = "pastor";
    s.contextSentences = 3;
    s.translationTopic = "Advent";
    s.resourceYellowPercent = 60;
    s.resourceRedPercent = 80;
    s.maxClone = 4;
    s.maxCloneYellow = 2;
    s.cloneOrder = {"en", "fr"};
    s.voiceRules = {{"male", {{"en", "eleven"}}}};
    s.macVoiceMale = "M2";
    s.elevenMaleVoiceID = "mann";
    s.voiceCostLimitUSD = 25;
    s.soundGate = false;
    s.soundGateStrictness = 2;
    s.remoteToken = "fern";
    s.onlineAccess = true;
    s.guestNet.mode = "range";
    s.guestNet.ranges = {"10.20.0.0/24"};
    s.testFilesFolder = "/tmp/test";
    s.testVideoFolder = "/tmp/video";
    s.testReturnInputKind = "ndi";
    s.claudeBalanceUSD = 12.5;
    s.claudeBalanceSetAt = 1'700'000'000;
    return s;
}

// The document's bytes, pinned: the admin pages and the diagnostics bundle read them as they are.
TEST(AdminSettingsExport, BytesOfTheDocument)
{
    if (Edition::isKanzelfunkEdition()) GTEST_SKIP() << "the golden documents are those of Kelvane Live";
    unsetenv("KELVANELIVE_CLOUDFLARED");
    test::expectGolden("settings/admin-dokument-standard.json", AdminSettings::data(AppSettings()));
    test::expectGolden("settings/admin-dokument-gefuellt.json", AdminSettings::data(filledRecord()));
}

// Every key's rule, pinned as the change a document makes to the stored record: wrong types
// and unknown keys change nothing, numbers are clamped, empty passwords keep the old one.
TEST(AdminSettingsMerge, RulesOfEveryKey)
{
    const std::vector<std::string> documents{
        R"({})",
        R"({"version": "9", "platformLanguages": ["x"], "unbekannt": 1})",
        R"({"languages": []})",
        R"({"sourceLanguage": "de"})",
        R"({"sourceLanguage": "xx"})",
        R"({"sourceLanguage": 5, "sourceLanguageAuto": "ja"})",
        R"({"sourceLanguageAuto": false})",
        R"({"sourceLanguage": "fr"})",
        R"({"visitorAddress": "https://a.example/x"})",
        R"({"visitorAddress": 7})",
        R"({"port": 8081.0, "httpsPort": 443})",
        R"({"port": 8081.5, "httpsPort": "443"})",
        R"({"port": 65535, "httpsPort": 1})",
        R"({"port": 65536, "httpsPort": 0})",
        R"({"port": -5, "httpsPort": 1e20})",
        R"({"passwords": {"technik": "neu", "admin": ""}})",
        R"({"passwords": {"technik": "", "admin": "neu"}})",
        R"({"passwords": {"technik": true, "admin": 5}})",
        R"({"passwords": "neu"})",
        R"({"tokens": {"control": "c", "admin": "", "read": null}})",
        R"({"tokens": ["c"]})",
        R"({"voices": {"elevenLabsVoiceID": "v", "cloneVoiceID": "", "appleFallback": false, "speakerDetection": true}})",
        R"({"voices": {"elevenLabsVoiceID": 1, "appleFallback": "ja", "speakerDetection": 0}})",
        R"({"voices": {"shown": ["x", "", "12345678901234567890123456789012345678901234567890123456789012345678901234567890", "123456789012345678901234567890123456789012345678901234567890123456789012345678901"]}})",
        R"({"voices": {"shown": ["x", 1]}})",
        R"({"regie": {"rules": {"speaker": {"de": "apple"}, "male": {"123456789": "x", "fr": 5}, "unbekannt": {"de": "x"}, "female": 5}}})",
        R"({"regie": {"rules": "x"}})",
        R"({"regie": {"macMale": "M1", "macFemale": "F1", "elevenMale": "m", "elevenFemale": "f"}})",
        R"({"regie": {"macMale": "X1", "macFemale": 1, "elevenFemale": "123456789012345678901234567890123456789012345678901234567890123456789012345678901"}})",
        R"({"regie": {"costLimit": 2000, "soundGate": true, "soundGateStrictness": 5}})",
        R"({"regie": {"costLimit": -1, "soundGateStrictness": 0.7}})",
        R"({"regie": {"costLimit": "5", "soundGate": 1, "soundGateStrictness": "2"}})",
        R"({"regie": {"remoteToken": "neu", "macLanguages": ["de"], "elevenUnsupported": ["de"]}})",
        R"({"online": {"enabled": false, "address": "x", "available": true}})",
        R"({"online": true})",
        R"({"guestNet": {"ranges": "10.1.0.7/16"}})",
        R"({"guestNet": [1]})",
        R"({"elevenlabs": {"model": "eleven_multilingual_v2", "models": []}})",
        R"({"elevenlabs": {"model": "eleven_v9"}})",
        R"({"elevenlabs": {"stability": 1.5, "similarity": -0.2, "style": 0.3, "speakerBoost": false}})",
        R"({"elevenlabs": {"stability": "x", "speakerBoost": "ja"}})",
        R"({"elevenlabs": {"stability": null, "style": null, "speakerBoost": null}})",
        R"({"elevenlabs": {}})",
        R"({"translator": {"engine": "claude", "model": "claude-neu", "timeoutSeconds": 1e300}})",
        R"({"translator": {"engine": "bogus", "model": "", "timeoutSeconds": 0}})",
        R"({"translator": {"timeoutSeconds": -1, "offlineFallback": true, "contextSentences": -3}})",
        R"({"translator": {"contextSentences": 2.9, "topic": "Ostern", "clauses": true, "fillerFilter": false}})",
        R"({"translator": {"balanceUSD": 200000, "balanceSetAt": 1}})",
        R"({"translator": {"balanceUSD": -4}})",
        R"({"translator": {"balanceUSD": "5", "engine": 1, "topic": null}})",
        R"({"audio": {"kind": "ndi", "deviceUID": "usb-9", "input": "x"}})",
        R"({"audio": {"kind": "mic", "deviceUID": 5, "input": "x"}})",
        R"({"audio": {"input": "x"}})",
        R"({"audio": {"deviceUID": "", "replayFile": ""}})",
        R"({"audio": {"channel": -2, "ndiSource": "N", "replayFile": "b.wav", "silenceWarningSeconds": 0}})",
        R"({"audio": {"channel": 1.9, "silenceWarningSeconds": 3, "transport": "hls-min", "gainDb": -3}})",
        R"({"audio": {"transport": "rtp", "gainDb": 30, "testReturnKind": "device"}})",
        R"({"audio": {"testFolder": "  /tmp/neu  ", "testVideoFolder": ""}})",
        R"({"propresenter": {"enabled": false, "host": " pp2.local ", "port": 1234.7}})",
        R"({"propresenter": {"port": 0, "autoScenes": true, "autoVoices": false, "autoContext": false, "prepareVerses": true}})",
        R"({"propresenter": {"port": 70000, "host": 5}})",
        R"({"resources": {"yellowPercent": 0, "redPercent": 150}})",
        R"({"resources": {"yellowPercent": 95}})",
        R"({"resources": {"redPercent": 50, "maxClone": -1, "maxCloneYellow": 7.9}})",
        R"({"resources": {"cloneOrder": ["de"]}})",
        R"({"resources": {"cloneOrder": [1], "maxClone": "3"}})",
        R"({"runtime": {"textStopSeconds": 100000, "voiceStopSeconds": 5}})",
        R"({"runtime": {"textStopSeconds": 90.6, "voiceStopSeconds": 4000}})",
        R"({"runtime": {"textStopRange": [1, 2], "voiceStopRange": [1, 2]}})",
        R"({"runtime": {"voiceTempo": {"mac": 0.1, "apple": 3, "eleven": 1.234}}})",
        R"({"runtime": {"voiceTempo": {"mac": "1", "range": [0, 9], "standard": {}}}})",
        R"({"runtime": {"voiceTempo": 1}})",
        R"({"speed": {"concise": "off", "catchUpMaxRate": 99, "catchUpStartBacklog": 0}})",
        R"({"speed": {"concise": "viel", "maxSpeechSeconds": 100, "provisionalText": 1}})",
        R"({"speed": {"skipBacklog": 1}})",
        R"({"speed": {"skipBacklog": 1000, "catchUpSpan": 1, "ranges": {}, "standard": {}}})",
        R"({"speed": {}})",
        R"({"lookahead": {"enabled": true, "model": "gibt-es-nicht", "minNewWords": 3.6, "minInterval": 0}})",
        R"({"lookahead": {"minNewWords": 1000, "minInterval": 1000, "expirySeconds": 0, "teilwechselAb": 1000}})",
        R"({"lookahead": {"expirySeconds": 1e9, "teilwechselAb": -1, "regieTakt": 0, "regieDenktext": false}})",
        R"({"lookahead": {"regieDenker": false, "regieModel": "x", "regieEffort": "x", "regieTakt": 1e9}})",
        R"({"lookahead": {"models": [], "regieEfforts": [], "ranges": {}, "standard": {}}})",
        R"({"recording": {"enabled": true, "folder": "", "keepDays": -1}})",
        R"({"recording": {"folder": "/neu", "keepDays": 10.5}})",
        R"({"recording": {"enabled": "ja", "folder": 1, "keepDays": "3"}})",
        R"({"pronunciations": {"  Herr ": " Härr ", "": "x", "a": 5, "b": "  "}})",
        R"({"pronunciations": ["x"]})",
        R"({"pronunciationsByLanguage": {"en": {"x": "y"}, "123456789": {"a": "b"}, "fr": {}, "es": 5}})",
        R"({"pronunciationsByLanguage": 3})",
        R"({"languages": "de", "port": 9000})",
        R"({"port": 9000, "guestNet": {"mode": "alles"}, "recording": {"keepDays": 1}})",
    };
    const AppSettings base = filledRecord();
    const JSON before = json::encode(base);
    std::string report;
    for (const auto& document : documents) {
        AppSettings s = base;
        std::string outcome;
        try {
            AdminSettings::mergeJSON(document, s, now);
        } catch (const AdminSettings::MergeError& e) {
            constexpr std::array<const char*, 3> kinds{"notAnObject", "badLanguages", "badGuestNet"};
            outcome = std::string("refused ") + kinds.at(static_cast<std::size_t>(e.kind())) + ", applied ";
        }
        report += document + "\n=> " + outcome + json::dump(JSON::diff(before, json::encode(s))) + "\n\n";
    }
    test::expectGolden("settings/admin-merge.txt", report);
}

// The pages lock these fields; each is a member of the document that no sent value changes.
TEST(AdminSettingsExport, ReadOnlyKeysAreTheMembersMergeNeverChanges)
{
    const std::vector<std::string> expected{
        "audio.testReturnKind",
        "elevenlabs.models",
        "lookahead.models",
        "lookahead.ranges",
        "lookahead.regieEfforts",
        "lookahead.standard",
        "online.address",
        "online.available",
        "platformLanguages",
        "regie.elevenUnsupported",
        "regie.macLanguages",
        "regie.remoteToken",
        "runtime.textStopRange",
        "runtime.voiceStopRange",
        "runtime.voiceTempo.range",
        "runtime.voiceTempo.standard",
        "speed.catchUpSpan",
        "speed.ranges",
        "speed.standard",
        "translator.balanceSetAt",
        "version",
    };
    EXPECT_EQ(AdminSettings::readOnlyKeys(), expected);

    const AppSettings base = filledRecord();
    const JSON document = AdminSettings::object(base);
    for (const auto& key : AdminSettings::readOnlyKeys()) {
        std::string path = "/" + key;
        std::replace(path.begin(), path.end(), '.', '/');
        const JSON::json_pointer pointer(path);
        ASSERT_TRUE(document.contains(pointer)) << key;
        JSON sent = JSON::object();
        sent[pointer] = JSON::array({"neu"});
        AppSettings s = base;
        AdminSettings::merge(sent, s, now);
        EXPECT_EQ(s, base) << key;
    }
}

TEST(AdminSettingsExport, ShowsPasswordsOnlyAsSetAndKeepsTheLayout)
{
    AppSettings s;
    s.technicianPassword = "";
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
    s.technicianPassword = "pult";
    s.readToken = "lesen";
    s.remoteToken = "fern";
    const AppSettings after = merged(s, AdminSettings::data(s));
    EXPECT_EQ(after.adminPassword, "geheim");
    EXPECT_EQ(after.technicianPassword, "pult");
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

std::string multiplied(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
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
        {R"({"translator": {"topic": ")" + multiplied("ö", 501) + R"("}})",
         AdminSettings::MergeError::Kind::topicTooLong},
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

    // The limit counts characters, not bytes, and a refused topic says why in its own words.
    AdminSettings::mergeJSON(R"({"translator": {"topic": ")" + multiplied("ö", 500) + R"("}})", s, now);
    EXPECT_EQ(s.translationTopic, multiplied("ö", 500));
    try {
        AdminSettings::checkTopic(multiplied("t", 501));
        ADD_FAILURE() << "a topic of 501 characters was accepted";
    } catch (const AdminSettings::MergeError& e) {
        EXPECT_STREQ(e.what(), "Thema zu lang (max. 500 Zeichen)");
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
