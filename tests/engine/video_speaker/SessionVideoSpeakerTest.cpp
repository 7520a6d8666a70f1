// The speaker by picture alone, against a fake host: what it needs of the session is its seam,
// and nothing else. Settings changes and refusals, the hand-over from the preacher to a guest
// named by a cue from the running order, and the heard gender's veto.

#include "engine/video_speaker/SessionVideoSpeaker.hpp"

#include <memory>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <gtest/gtest.h>

#include "core/control/ControllerError.hpp"
#include "core/records/Cue.hpp"
#include "core/speakers/FakeVideoSpeaker.hpp"
#include "core/util/JSON.hpp"
#include "core/util/TaskGroup.hpp"
#include "fakes/FakeVideoSpeakerHost.hpp"
#include "platform/vision/VideoTestPattern.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using test::FakeVideoSpeakerHost;

struct Alone {
    asio::io_context io;
    asio::strand<asio::any_io_executor> strand = asio::make_strand(io.get_executor());
    TaskGroup tasks{strand};
    std::shared_ptr<FakeVideoSpeakerHost> host = std::make_shared<FakeVideoSpeakerHost>();
    std::shared_ptr<const VideoFrame> jonas =
        std::make_shared<const VideoFrame>(*VideoTestPattern::closeUp(640, 360, VideoTestPattern::jonas()));
    std::shared_ptr<const VideoFrame> anna =
        std::make_shared<const VideoFrame>(*VideoTestPattern::closeUp(640, 360, VideoTestPattern::anna()));
    // What the stage shows; a picture only in the ticks a test makes, so the area's own loop
    // (every 50 ms of real time) sends none of its own.
    std::shared_ptr<const VideoFrame> showing = jonas;
    bool testTick = false;
    // Whom the judge sees, per call: "m" (the preacher) or "w" (the guest).
    std::shared_ptr<std::vector<std::string>> answers = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<FakeVideoSpeaker> judge;
    std::unique_ptr<SessionVideoSpeaker> area;

    explicit Alone(const std::string& video = R"({"enabled":true,"ndiSource":"CAM","takt":0.5})")
    {
        EXPECT_TRUE(host->current.videoSpeaker.apply(JSON::parse(video)));
        host->audioStart = host->clock.now();
        judge = std::make_shared<FakeVideoSpeaker>(
            0.0, [answers = answers](int, const VideoFrameRequest& r) -> std::optional<VideoVerdict> {
                const std::string who = answers->empty() ? "m" : answers->front();
                if (!answers->empty()) answers->erase(answers->begin());
                VideoVerdict verdict("nah", true, r.current ? "neu" : "unklar", who, 0.9);
                verdict.usd = 0.001;
                return verdict;
            });
        SessionVideoSpeaker::Config config;
        config.client = judge;
        config.pictures = [this]() -> std::optional<SessionVideoSpeaker::Picture> {
            if (!testTick) return std::nullopt;
            return SessionVideoSpeaker::Picture{showing, host->clock.now()};
        };
        area = std::make_unique<SessionVideoSpeaker>(*host, std::move(config), tasks, io.get_executor(),
                                                     std::weak_ptr<const void>(host));
    }
    ~Alone()
    {
        onStrand([&] { area->shutdown(); });
        tasks.cancelAll();
        run(std::chrono::milliseconds(20));
        // The owner goes first, as the session does with the area inside it: work that comes
        // back later finds nobody.
        host.reset();
        run(std::chrono::milliseconds(20));
        area.reset();
    }

    void run(std::chrono::milliseconds d)
    {
        io.restart();
        io.run_for(d);
    }
    template <class F> void onStrand(F&& f)
    {
        bool done = false;
        asio::post(strand, [&] {
            f();
            done = true;
        });
        while (!done) run(std::chrono::milliseconds(5));
    }
    // One tick of the loop, then every picture it sent answered (the face check and the JPEG
    // coding run on pools and come back).
    void tick()
    {
        host->clock.advance(0.5);
        onStrand([&] {
            testTick = true;
            area->tick();
            testTick = false;
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool idle = false;
        while (!idle && std::chrono::steady_clock::now() < end) {
            run(std::chrono::milliseconds(5));
            onStrand([&] { idle = area->state().inflight == 0 && !area->state().faceBusy; });
        }
        ASSERT_TRUE(idle);
    }
    std::vector<std::string> reasonsOf()
    {
        std::vector<std::string> out;
        onStrand([&] { out = area->reasons(host->clock.now()); });
        return out;
    }
    std::string refusal(const std::string& json)
    {
        std::string out;
        onStrand([&] {
            try {
                area->change(json);
            } catch (const ControllerError& e) {
                out = e.what();
            }
        });
        return out;
    }
};

TEST(SessionVideoSpeaker, AChangeIsSavedThroughTheHostAndARefusalChangesNothing)
{
    Alone a(R"({"enabled":false})");
    EXPECT_EQ(a.refusal("[1]"), "JSON-Objekt erwartet");
    EXPECT_EQ(a.refusal(R"({"modus":"immer"})"), "ungültiger Wert");
    EXPECT_EQ(a.host->saves, 0);
    EXPECT_TRUE(a.host->log.empty());

    std::string reply;
    a.onStrand([&] { reply = a.area->change(R"({"takt":1,"tonStimmwahl":true})"); });
    EXPECT_EQ(a.host->saves, 1);
    EXPECT_DOUBLE_EQ(a.host->current.videoSpeaker.pacer, 1.0);
    EXPECT_TRUE(a.host->logged("Sprecher über das Bild: aus, Modus auto, Takt 1.0 s, Ton-Stimmwahl an"));
    ASSERT_EQ(a.host->contexts.size(), 1u);
    EXPECT_EQ(a.host->contexts[0].first, "Ton-Stimmwahl an");
    EXPECT_FALSE(a.host->contexts[0].second);
    const JSON document = JSON::parse(reply);
    EXPECT_EQ(document["settings"]["takt"], 1.0);
    EXPECT_EQ(document["status"]["bild"], "aus");
    EXPECT_TRUE(document.contains("ndiAvailable"));

    // Switched on while the host's service is live: the loop runs and the start is armed.
    a.onStrand([&] { a.area->change(R"({"enabled":true,"ndiSource":"CAM"})"); });
    EXPECT_TRUE(a.area->state().loop);
    EXPECT_EQ(a.reasonsOf(), std::vector<std::string>{"start"});
    VideoSpeakerStatus status;
    a.onStrand([&] { status = a.area->status(); });
    EXPECT_EQ(status.picture, "empfaengt");
    EXPECT_TRUE(status.available);
}

TEST(SessionVideoSpeaker, AGuestNamedByACueFromTheRunningOrderTakesOverWithHerCard)
{
    Alone a;
    const auto card = a.host->cards.upsert(std::nullopt, "Anna Vogt", "", std::string("female"));
    RunningOrder::Entry entry;
    entry.id = "e1";
    entry.art = RunningOrderKind::name;
    entry.name = "Anna Vogt";
    a.host->order.entries.push_back(entry);
    a.onStrand([&] { a.area->start(); });
    EXPECT_TRUE(a.host->logged("Sprecher über das Bild an: Quelle „CAM“, Modus auto"));

    // Three verdicts establish the preacher; each one's cost is booked with the host.
    for (int i = 0; i < 3; ++i) a.tick();
    ASSERT_TRUE(a.area->person());
    EXPECT_EQ(a.area->person()->nr, 1);
    EXPECT_EQ(a.area->person()->gender, "m");
    EXPECT_EQ(a.host->booked, 3);
    // The first person is a hand-over too: from nobody.
    ASSERT_EQ(a.host->handOvers.size(), 1u);
    EXPECT_NEAR(a.host->bookedUSD, 0.003, 1e-9);

    // Once the change's arming has lapsed, a speaker cue naming the entry arms the judge again.
    a.host->clock.advance(25);
    EXPECT_TRUE(a.reasonsOf().empty());
    Cue cue;
    cue.art = Cue::Kind::speaker;
    cue.level = Cue::Level::sure;
    cue.candidates.push_back(Cue::Candidate("e1", std::nullopt, std::nullopt, std::nullopt, 0.9));
    a.onStrand([&] { a.area->noteSpeakerCue(cue); });
    ASSERT_FALSE(a.area->state().hints.empty());
    EXPECT_EQ(a.area->state().hints.back().name, "Anna Vogt");
    EXPECT_EQ(a.area->state().hints.back().source, "cue");
    const auto reasons = a.reasonsOf();
    EXPECT_NE(std::find(reasons.begin(), reasons.end(), "cue"), reasons.end());

    // The guest: three verdicts of a woman confirm the change. The host re-stamps the
    // sentences from the hand-over on and says the first of them was already spoken.
    a.host->answer = {std::int64_t{4}, false};
    a.showing = a.anna;
    *a.answers = {"w", "w", "w"};
    for (int i = 0; i < 3; ++i) a.tick();
    ASSERT_TRUE(a.area->person());
    EXPECT_EQ(a.area->person()->nr, 2);
    EXPECT_EQ(a.area->person()->card, card.id);
    ASSERT_EQ(a.host->handOvers.size(), 2u);
    EXPECT_DOUBLE_EQ(a.host->handOvers[1].tolerance, 1.5);
    ASSERT_FALSE(a.host->contexts.empty());
    EXPECT_EQ(a.host->contexts.back().first, "Bild");
    EXPECT_EQ(a.host->contexts.back().second, a.host->handOvers[1].handover);
    // On the host's audio time line: the wall clock since the start.
    EXPECT_GT(a.host->handOvers[1].handover, 25.0);
    const auto& change = a.area->state().switches.back();
    EXPECT_EQ(change.from, "Person 1 (m)");
    EXPECT_EQ(change.zu, "Person 2 (w) · Anna Vogt");
    EXPECT_EQ(change.sentence, 4);
    EXPECT_EQ(change.inTime, false);
    EXPECT_TRUE(a.host->logged("erster Satz schon vertont"));

    // Without a live service the loop sends nothing.
    a.host->isLive = false;
    const int before = a.judge->frames();
    a.tick();
    EXPECT_EQ(a.judge->frames(), before);
}

TEST(SessionVideoSpeaker, TheHeardGenderVetoesAChangeWithoutTouchingTheVoice)
{
    Alone a(R"({"enabled":true,"ndiSource":"CAM","geschlechtsVeto":true})");
    a.host->heard = "female";
    a.onStrand([&] {
        a.area->state().current = VideoPerson{2, "w", std::nullopt};
        a.area->state().nextNr = 3;
        a.area->applySwitch(VideoSwitch{1.0, 1.9, false, "m", 7}, a.host->clock.now());
    });
    EXPECT_TRUE(a.host->logged("Bild: Wechsel zu Person 3 (m) verworfen (Ton hört w)"));
    ASSERT_EQ(a.area->state().switches.size(), 1u);
    EXPECT_TRUE(a.area->state().switches.back().veto);
    EXPECT_EQ(a.area->person()->nr, 2);
    EXPECT_TRUE(a.host->contexts.empty());
    EXPECT_TRUE(a.host->handOvers.empty());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
