/*
 * Runs CloneSynthesizer against a fake HTTP server, and RoutingSynthesizer over a fake base voice.
 * CloneRig sends text through the clone with a fallback behind it, and the sample rate of the
 * returned chunk tells which of the two spoke. Pauses run on a manual clock that a test moves
 * forward itself. RoutingRig calls configure first and then checks which backends the router has
 * built from the voice identifiers.
 */
#include "core/voice/CloneSynthesizer.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "core/voice/RoutingSynthesizer.hpp"
#include "fakes/FakeCloneServer.hpp"
#include "fakes/FakeSynthesizer.hpp"
#include "fakes/ManualClock.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using test::FakeCloneServer;
using test::runOn;

// Members initialise in declaration order, so io must stand before fallback, which takes its
// executor. German is spoken by both clone and fallback, French only by the clone and English only
// by the fallback.
struct CloneRig {
    asio::io_context io;
    FakeCloneServer server;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    std::shared_ptr<FakeSynthesizer> fallback =
        std::make_shared<FakeSynthesizer>(io.get_executor(), 0, std::set<std::string>{"en", "de"}, 16000);
    std::shared_ptr<CloneSynthesizer> synth;

    CloneRig()
    {
        CloneSynthesizer::Options o;
        o.baseURL = server.baseURL();
        o.voiceID = "pastor";
        o.cloneLanguages = {"de", "fr"};
        o.fallback = fallback;
        // The hang test waits this limit out without moving the manual clock, so it must stay well
        // below the 1.5 s delay scripted there.
        o.timeout = 0.3;
        o.clock = clock;
        synth = std::make_shared<CloneSynthesizer>(std::move(o));
    }
    AudioChunk say(const std::string& language, double rate = 1.0)
    {
        return runOn(io, synth->synthesize("Hallo", language, rate));
    }
    // Works only while the fallback's rate (16000) differs from that of the server's WAV replies
    // (22050).
    bool fromClone(const AudioChunk& c) const { return c.sampleRate == 22050; }
};

TEST(CloneSynthesizer, SpeaksCloneLanguagesThroughTheServer)
{
    CloneRig rig;
    const auto chunk = rig.say("de");
    EXPECT_TRUE(rig.fromClone(chunk));
    EXPECT_EQ(chunk.samples.size(), 2205u);
    const auto request = rig.server.requests().at(0);
    EXPECT_EQ(request.header("content-type"), "application/json");
    EXPECT_EQ(JSON::parse(request.body), (JSON{{"text", "Hallo"}, {"lang", "de"}, {"voice_id", "pastor"}}));
    EXPECT_EQ(runOn(rig.io, rig.synth->voiceDescription("de")), "Stimmklon pastor");
    // The clone's de and fr merge with the fallback's en and de, sorted and with de listed once.
    EXPECT_EQ(runOn(rig.io, rig.synth->availableLanguages()), (std::vector<std::string>{"de", "en", "fr"}));
}

TEST(CloneSynthesizer, OtherLanguagesNeverReachTheServer)
{
    CloneRig rig;
    const auto chunk = rig.say("en", 1.5);
    EXPECT_FALSE(rig.fromClone(chunk));
    // The rate reaches the fallback: its tone is shorter.
    EXPECT_EQ(chunk.samples.size(), static_cast<std::size_t>(FakeSynthesizer::secondsFor("Hallo", 1.5) * 16000));
    EXPECT_TRUE(rig.server.requests().empty());
}

TEST(CloneSynthesizer, ThreeFailuresInARowPauseTheCloneForAMinute)
{
    CloneRig rig;
    // Three kinds of failure count alike: an error status, a 204 without audio, and a 200 whose
    // body is no WAV. In each case the caller still gets the fallback's audio.
    rig.server.script({{500, ""}, {204, ""}, {200, "kein WAV"}});
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(rig.fromClone(rig.say("de")));
    EXPECT_TRUE(rig.synth->paused());
    EXPECT_NE(runOn(rig.io, rig.synth->voiceDescription("de")), "Stimmklon pastor");
    // The pause holds for the whole clone, not just for the language that failed: this call adds
    // no fourth request.
    rig.say("fr");
    EXPECT_EQ(rig.server.requests().size(), 3u);
    // Exactly 60 seconds are enough to end the pause. The script is used up by then, so the server
    // answers with its normal WAV.
    rig.clock->advance(60);
    EXPECT_TRUE(rig.fromClone(rig.say("de")));
    EXPECT_EQ(rig.server.requests().size(), 4u);
}

TEST(CloneSynthesizer, ASuccessResetsTheCountAndAHangCountsAsFailure)
{
    CloneRig rig;
    // Two failures, a success, then two more failures. Without the reset the fourth reply would be
    // the third failure and pause the clone; with it the count ends at two.
    rig.server.script({{500, ""},
                       {500, ""},
                       {200, FakeCloneServer::wav(1, 1, 22050, 16, {})},
                       {500, ""},
                       {200, "", std::chrono::milliseconds(1500)}});
    for (int i = 0; i < 2; ++i) rig.say("de");
    // An empty data chunk is a success.
    EXPECT_TRUE(rig.say("de").samples.empty());
    rig.say("de");
    EXPECT_FALSE(rig.fromClone(rig.say("de")));
    EXPECT_FALSE(rig.synth->paused());
}

struct RoutingRig {
    asio::io_context io;
    std::shared_ptr<FakeSynthesizer> apple =
        std::make_shared<FakeSynthesizer>(io.get_executor(), 0, std::set<std::string>{"de", "en"}, 16000);
    // Built from options(), which reads apple, so apple must be declared above it.
    RoutingSynthesizer router{options()};

    RoutingSynthesizer::Options options() const
    {
        RoutingSynthesizer::Options o;
        o.apple = apple;
        o.elevenKey = [] { return std::optional<std::string>(); };
        return o;
    }

    static Language language(std::string code, std::optional<std::string> voice)
    {
        Language l;
        l.code = std::move(code);
        l.voiceIdentifier = std::move(voice);
        return l;
    }
};

TEST(RoutingSynthesizer, RoutesOnlyTheExactIdentifiers)
{
    RoutingRig rig;
    // Identifiers match by exact case: "ElevenLabs" for uk gives no mode, just like the missing
    // one for en.
    rig.router.configure({RoutingRig::language("de", "elevenlabs"), RoutingRig::language("fr", "clone"),
                          RoutingRig::language("uk", "ElevenLabs"), RoutingRig::language("en", std::nullopt)},
                         "anna", std::nullopt, true);
    EXPECT_EQ(rig.router.modes(), (std::map<std::string, std::string>{{"de", "elevenlabs"}, {"fr", "clone"}}));
    ASSERT_TRUE(rig.router.eleven());
    EXPECT_EQ(rig.router.eleven()->languages(), (std::set<std::string>{"de"}));
    // fr is routed to the clone, but without a clone voice there is none: the base speaks it.
    EXPECT_FALSE(rig.router.clone());
    EXPECT_EQ(runOn(rig.io, rig.router.synthesize("Bonjour", "fr")).sampleRate, 16000);
    EXPECT_EQ(runOn(rig.io, rig.router.availableLanguages()), (std::vector<std::string>{"de", "en"}));
}

TEST(RoutingSynthesizer, NoIdentifiersMakeNoBackendsAndAnEmptyCloneIDCounts)
{
    RoutingRig rig;
    rig.router.configure({RoutingRig::language("de", std::nullopt)}, std::nullopt, std::nullopt, false);
    EXPECT_FALSE(rig.router.eleven());
    EXPECT_FALSE(rig.router.clone());
    EXPECT_EQ(runOn(rig.io, rig.router.voiceDescription("de")), runOn(rig.io, rig.apple->voiceDescription("de")));
    // An empty string is still a set value, unlike nullopt, so the clone backend is built with an
    // empty voice ID.
    rig.router.configure({RoutingRig::language("fr", "clone")}, std::nullopt, std::string(), false);
    ASSERT_TRUE(rig.router.clone());
    EXPECT_EQ(rig.router.clone()->voiceID(), "");
}

TEST(RoutingSynthesizer, TheSpeakerVoiceSurvivesReconfiguration)
{
    RoutingRig rig;
    // Set before any ElevenLabs backend exists, so the router has to keep the voice and hand it on
    // when configure builds one.
    rig.router.setSpeakerVoice("klon1", "Pastor");
    rig.router.configure({RoutingRig::language("de", "elevenlabs")}, std::nullopt, std::nullopt, true);
    ASSERT_TRUE(rig.router.eleven());
    EXPECT_EQ(runOn(rig.io, rig.router.eleven()->voiceDescription("de")), "Pastor · ElevenLabs");
    // An empty ID clears the kept voice for the next configure.
    rig.router.setSpeakerVoice("", std::nullopt);
    rig.router.configure({RoutingRig::language("de", "elevenlabs")}, std::nullopt, std::nullopt, true);
    EXPECT_NE(runOn(rig.io, rig.router.eleven()->voiceDescription("de")), "Pastor · ElevenLabs");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
