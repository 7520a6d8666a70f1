// Speaker recognition by picture in the session: settings and their log lines, the status,
// and the picture loop end to end with drawn pictures of two people at the lectern, the fake
// picture judge and the voice director: arming, votes, the hand-over, the voice context
// "Bild" and the sentences re-stamped.

#include <fstream>

#include <gtest/gtest.h>

#include "core/control/ControllerError.hpp"
#include "core/control/SpeakerController.hpp"
#include "core/control/VideoSpeakerController.hpp"
#include "core/speakers/ClaudeVideoSpeaker.hpp"
#include "core/speakers/FakeVideoSpeaker.hpp"
#include "core/util/JSON.hpp"
#include "engine/SessionRig.hpp"
#include "engine/speaker_recognition/SessionSpeakerRecognition.hpp"
#include "engine/speaker_recognition/SpeakerRuntime.hpp"
#include "engine/video_speaker/SessionVideoSpeaker.hpp"
#include "engine/voice/VoiceDirector.hpp"
#include "fakes/FakeMessagesServer.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::IdleService;

// What the drawn pictures show, so the fake judge can answer from the picture it is given.
struct Stage {
    std::shared_ptr<const VideoFrame> jonas =
        std::make_shared<const VideoFrame>(*VideoTestPattern::closeUp(640, 360, VideoTestPattern::jonas()));
    std::shared_ptr<const VideoFrame> anna =
        std::make_shared<const VideoFrame>(*VideoTestPattern::closeUp(640, 360, VideoTestPattern::anna()));
    std::shared_ptr<const VideoFrame> showing = jonas;
    double wallOffset = 0;
    // The session's own loop ticks every 50 ms of real time, which on a loaded machine can fall
    // between two steps of a test and send a picture of its own; a test that counts pictures
    // closes the stage, so that pictures are seen only in the ticks it makes.
    bool onlyInTestTicks = false;
    bool testTick = false;
};

constexpr const char* messagesKey = "sk-ant-test-bild";

struct VideoService : IdleService {
    std::shared_ptr<Stage> stage = std::make_shared<Stage>();
    // Whom the judge says it sees: "m" (the preacher) or "w" (the guest), per call.
    std::shared_ptr<std::vector<std::string>> answers = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<FakeVideoSpeaker> judge;

    // With a messages service: the session's own judge asks it instead of the fake.
    std::optional<std::string> messagesURL;

    void begin(const std::string& video = R"({"enabled":true,"ndiSource":"CAM","takt":0.5})", bool withDirector = true)
    {
        auto answers_ = answers;
        judge = std::make_shared<FakeVideoSpeaker>(
            0.0, [answers_](int, const VideoFrameRequest& r) -> std::optional<VideoVerdict> {
                const std::string who = answers_->empty() ? "m" : answers_->front();
                if (!answers_->empty()) answers_->erase(answers_->begin());
                if (who == "-") return std::nullopt;
                // Relative to the reference: same gender as the current speaker is "gleich".
                std::string person = r.current ? "neu" : "unklar";
                return VideoVerdict("nah", true, person, who, 0.9);
            });
        auto stage_ = stage;
        auto clock_ = clock;
        start(R"({"soundGate": false, "videoSprecher": )" + video + "}", 0, [&](LiveSessionConfig& c) {
            if (withDirector) {
                c.voiceDirector.emplace();
                c.voiceDirector->elevenKey = [] { return std::optional<std::string>(); };
            }
            c.monitorResources = false;
            if (messagesURL) {
                c.videoSpeakerBaseURL = *messagesURL;
                c.videoSpeakerKey = [] { return std::optional<std::string>(messagesKey); };
            } else {
                c.videoSpeakerClient = judge;
            }
            c.videoFrameProvider = [stage_, clock_]() -> std::optional<LiveSessionConfig::ProvidedVideoFrame> {
                if (stage_->onlyInTestTicks && !stage_->testTick) return std::nullopt;
                return LiveSessionConfig::ProvidedVideoFrame{stage_->showing, clock_->now() - stage_->wallOffset};
            };
        });
    }
    VideoSpeakerRuntime& video() const { return probe().videoSpeaker().state(); }
    // The flag is set and read only on the session's strand, where the provider runs.
    void tickOnce()
    {
        onSession([&] {
            stage->testTick = true;
            probe().videoSpeaker().tick();
            stage->testTick = false;
        });
    }
    // One tick, then every picture it sent answered.
    void tick()
    {
        tickOnce();
        ASSERT_TRUE(runUntil([&] { return video().inflight == 0 && !video().faceBusy; }));
    }
    VideoSpeakerStatus status()
    {
        VideoSpeakerStatus out;
        onSession([&] { out = probe().videoSpeaker().status(); });
        return out;
    }
    std::string change(const std::string& json)
    {
        std::string reply;
        await([&]() -> boost::asio::awaitable<void> {
            reply = co_await session->roles().get<VideoSpeakerController>()->setVideoSpeaker(json);
        });
        return reply;
    }
    std::string refusal(const std::string& json)
    {
        try {
            change(json);
        } catch (const ControllerError& e) {
            return e.what();
        }
        return "";
    }
};

TEST(LiveSessionVideoSpeaker, RefusalsAndTheLinesOfAChange)
{
    VideoService s;
    s.begin(R"({"enabled":false})");
    EXPECT_EQ(s.refusal("[1]"), "JSON-Objekt erwartet");
    EXPECT_EQ(s.refusal("kein json"), "JSON-Objekt erwartet");
    EXPECT_EQ(s.refusal(R"({"modus":"immer"})"), "ungültiger Wert");
    const auto lines = s.logMessages().size();
    s.change(R"({"raster":"1x1"})");
    EXPECT_EQ(s.logMessages().size(), lines);
    s.change(R"({"takt":1})");
    EXPECT_TRUE(s.logged("Sprecher über das Bild: aus, Modus auto, Takt 1.0 s, Ton-Stimmwahl aus"));
    s.change(R"({"ausschnitt":{"x":10,"y":5,"b":50,"h":40}})");
    EXPECT_TRUE(s.logged("Sprecher über das Bild: Ausschnitt x 10.0 %, y 5.0 %, 50.0 × 40.0 %"));
    s.change(R"({"ausschnitt":null})");
    EXPECT_TRUE(s.logged("Sprecher über das Bild: Ausschnitt ganzes Bild"));
    const JSON doc = JSON::parse(s.change("{}"));
    EXPECT_TRUE(doc.contains("settings"));
    EXPECT_EQ(doc["status"]["bild"], "aus");
    EXPECT_TRUE(doc.contains("ndiAvailable"));
    // Switched on while live: the loop runs and the start is armed.
    s.change(R"({"enabled":true,"ndiSource":"CAM"})");
    EXPECT_TRUE(s.video().loop);
    EXPECT_EQ(s.status().reasons, std::vector<std::string>{"start"});
    EXPECT_EQ(s.status().picture, "empfaengt");
}

TEST(LiveSessionVideoSpeaker, ModesReasonsAndLatencies)
{
    VideoService s;
    s.begin(R"({"enabled":true,"ndiSource":"CAM","modus":"dauernd"})");
    auto st = s.status();
    EXPECT_EQ(st.reasons, std::vector<std::string>{"dauernd"});
    EXPECT_TRUE(st.sharp);
    s.change(R"({"modus":"aus"})");
    EXPECT_TRUE(s.status().reasons.empty());
    s.onSession([&] { s.video().latencies = {0.8, 1.2, 2.0, 3.0}; });
    st = s.status();
    EXPECT_EQ(st.latencyMedianMs, 2000);
    EXPECT_EQ(st.latencyP90Ms, 3000);
    s.onSession([&] { s.video().latencies = {0.3}; });
    EXPECT_EQ(s.status().latencyMedianMs, 300);
    EXPECT_EQ(s.status().latencyP90Ms, 300);
    EXPECT_EQ(st.cropWidthPx, 640);
    EXPECT_TRUE(st.available);
}

TEST(LiveSessionVideoSpeaker, AHandOverFromThePreacherToAGuest)
{
    VideoService s;
    s.stage->onlyInTestTicks = true;
    s.begin();
    s.commitText("Guten Morgen zusammen.", 1.0, 3.0);
    // The first verdicts establish the preacher: three "m" votes.
    for (int i = 0; i < 3; ++i) {
        s.clock->advance(0.5);
        s.tick();
    }
    ASSERT_TRUE(s.video().current);
    EXPECT_EQ(s.video().current->nr, 1);
    EXPECT_EQ(s.video().current->gender, "m");
    EXPECT_TRUE(s.video().refCurrent);
    EXPECT_FALSE(s.video().arming.armedUntil.contains(VideoArming::Reason::start));

    // The announcement arms the judge for 45 s, so pictures keep going out after "wechsel".
    s.clock->advance(25);
    EXPECT_TRUE(s.status().reasons.empty());
    s.commitText("Ich darf jetzt unseren Gast auf die Bühne bitten.", 30.0, 33.0);
    EXPECT_EQ(s.status().reasons, std::vector<std::string>{"text"});
    s.commitText("Sie erzählt uns von ihrer Reise.", 34.0, 36.0);

    s.stage->showing = s.stage->anna;
    *s.answers = {"w", "w", "w"};
    const int before = s.judge->frames();
    for (int i = 0; i < 3; ++i) {
        s.clock->advance(0.5);
        s.tick();
    }
    EXPECT_EQ(s.judge->frames(), before + 3);
    ASSERT_TRUE(s.video().current);
    EXPECT_EQ(s.video().current->nr, 2);
    EXPECT_EQ(s.video().current->gender, "w");
    ASSERT_TRUE(s.video().previous);
    EXPECT_EQ(s.video().previous->nr, 1);
    ASSERT_FALSE(s.video().switches.empty());
    const auto& w = s.video().switches.back();
    EXPECT_EQ(w.from, "Person 1 (m)");
    EXPECT_EQ(w.zu, "Person 2 (w)");
    EXPECT_FALSE(w.veto);
    EXPECT_TRUE(s.logged("Stimme: Kein Redner erkannt · Bild: weiblich (Bild)"));
    // The third picture of the guest, a second after the first, confirmed the change.
    EXPECT_TRUE(s.logged("Bild: Sprecher Person 1 (m) → Person 2 (w) (1.0 s nach Übergabe)"));
    // The voice context follows the picture from the hand-over on (27 s of audio: the manual
    // clock moved 27 s since the first chunk), and the sentences that ended after it, less
    // 1.5 s, were re-stamped with the guest's voice.
    auto director = s.probe().voices().director;
    ASSERT_TRUE(director);
    EXPECT_EQ(director->currentContext().speakerGender, "female");
    const auto& timeline = s.probe().speakerRuntime().voiceTimeline;
    ASSERT_GE(timeline.size(), 1u);
    EXPECT_DOUBLE_EQ(timeline.entries().back().at, w.handoverAudio);
    EXPECT_DOUBLE_EQ(w.handoverAudio, 27.0);
    for (std::int64_t seq : {2, 3}) {
        ASSERT_TRUE(director->stampOf(seq));
        EXPECT_EQ(director->stampOf(seq)->state, kelvane::VoiceState::female) << seq;
    }
    ASSERT_TRUE(director->stampOf(1));
    EXPECT_NE(director->stampOf(1)->state, kelvane::VoiceState::female);
    EXPECT_EQ(w.sentence, 2);
    EXPECT_EQ(w.inTime, true);
    const auto st = s.status();
    EXPECT_EQ(st.speaker, "Person 2 (w)");
    EXPECT_EQ(st.decisionText, "Stimme → weiblich");
    EXPECT_EQ(st.requestCount, 6);
}

TEST(LiveSessionVideoSpeaker, TheBuiltInJudgeAsksTheMessagesService)
{
    test::FakeMessagesServer messages;
    const std::string verdict =
        R"({"bild":"nah","mikro_am_mund":true,"person":"unklar","geschlecht":"m","sicherheit":0.9})";
    for (int i = 0; i < 3; ++i) messages.enqueueMessage(test::FakeMessage::text(verdict).withUsage(1200, 40));
    VideoService s;
    s.messagesURL = messages.baseURL();
    s.stage->onlyInTestTicks = true;
    // No text is spoken, so only pictures are asked about.
    s.begin();
    for (int i = 0; i < 3; ++i) {
        s.clock->advance(0.5);
        s.tick();
    }
    ASSERT_EQ(messages.requests().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(messages.problems(i, messagesKey), std::vector<std::string>{}) << i;
        EXPECT_EQ(JSON::parse(messages.requests()[i].body)["system"][0]["text"], ClaudeVideoSpeaker::pictureSystem());
    }
    // The three answers established the preacher, as the fake judge's do.
    ASSERT_TRUE(s.video().current);
    EXPECT_EQ(s.video().current->nr, 1);
    EXPECT_EQ(s.video().current->gender, "m");
    EXPECT_EQ(s.status().requestCount, 3);
}

TEST(LiveSessionVideoSpeaker, AStaleVerdictIsBookedButNeverVotes)
{
    VideoService s;
    s.begin();
    VideoVerdict v("nah", true, "neu", "w", 0.9);
    v.usd = 0.01;
    v.latency = 0.4;
    s.onSession([&] {
        auto& video = s.video();
        video.inflight = 1;
        s.probe().videoSpeaker().handleVerdict(v, 1, video.refGen + 1, 0.0, s.clock->now());
    });
    EXPECT_EQ(s.video().requests, 1);
    EXPECT_DOUBLE_EQ(s.video().usd, 0.01);
    EXPECT_EQ(s.video().latencies.size(), 1u);
    EXPECT_TRUE(s.video().decider.votes.empty());
    EXPECT_FALSE(s.video().lastVerdict);
}

TEST(LiveSessionVideoSpeaker, TheHeardGenderVetoesAChange)
{
    VideoService s;
    s.begin(R"({"enabled":true,"ndiSource":"CAM","geschlechtsVeto":true})");
    s.onSession([&] {
        auto& video = s.video();
        video.current = VideoPerson{2, "w", std::nullopt};
        video.nextNr = 3;
    });
    // The voice recognition hears a woman (whichever sign of the margin that takes).
    s.onSession([&] {
        auto& g = s.probe().speakerRuntime().genderH;
        for (double margin : {1.0, -1.0}) {
            g.reset();
            for (int i = 0; i < 60 && !g.current(); ++i) g.feed(margin, 0.5 * i, 0.5, std::nullopt);
            if (g.current() == "female") break;
        }
    });
    ASSERT_EQ(s.probe().speakerRuntime().heardGender(), "female");
    s.onSession([&] { s.probe().videoSpeaker().applySwitch(VideoSwitch{1.0, 1.9, false, "m", 7}, s.clock->now()); });
    EXPECT_TRUE(s.logged("Bild: Wechsel zu Person 3 (m) verworfen (Ton hört w)"));
    ASSERT_EQ(s.video().switches.size(), 1u);
    EXPECT_TRUE(s.video().switches.back().veto);
    EXPECT_EQ(s.video().current->nr, 2);
    EXPECT_EQ(s.video().nextNr, 4);
}

TEST(LiveSessionVideoSpeaker, InFlightCapCostLimitAndStalePictures)
{
    VideoService s;
    s.stage->onlyInTestTicks = true;
    s.begin(R"({"enabled":true,"ndiSource":"CAM","modus":"dauernd","kostenGrenzeUSD":2})");
    s.onSession([&] { s.video().inflight = 8; });
    s.clock->advance(1);
    const int before = s.judge->frames();
    s.tickOnce();
    EXPECT_EQ(s.judge->frames(), before);
    s.onSession([&] {
        s.video().inflight = 0;
        s.video().usd = 2.0;
    });
    s.clock->advance(1);
    s.tickOnce();
    s.clock->advance(1);
    s.tickOnce();
    std::size_t warnings = 0;
    for (const auto& line : s.logMessages())
        if (line == "Sprecher über das Bild: Kostengrenze 2.0 $ erreicht, keine Bildanfragen mehr") ++warnings;
    EXPECT_EQ(warnings, 1u);
    EXPECT_EQ(s.judge->frames(), before);
    // A picture a second old is not sent.
    s.onSession([&] { s.video().usd = 0; });
    s.stage->wallOffset = 1.0;
    s.clock->advance(1);
    s.tickOnce();
    EXPECT_EQ(s.video().inflight, 0);
}

TEST(LiveSessionVideoSpeaker, TheProtocolFileGetsOneLinePerUsedVerdict)
{
    test::TempDir dir;
    const auto path = (dir / "protokoll.jsonl").string();
    ::setenv("KELVANELIVE_VIDEO_PROTOKOLL", path.c_str(), 1);
    VideoService s;
    s.stage->onlyInTestTicks = true;
    s.begin();
    for (int i = 0; i < 2; ++i) {
        s.clock->advance(0.5);
        s.tick();
    }
    ::unsetenv("KELVANELIVE_VIDEO_PROTOKOLL");
    std::ifstream in(path);
    std::vector<JSON> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(JSON::parse(line));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["g"], "m");
    EXPECT_EQ(lines[0]["aktuell"], "");
    EXPECT_EQ(lines[1]["nr"], 2);
    // The face check runs beside it and may have armed "gesicht" by then as well.
    EXPECT_EQ(lines[0]["gruende"][0], "start");
}

TEST(LiveSessionVideoSpeaker, ALowerThirdGivesTheGuestACard)
{
    VideoService s;
    s.begin();
    std::string reply;
    // Named first (g++ 12 co_await temporaries, CONTRIBUTING.md).
    const std::string card = JSON{{"name", "Anna Vogt"}, {"gender", "female"}}.dump();
    s.await([&]() -> boost::asio::awaitable<void> {
        reply = co_await s.session->roles().get<SpeakerController>()->saveSpeaker(card);
    });
    const std::string id = JSON::parse(reply)["profiles"].back()["id"];
    s.onSession([&] {
        s.video().current = VideoPerson{2, "w", std::nullopt};
        RunningOrder::Entry entry;
        entry.id = "e1";
        entry.art = RunningOrderKind::name;
        entry.name = "Anna Vogt";
        s.probe().videoSpeaker().noteShownRunningOrderEntry(entry);
    });
    EXPECT_EQ(s.video().current->card, id);
    EXPECT_TRUE(s.video().arming.armedUntil.contains(VideoArming::Reason::bauchbinde));
    std::string described;
    s.onSession([&] { described = s.probe().videoSpeaker().describe(s.video().current); });
    EXPECT_EQ(described, "Person 2 (w) · Anna Vogt");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

TEST(LiveSessionVideoSpeaker, ThePreviewShowsTheFacesItFound)
{
    VideoService s;
    s.begin();
    std::optional<VideoPreviewFrame> preview;
    s.await([&]() -> boost::asio::awaitable<void> {
        preview = co_await s.session->roles().get<VideoSpeakerController>()->videoPreview();
    });
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->width, 640);
    EXPECT_EQ(preview->height, 360);
    ASSERT_EQ(preview->faces.size(), 1u);
    EXPECT_NEAR(preview->faces[0].middleX(), 50, 8);
    EXPECT_EQ(static_cast<unsigned char>(preview->jpeg[0]), 0xFF);
    // Switched off: the picture without faces.
    s.change(R"({"enabled":false})");
    s.await([&]() -> boost::asio::awaitable<void> {
        preview = co_await s.session->roles().get<VideoSpeakerController>()->videoPreview();
    });
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->faces.empty());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
