#include <gtest/gtest.h>

#include "core/control/AudienceController.hpp"
#include "core/text/Text.hpp"
#include "core/util/JSON.hpp"
#include "engine/FakeRecorder.hpp"
#include "engine/SessionRig.hpp"
#include "engine/session/LiveSession.hpp"
#include "fakes/WhisperModelWriter.hpp"
#include "platform/speech/OnDeviceRecognizer.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::IdleService;

const char* threeLanguages = R"({"languages": [
    {"code": "de", "nativeName": "Deutsch", "englishName": "German", "rtl": false, "offered": true},
    {"code": "en", "nativeName": "English", "englishName": "English", "rtl": false, "offered": true},
    {"code": "ar", "nativeName": "العربية", "englishName": "Arabic", "rtl": true, "offered": true},
    {"code": "fr", "nativeName": "Français", "englishName": "French", "rtl": false, "offered": false}],
    "languageDefaultsVersion": 1, "soundGate": false, "hintsForToday": "Taufe von Lena",
    "audioTransport": "hls-fast"})";

SessionInfo statusOf(IdleService& s)
{
    SessionInfo info;
    s.onSession([&] { info = s.probe().statusSnapshot(); });
    return info;
}

TEST(LiveSessionStatus, BeforeTheFirstService)
{
    IdleService s;
    s.setUp(threeLanguages);
    const SessionInfo info = statusOf(s);
    EXPECT_FALSE(info.live);
    EXPECT_FALSE(info.paused);
    EXPECT_EQ(info.scene, Scene::pause);
    EXPECT_FALSE(info.uptime);
    EXPECT_EQ(info.title, "");
    EXPECT_FALSE(info.lastSentence);
    EXPECT_FALSE(info.recording);
    ASSERT_EQ(info.languages.size(), 3u);
    EXPECT_FALSE(info.languages[1].active);
}

// The whole snapshot of a running service, key by key.
TEST(LiveSessionStatus, SnapshotOfARunningService)
{
    IdleService s;
    auto recorder = std::make_shared<test::FakeRecorder>();
    s.start(threeLanguages, 0, [&](LiveSessionConfig& c) {
        c.recordingOverride = true;
        c.audioEnabled = false;
        c.readSystem = [] {
            SystemStats::Reading r;
            r.processMB = 120;
            r.freeMB = 8000;
            r.totalMB = 16000;
            return r;
        };
    });
    s.onSession([&] {
        s.probe().extensions().makeRecorder = [recorder](const std::filesystem::path&, double) { return recorder; };
    });
    s.await([&] { return s.session->setRecording(true); });
    s.await([&] { return s.session->roles().get<AudienceController>()->clientConnected("ar", false); });
    s.commitText("Der Herr sei mit euch.", 1, 2);
    // The test translator answers from the pool; on a loaded machine it can take longer than any
    // fixed wait, and a translation that lands after the clock's jump would count it as its delay.
    ASSERT_TRUE(s.runUntil([&] {
        const SessionInfo now = statusOf(s);
        return now.languages.size() == 3 && now.languages[1].textLatency && now.languages[2].textLatency;
    }));
    s.clock->advance(75);

    SessionInfo info = statusOf(s);
    const double start = *s.session->service().sessionStart;
    EXPECT_EQ(info.title, "Gottesdienst " + text::formatGermanDate(start, "EEEE, d. MMMM yyyy, HH:mm"));
    info.title = "<Titel>";
    // The look-ahead is off by default; whether a Claude key is at hand depends on the machine.
    ASSERT_TRUE(info.lookahead);
    EXPECT_FALSE(info.lookahead->enabled);
    EXPECT_FALSE(info.lookahead->active);
    EXPECT_EQ(info.lookahead->model, "claude-haiku-5-5");
    EXPECT_EQ(info.lookahead->estimateCalls, 2070);
    EXPECT_GT(info.lookahead->promptTokens, 0);
    info.lookahead.reset();
    const JSON expected = JSON::parse(R"json({
        "live": true, "paused": false, "scene": "predigt", "source": "de",
        "languages": [
            {"code": "de", "name": "Deutsch", "rtl": false, "audio": false, "active": false, "readers": 0,
             "listeners": 0, "voice": "nur Text", "always": false, "voiceRunning": false},
            {"code": "en", "name": "English", "rtl": false, "audio": false, "active": true, "readers": 0,
             "listeners": 0, "voice": "nur Text", "always": true, "voiceRunning": false, "textLatency": 0.0,
             "translated": true, "translator": "Test", "onDevice": "downloadable"},
            {"code": "ar", "name": "العربية", "rtl": true, "audio": false, "active": true, "readers": 1,
             "listeners": 0, "voice": "nur Text", "always": false, "voiceRunning": false, "textLatency": 0.0,
             "translated": true, "translator": "Test", "onDevice": "unsupported"}],
        "listeners": 0, "uptime": 75.0, "title": "<Titel>", "translator": "Test", "resourceLevel": "green",
        "inputLevel": 0.0, "lastSentence": "Der Herr sei mit euch.", "recording": true,
        "hints": "Taufe von Lena", "audioInputName": "Testquelle", "audioInputKind": "device",
        "sceneSource": "manual", "sourceAuto": false, "audioTransport": "hls-fast",
        "cpu": 0.0, "memoryMB": 120.0, "freeMemoryMB": 8000.0, "lanes": [],
        "recognizer": {"name": "Testerkennung"}, "systemHints": [],
        "onDeviceTranslation": {"name": "Apple (offline)", "chosen": "google/flan-t5-base", "installed": [],
                                "download": {"name": "", "fraction": 0.0, "running": false, "installed": false}},
        "listen": {"feedbackRisk": false, "on": false, "output": "", "source": "input", "volume": 0.5},
        "guestNet": {"enabled": false, "mode": "interface", "active": false, "interface": "", "address": "",
                     "url": "", "networks": [], "note": "", "defaultRouteWarning": false,
                     "phonesGuest": 0, "phonesLocal": 0, "phonesOnline": 0},
        "voiceUsage": {"totalTokens": 0, "totalUSD": 0.0, "dayTokens": 0, "dayUSD": 0.0, "requests": 0}})json");
    EXPECT_EQ(json::encode(info), expected) << json::encode(info).dump(2);
}

TEST(LiveSessionStatus, RecordingAndTheReportedSceneFollowTheSessionScene)
{
    IdleService s;
    auto recorder = std::make_shared<test::FakeRecorder>();
    s.start(R"({"soundGate": true})", 0, [&](LiveSessionConfig& c) { c.recordingOverride = true; });
    s.onSession([&] {
        s.probe().extensions().makeRecorder = [recorder](const std::filesystem::path&, double) { return recorder; };
    });
    s.await([&] { return s.session->setRecording(true); });
    s.await([&] { return s.probe().applyScene(Scene::intercessions, "Test"); });
    SessionInfo info = statusOf(s);
    EXPECT_FALSE(info.recording);
    // With the sound gate on too, the status reports the operator's scene; the visitors see it
    // as well until the gate hears singing.
    EXPECT_EQ(info.scene, Scene::intercessions);
    EXPECT_EQ(info.visitorScene, std::nullopt);
    s.await([&] { return s.probe().applyScene(Scene::song, "Test"); });
    EXPECT_TRUE(statusOf(s).recording);
    s.await([&] { return s.session->stop(); });
    info = statusOf(s);
    EXPECT_EQ(info.scene, Scene::pause);
    EXPECT_FALSE(info.recording);
    EXPECT_TRUE(recorder->finished);
}

TEST(LiveSessionStatus, AVoiceWarningShowsForAMinute)
{
    IdleService s;
    s.start("");
    s.onSession([&] { s.probe().noteVoiceFallback("Stimme fehlt"); });
    s.clock->advance(59);
    EXPECT_TRUE(statusOf(s).voiceWarning);
    s.clock->advance(2);
    EXPECT_FALSE(statusOf(s).voiceWarning);
}

// A replay file that cannot be read gives the service no sound: that is no healthy "Live", and
// the technician learns it on the status, not from an info line among the others.
TEST(LiveSessionStatus, AnInputThatCannotBeReadIsAWarningAndAStatusHint)
{
    IdleService s;
    test::writeText(s.dir / "kaputt.m4a", "keine Audiodatei");
    s.start(R"({"audioInputKind": "replay", "replayFile": ")" + (s.dir / "kaputt.m4a").string() + R"("})", 0,
            [](LiveSessionConfig& c) { c.audioSource = nullptr; });
    // The replay reads its file on a thread of its own.
    for (int i = 0; i < 400 && statusOf(s).systemHints.empty(); ++i) s.runFor(std::chrono::milliseconds(5));
    const auto hints = statusOf(s).systemHints;
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0], "Kein Ton vom Eingang: Replay-Fehler: Datei nicht lesbar: kaputt.m4a");
    bool warned = false;
    for (const auto& line : s.session->service().log)
        warned = warned || (line.level == LogLevel::warning && line.message == hints[0]);
    EXPECT_TRUE(warned);
}

TEST(LiveSessionStatus, TheSourceRowHasNoVoice)
{
    IdleService s;
    s.start("");
    const SessionInfo info = statusOf(s);
    auto de = std::find_if(info.languages.begin(), info.languages.end(),
                           [](const LanguageStatus& l) { return l.code == "de"; });
    ASSERT_NE(de, info.languages.end());
    EXPECT_FALSE(de->audio);
    EXPECT_FALSE(de->voicePaid);
    EXPECT_EQ(de->voice, "nur Text");
}

struct RecognizerCase {
    const char* name;
    const char* source;
    // Gives the recognizer of the service; none: the pushed one.
    std::function<SpeechRecognizerPtr(const std::filesystem::path& models)> recognizer;
    // "%m" stands for the models folder.
    RecognizerStatus expected;
    std::string pipelineLine;
};

// The on-device recognizer over `models` alone; Whisper decodes nothing here.
SpeechRecognizerPtr onDevice(const std::filesystem::path& models)
{
    return std::make_shared<OnDeviceRecognizer>(
        true, OnDeviceRecognizer::Log{}, std::make_shared<SpeechModels>(std::vector{models}),
        OnDeviceRecognizer::DecoderFactory{}, ClockPtr{}, std::make_shared<WhisperModels>(models),
        [](const WhisperModelFile&) -> WhisperEnginePtr { throw std::runtime_error("kein Dekodieren im Test"); });
}

const std::filesystem::path debianSphinxModels = "/usr/share/pocketsphinx/model";

// PocketSphinx's models from Debian, no Whisper model.
SpeechRecognizerPtr onDeviceSphinx(const std::filesystem::path& models)
{
    return std::make_shared<OnDeviceRecognizer>(
        true, OnDeviceRecognizer::Log{}, std::make_shared<SpeechModels>(std::vector{debianSphinxModels}),
        OnDeviceRecognizer::DecoderFactory{}, ClockPtr{}, std::make_shared<WhisperModels>(models));
}

std::string withModels(std::string text, const std::filesystem::path& models)
{
    if (auto at = text.find("%m"); at != std::string::npos) text.replace(at, 2, models.string());
    return text;
}

class LiveSessionRecognizer : public ::testing::TestWithParam<RecognizerCase> {};

// The status carries what recognises the sermon, or why nothing does; the log names what runs
// on this system, never the recognizer's identifier.
TEST_P(LiveSessionRecognizer, StatusAndLogNameWhatRecognises)
{
    const auto& c = GetParam();
    if (std::string(c.name) == "PocketSphinx" && !std::filesystem::exists(debianSphinxModels / "en-us"))
        GTEST_SKIP() << "PocketSphinx's en-us model is not installed";
    IdleService s;
    const auto models = s.dir / "models";
    std::filesystem::create_directories(models);
    if (std::string(c.name) == "WhisperModel") test::writeWhisperModel(models, test::WhisperModelShape::tiny());
    s.setUp(std::string(R"({"sourceLanguage": ")") + c.source + R"(", "sourceDefaultsVersion": 1})", 0,
            [&](LiveSessionConfig& config) {
                if (c.recognizer) config.recognizer = c.recognizer(models);
            });
    EXPECT_FALSE(statusOf(s).recognizer) << "nothing is known before the first service";
    s.goLive();
    // The standard glossary's terms follow as " (N Kontextbegriffe)".
    const auto line = withModels(c.pipelineLine, models);
    const auto pipelineLogged = [&] {
        for (const auto& message : s.logMessages())
            if (message == line || message.starts_with(line + " (")) return true;
        return false;
    };
    ASSERT_TRUE(s.runUntil(pipelineLogged, std::chrono::seconds(20))) << line;
    RecognizerStatus expected = c.expected;
    if (expected.problem) expected.problem = withModels(*expected.problem, models);
    EXPECT_EQ(statusOf(s).recognizer, expected);
    if (expected.problem) {
        EXPECT_TRUE(s.logged("Erkennung nicht vorbereitet: " + *expected.problem));
    }
    for (const auto& message : s.logMessages()) {
        EXPECT_EQ(message.find("Apple Speech"), std::string::npos) << message;
    }

    s.await([&] { return s.session->stop(); });
    EXPECT_EQ(statusOf(s).recognizer, expected) << "the next start meets the same models";
}

INSTANTIATE_TEST_SUITE_P(
    Table, LiveSessionRecognizer,
    ::testing::Values(
        RecognizerCase{"NoModelForGerman",
                       "de",
                       &onDevice,
                       {"", "Sprachmodell für de fehlt: ggml-base-q8_0.bin in %m ablegen"},
                       "Pipeline: Testquelle → keine Spracherkennung"},
        RecognizerCase{
            "WhisperModel", "de", &onDevice, {"Whisper tiny", std::nullopt}, "Pipeline: Testquelle → Whisper tiny"},
        RecognizerCase{"PocketSphinx",
                       "en",
                       &onDeviceSphinx,
                       {"PocketSphinx", std::nullopt},
                       "Pipeline: Testquelle → PocketSphinx"},
        RecognizerCase{
            "AnotherRecognizer", "de", {}, {"Testerkennung", std::nullopt}, "Pipeline: Testquelle → Testerkennung"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
