#include <gtest/gtest.h>

#include "core/pipeline/ScriptedRecognizer.hpp"
#include "core/translation/FakeTranslator.hpp"
#include "engine/LiveSession.hpp"
#include "engine/SessionRig.hpp"
#include "fakes/FakeElevenLabsServer.hpp"
#include "fakes/WAVFile.hpp"
#include "platform/media/ReplayInput.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::SessionRig;

TEST(LiveSessionDirector, TheCloudVoiceAndASystemVoiceSpeakTheirLanguagesThroughTheDirector)
{
    const std::vector<std::string> utterances{"Liebe Gemeinde, guten Morgen.", "Wir lesen aus dem Evangelium.",
                                              "Jesus erzählt ein Gleichnis."};
    test::FakeElevenLabsServer eleven;
    SessionRig rig;
    const auto wav = (rig.dir / "predigt.wav").string();
    const ScriptedTranscript transcript = test::writeSermon(wav, utterances, 1.0, 0);
    rig.build(
        R"({"translationTimeout": 2, "voiceRules": {"male": {"fr": "eleven:anna1", "uk": "apple"}}})",
        [&](LiveSessionConfig& c) {
            c.audioSource = std::make_shared<ReplayInput>(wav, 2.0);
            c.recognizer = std::make_shared<ScriptedRecognizer>(rig.io.get_executor(), transcript, 0.0, true);
            c.translators = {{std::make_shared<FakeTranslator>(rig.io.get_executor(), "Test", 0.05)}};
            c.monitorResources = false;
            c.elevenLabsBaseURL = eleven.baseURL();
            c.voiceDirector.emplace();
            c.voiceDirector->elevenKey = [] { return std::optional<std::string>(test::FakeElevenLabsServer::key); };
        },
        false);
    rig.await([&] { return rig.session->start(); });
    ASSERT_TRUE(rig.probe().voices().director);
    EXPECT_EQ(rig.probe().voices().voiceDescriptions.at("fr"), "ElevenLabs");
    EXPECT_EQ(rig.probe().voices().voiceDescriptions.at("uk"), "Systemstimme");
    rig.await([&] { return rig.session->audioHeartbeat("fr", "besucher"); });
    rig.await([&] { return rig.session->audioHeartbeat("uk", "besucher"); });
    ASSERT_TRUE(rig.probe().languages().lanes.contains("fr"));
    ASSERT_TRUE(rig.probe().languages().lanes.contains("uk"));

    auto spoken = [&](const std::string& code) {
        std::size_t n = 0;
        for (const auto& e : rig.all<PipelineEvent::Spoken>())
            if (e.language == code) ++n;
        return n;
    };
    ASSERT_TRUE(
        rig.runUntil([&] { return spoken("fr") >= utterances.size() && spoken("uk") >= utterances.size(); }, 30s));
    EXPECT_GE(eleven.speechRequests().size(), utterances.size()) << "French went to the cloud";
    for (const auto& r : eleven.speechRequests())
        EXPECT_EQ(JSON::parse(r.body).value("language_code", ""), "fr") << "Ukrainian never reached the cloud";

    for (const auto& sentence : rig.probe().commits().sentences)
        for (const char* code : {"fr", "uk"}) {
            EXPECT_TRUE(sentence.timestamps.synthesized.contains(code)) << sentence.seq << code;
            EXPECT_TRUE(sentence.timestamps.firstAudio.contains(code)) << sentence.seq << code;
        }
    SessionInfo info;
    rig.await([&]() -> asio::awaitable<void> { info = co_await rig.session->status(); });
    for (const auto& row : info.languages)
        if (row.code == "fr" || row.code == "uk") {
            EXPECT_TRUE(row.textLatency) << row.code;
            EXPECT_TRUE(row.audioLatency) << row.code;
            EXPECT_EQ(row.voicePaid, row.code == "fr") << row.code;
        }
    for (const char* code : {"fr", "uk"}) {
        const fs::path folder = rig.dir / "hls" / code;
        EXPECT_TRUE(fs::exists(folder / "stream.m3u8")) << code;
    }
    rig.await([&] { return rig.session->stop(); });
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
