/*
 * Runs a whole live session on a replayed recording and checks which voice speaks each language
 * when a voice director is configured. A helper writes the recording, points the cloud voices at a
 * fake server and builds the session. Each test then starts it, registers listeners by heartbeat
 * and runs the loop until enough Spoken events have come in. After that the session's probe, its
 * status, the server's request log and files on disk must tell the same story. The heartbeats come
 * before the wait, because the tests wait for speech in exactly the languages that were asked for.
 */
#include <algorithm>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "core/control/AudienceController.hpp"
#include "core/pipeline/ScriptedRecognizer.hpp"
#include "core/text/Text.hpp"
#include "core/translation/FakeTranslator.hpp"
#include "core/translation/TokenUsageStore.hpp"
#include "core/util/JSON.hpp"
#include "engine/SessionRig.hpp"
#include "engine/session/LiveSession.hpp"
#include "fakes/FakeElevenLabsServer.hpp"
#include "fakes/ToneVoiceEngine.hpp"
#include "fakes/WAVFile.hpp"
#include "platform/media/ReplayInput.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::SessionRig;

// A session that replays `utterances` through the voice director, with the cloud voices on
// `eleven`; `more` adds to the configuration. The sermon is a tone, which the sound gate hears
// as music: the settings switch the gate off.
void buildDirectorSession(SessionRig& rig, const test::FakeElevenLabsServer& eleven,
                          const std::vector<std::string>& utterances, const std::string& settings,
                          const std::function<void(LiveSessionConfig&)>& more = {})
{
    // One call writes the sound and returns the matching script, so the scripted recognizer
    // reports the utterances that belong to the recording being replayed.
    const auto wav = (rig.dir / "predigt.wav").string();
    const ScriptedTranscript transcript = test::writeSermon(wav, utterances, 1.0, 0);
    rig.build(
        settings,
        [&](LiveSessionConfig& c) {
            c.audioSource = std::make_shared<ReplayInput>(wav, 2.0);
            c.recognizer = std::make_shared<ScriptedRecognizer>(rig.io.get_executor(), transcript, 0.0, true);
            c.translators = {{std::make_shared<FakeTranslator>(rig.io.get_executor(), "Test", 0.05)}};
            c.monitorResources = false;
            c.elevenLabsBaseURL = eleven.baseURL();
            // The director's configuration has to exist before the key can be set through it on
            // the next line.
            c.voiceDirector.emplace();
            c.voiceDirector->elevenKey = [] { return std::optional<std::string>(test::FakeElevenLabsServer::key); };
            // Runs last, so a test can replace anything set above and can rely on voiceDirector
            // being filled. An empty function is skipped, since calling it would throw.
            if (more) more(c);
        },
        false);
}

TEST(LiveSessionDirector, TheCloudVoiceAndASystemVoiceSpeakTheirLanguagesThroughTheDirector)
{
    const std::vector<std::string> utterances{"Liebe Gemeinde, guten Morgen.", "Wir lesen aus dem Evangelium.",
                                              "Jesus erzählt ein Gleichnis."};
    test::FakeElevenLabsServer eleven;
    SessionRig rig;
    // The rules give the two languages different engines in one session: French a cloud voice,
    // Ukrainian a system voice.
    buildDirectorSession(
        rig, eleven, utterances,
        R"({"translationTimeout": 2, "soundGate": false, "voiceRules": {"male": {"fr": "eleven:anna1", "uk": "apple"}}})");
    rig.await([&] { return rig.session->start(); });
    ASSERT_TRUE(rig.probe().voices().director);
    EXPECT_EQ(rig.probe().voices().voiceDescriptions.at("fr"), "ElevenLabs");
    EXPECT_EQ(rig.probe().voices().voiceDescriptions.at("uk"), "Systemstimme");
    // One heartbeat per language stands for a listening visitor. Both lanes must exist once these
    // calls have returned.
    rig.await([&] { return rig.session->roles().get<AudienceController>()->audioHeartbeat("fr", "besucher"); });
    rig.await([&] { return rig.session->roles().get<AudienceController>()->audioHeartbeat("uk", "besucher"); });
    ASSERT_TRUE(rig.probe().languages().lanes.contains("fr"));
    ASSERT_TRUE(rig.probe().languages().lanes.contains("uk"));

    // Counts afresh on every call, so the wait below can use it as its progress condition.
    auto spoken = [&](const std::string& code) {
        std::size_t n = 0;
        for (const auto& e : rig.all<PipelineEvent::Spoken>())
            if (e.language == code) ++n;
        return n;
    };
    // The wait ends when both languages have three Spoken events, one per utterance. It is an
    // ASSERT because the checks below need finished sentences.
    ASSERT_TRUE(
        rig.runUntil([&] { return spoken("fr") >= utterances.size() && spoken("uk") >= utterances.size(); }, 30s));
    EXPECT_GE(eleven.speechRequests().size(), utterances.size()) << "French went to the cloud";
    // The empty default turns a missing language_code into a failed comparison instead of an
    // exception.
    for (const auto& r : eleven.speechRequests())
        EXPECT_EQ(JSON::parse(r.body).value("language_code", ""), "fr") << "Ukrainian never reached the cloud";

    // Speech that was heard is not enough: each committed sentence must also carry both time marks
    // for both languages.
    for (const auto& sentence : rig.probe().commits().sentences)
        for (const char* code : {"fr", "uk"}) {
            EXPECT_TRUE(sentence.timestamps.synthesized.contains(code)) << sentence.seq << code;
            EXPECT_TRUE(sentence.timestamps.firstAudio.contains(code)) << sentence.seq << code;
        }
    SessionInfo info;
    // status() is a coroutine, so its result leaves through the captured `info`, which outlives
    // the awaited call.
    rig.await([&]() -> asio::awaitable<void> { info = co_await rig.session->status(); });
    for (const auto& row : info.languages)
        if (row.code == "fr" || row.code == "uk") {
            EXPECT_TRUE(row.textLatency) << row.code;
            EXPECT_TRUE(row.audioLatency) << row.code;
            // One comparison covers both rows: true is expected for French, false for Ukrainian.
            EXPECT_EQ(row.voicePaid, row.code == "fr") << row.code;
        }
    for (const char* code : {"fr", "uk"}) {
        const fs::path folder = rig.dir / "hls" / code;
        EXPECT_TRUE(fs::exists(folder / "stream.m3u8")) << code;
    }
    rig.await([&] { return rig.session->stop(); });
}

// The limit of 0.0001 USD lies below the price of a single sentence: at 0.00008 USD a character,
// two characters already cost 0.00016. So the switch to a free voice must come right after the
// first one.
TEST(LiveSessionDirector, TheCostLimitHandsTheRestOfTheServiceToFreeVoices)
{
    const std::vector<std::string> utterances{"Liebe Gemeinde, guten Morgen.", "Wir lesen aus dem Evangelium.",
                                              "Jesus erzählt ein Gleichnis."};
    test::FakeElevenLabsServer eleven;
    // Shared between the test and the engines built by the factory, so the count stays readable
    // here whoever owns the engine.
    auto onDevice = std::make_shared<int>(0);
    SessionRig rig;
    // One cloud sentence costs more than a hundredth of a cent.
    buildDirectorSession(
        rig, eleven, utterances,
        R"({"translationTimeout": 2, "soundGate": false, "voiceCostLimitUSD": 0.0001, "voiceRules": {"male": {"fr": "eleven:anna1"}}})",
        [onDevice](LiveSessionConfig& c) {
            c.voiceDirector->neuralEngine = [onDevice] { return std::make_unique<test::ToneVoiceEngine>(onDevice); };
        });
    rig.await([&] { return rig.session->start(); });
    EXPECT_EQ(rig.probe().voices().voiceDescriptions.at("fr"), "ElevenLabs");
    rig.await([&] { return rig.session->roles().get<AudienceController>()->audioHeartbeat("fr", "besucher"); });
    auto spoken = [&] {
        std::size_t n = 0;
        for (const auto& e : rig.all<PipelineEvent::Spoken>())
            if (e.language == "fr") ++n;
        return n;
    };
    ASSERT_TRUE(rig.runUntil([&] { return spoken() >= utterances.size(); }, 30s));

    // The first sentence went to the cloud and crossed the limit; the others spoke for free.
    ASSERT_EQ(eleven.speechRequests().size(), 1u);
    // Three utterances less the one sent to the cloud leave two for the engine on the device.
    EXPECT_EQ(*onDevice, static_cast<int>(utterances.size()) - 1);
    // The text shows the limit of 0.0001 as 0. It must appear exactly once, although two more
    // sentences follow after the limit.
    const std::string warning = "Kostengrenze 0 $ erreicht: ab jetzt nur kostenlose Stimmen";
    const auto lines = rig.logMessages();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), warning), 1);
    EXPECT_NE(rig.probe().voices().voiceDescriptions.at("fr"), "ElevenLabs");

    // The expected cost comes from the text that was really sent, counted in graphemes, so an
    // umlaut is one character whatever its length in bytes.
    const std::size_t characters = text::graphemeCount(JSON::parse(eleven.speechRequests()[0].body).value("text", ""));
    ASSERT_GT(characters, 0u);
    const double usd = static_cast<double>(characters) * 0.00008;
    SessionInfo info;
    rig.await([&]() -> asio::awaitable<void> { info = co_await rig.session->status(); });
    ASSERT_TRUE(info.voice);
    EXPECT_TRUE(info.voice->costBlocked);
    EXPECT_DOUBLE_EQ(info.voice->costLimitUSD, 0.0001);
    // The session's sum is rounded to whole cents: 30 characters would cost 0.0024 USD and show as
    // 0. The usage total further down keeps the exact amount.
    EXPECT_DOUBLE_EQ(info.voice->sessionUSD, std::round(usd * 100) / 100);
    const auto fr = std::find_if(info.voice->languages.begin(), info.voice->languages.end(),
                                 [](const VoiceLangStatus& row) { return row.code == "fr"; });
    // Has to be an ASSERT, as the iterator is dereferenced next.
    ASSERT_NE(fr, info.voice->languages.end());
    EXPECT_FALSE(fr->paid);
    EXPECT_NE(fr->voice, "ElevenLabs");
    for (const auto& row : info.languages) {
        if (row.code == "fr") {
            EXPECT_EQ(row.voicePaid, std::optional<bool>(false));
        }
    }
    ASSERT_TRUE(info.voiceUsage);
    // Only the cloud sentence counts as a request; the two spoken for free leave no trace in the
    // usage.
    EXPECT_EQ(info.voiceUsage->requests, 1);
    EXPECT_EQ(info.voiceUsage->totalTokens, static_cast<std::int64_t>(characters));
    EXPECT_NEAR(info.voiceUsage->totalUSD, usd, 1e-9);

    // The usage file holds the live sentence, as a later session reads it.
    const fs::path usageFile = rig.dir / "elevenlabs-usage.json";
    // The file may be written after the last Spoken event, hence the polling. Every pass opens a
    // new store, so the count comes from the disk and not from the session's memory.
    ASSERT_TRUE(rig.runUntil([&] { return TokenUsageStore(usageFile).summary(0).requests == 1; }, 5s));
    EXPECT_EQ(TokenUsageStore(usageFile).summary(0).totalTokens, static_cast<std::int64_t>(characters));
    rig.await([&] { return rig.session->stop(); });
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
