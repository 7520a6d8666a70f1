/*
 * Opens real web socket connections to /ws on a running server and checks what a visitor's page
 * receives. A test usually takes two messages first, the hello and then the backlog, because both
 * come before anything live. It then emits pipeline events on the fake controller, or closes,
 * floods or stops one side, and reads again. Reader counts are kept on the server's side apart
 * from what the client has read, so the tests poll them with eventually.
 */
#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeLiveSessionController.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using namespace std::chrono_literals;
using test::RunningServer;
using test::TestWebSocket;

// speechEnd follows the number, so sentence 2 ends at 102.0. Such small times cannot be taken for
// the current time, which is above 1e9 seconds.
Sentence sentence(std::int64_t seq, std::string text, std::map<std::string, std::string> translations = {})
{
    Sentence s(seq, SourceLanguage::de(), std::move(text));
    s.translations = std::move(translations);
    s.timestamps.speechEnd = 100.0 + static_cast<double>(seq);
    return s;
}

SessionInfo liveStatus()
{
    SessionInfo s;
    s.live = true;
    s.scene = Scene::sermon;
    s.listeners = 3;
    LanguageStatus en;
    en.code = "en";
    en.audio = true;
    s.languages = {en};
    return s;
}

JSON next(TestWebSocket& ws, std::chrono::milliseconds wait = 3000ms)
{
    auto text = ws.read(wait);
    // A time-out and a closed socket both read as nothing. The null JSON then fails the caller's
    // comparison as an ordinary expectation instead of throwing in the parser.
    if (!text) return JSON();
    return JSON::parse(*text);
}

TEST(VisitorSocket, HelloBacklogThenLiveMessages)
{
    RunningServer s;
    s.controller->setStatus(liveStatus());
    s.controller->setSentences({sentence(1, "Eins", {{"en", "One"}}), sentence(2, "Zwei")});
    TestWebSocket ws(s.port, "/ws?lang=en&since=0&audio=1");
    auto hello = next(ws);
    EXPECT_EQ(hello["type"], "hello");
    // The hello names the newest sentence whatever the language: 2, although the English backlog
    // below holds sentence 1 alone.
    EXPECT_EQ(hello["seq"], 2);
    EXPECT_EQ(hello["live"], true);
    EXPECT_EQ(hello["audio"], true);
    EXPECT_EQ(hello["listeners"], 3);
    EXPECT_EQ(hello["scene"], "predigt");
    EXPECT_EQ(hello["source"], "de");
    EXPECT_EQ(hello["boot"], s.server->bootID());
    // Pins the exact set of keys: eight are checked above, so a field added to or dropped from the
    // hello fails here.
    EXPECT_EQ(hello.size(), 9u);
    auto backlog = next(ws);
    EXPECT_EQ(backlog["type"], "backlog");
    ASSERT_EQ(backlog["sentences"].size(), 1u);
    EXPECT_EQ(backlog["sentences"][0]["text"], "One");
    EXPECT_TRUE(test::eventually([&] { return s.controller->readers()["en"] == 1; }));

    // Sentence 1 came with the backlog; 2 had no translation yet and comes live.
    s.controller->emit(PipelineEvent::Translation{1, "en", "One again"});
    s.controller->emit(PipelineEvent::Translation{2, "en", "Two"});
    s.controller->emit(PipelineEvent::Translation{2, "fr", "Deux"});
    // The repeated sentence 1 and the French text were emitted around this one, so either of them
    // leaking through would fail the checks on seq and text.
    auto two = next(ws);
    EXPECT_EQ(two["type"], "sentence");
    EXPECT_EQ(two["seq"], 2);
    EXPECT_EQ(two["text"], "Two");
    // The connection never saw sentence 2 itself: its translation carries the current time.
    EXPECT_GT(two["t"].get<double>(), 1e9);
    s.controller->emit(PipelineEvent::Scene{Scene::song});
    EXPECT_EQ(next(ws)["scene"], "lied");
}

TEST(VisitorSocket, DefaultsAndRestartedNumbering)
{
    RunningServer s;
    s.controller->setSentences({sentence(1, "Eins"), sentence(2, "Zwei")});
    // A page from an earlier run, whose numbers were higher, gets everything.
    TestWebSocket ws(s.port, "/ws?since=40");
    EXPECT_EQ(next(ws)["type"], "hello");
    EXPECT_EQ(next(ws)["sentences"].size(), 2u);
    // A since that is no number counts as none given: both sentences come.
    TestWebSocket plain(s.port, "/ws?since=abc");
    EXPECT_EQ(next(plain)["seq"], 2);
    EXPECT_EQ(next(plain)["sentences"].size(), 2u);
    // Neither address names a language, so both sockets count under "de". The first one must still
    // be open here for the count to be 2.
    EXPECT_TRUE(test::eventually([&] { return s.controller->readers()["de"] == 2; }));
}

TEST(VisitorSocket, BadLanguageIsClosedWith1003AndCountsNothing)
{
    RunningServer s;
    // The last target decodes to "a/b", so a separator is refused in its escaped form too.
    for (auto* target : {"/ws?lang=", "/ws?lang=..", "/ws?lang=.de", "/ws?lang=a%2Fb"}) {
        TestWebSocket ws(s.port, target);
        EXPECT_EQ(ws.read(), std::nullopt) << target;
        EXPECT_EQ(ws.closeCode(), 1003) << target;
        EXPECT_EQ(ws.closeReason(), "lang") << target;
    }
    TestWebSocket longLang(s.port, "/ws?lang=" + std::string(201, 'a'));
    EXPECT_EQ(longLang.read(), std::nullopt);
    EXPECT_EQ(longLang.closeCode(), 1003);
    // Empty maps, not zeros: a refused language leaves no entry behind.
    EXPECT_TRUE(s.controller->readers().empty());
    EXPECT_TRUE(s.server->broadcaster().readers().empty());
}

TEST(VisitorSocket, CountsGoBackDownWhenThePhoneLeaves)
{
    RunningServer s;
    {
        TestWebSocket ws(s.port, "/ws?lang=en");
        next(ws);
        next(ws);
        // Seeing 1 first matters. Without it the wait for 0 below could succeed before this
        // visitor was ever counted.
        EXPECT_TRUE(test::eventually([&] { return s.server->broadcaster().readers()["en"] == 1; }));
        ws.close();
    }
    EXPECT_TRUE(test::eventually([&] { return s.server->broadcaster().readers()["en"] == 0; }));
    EXPECT_TRUE(test::eventually([&] { return s.controller->readers()["en"] == 0; }));
}

TEST(VisitorSocket, PingsWhileIdle)
{
    auto timings = test::fastTimings();
    timings.visitorPing = 100ms;
    RunningServer s(timings);
    TestWebSocket ws(s.port, "/ws?lang=de");
    next(ws);
    next(ws);
    // Two pings in a row show that the timer starts again after the first.
    EXPECT_EQ(next(ws, 1000ms)["type"], "ping");
    EXPECT_EQ(next(ws, 1000ms)["type"], "ping");
}

TEST(VisitorSocket, HTTPTimeOutsNeverCutAnOpenSocket)
{
    auto timings = test::fastTimings();
    timings.headerTimeout = 100ms;
    timings.idleTimeout = 200ms;
    RunningServer s(timings);
    TestWebSocket ws(s.port, "/ws?lang=de");
    next(ws);
    next(ws);
    // Silent for longer than both time-outs of a plain HTTP connection.
    EXPECT_EQ(ws.read(700ms), std::nullopt);
    // A closed socket would also have read as nothing above; it is this message arriving that
    // proves the connection survived.
    s.controller->emit(PipelineEvent::Scene{Scene::prayer});
    EXPECT_EQ(next(ws)["scene"], "gebet");
}

TEST(VisitorSocket, ReloadReachesEveryVisitorAndStaysOpen)
{
    RunningServer s;
    s.controller->setTokens({{"t", Role::technician}});
    TestWebSocket a(s.port, "/ws?lang=de");
    TestWebSocket b(s.port, "/ws?lang=en");
    for (auto* ws : {&a, &b}) {
        next(*ws);
        next(*ws);
    }
    // The reply below states the number of visitors reached, so both must be subscribed before the
    // request goes out.
    EXPECT_TRUE(test::eventually([&] { return s.server->broadcaster().subscriberCount() == 2; }));
    auto r = test::post(s.port, "/api/visitors/reload", "", {"Authorization: Bearer t"});
    EXPECT_EQ(r.body, R"({"ok":true,"visitors":2})");
    EXPECT_EQ(next(a)["type"], "reload");
    EXPECT_EQ(next(b)["type"], "reload");
    s.controller->emit(PipelineEvent::Live{false});
    EXPECT_EQ(next(a)["type"], "status");
}

TEST(VisitorSocket, StatusSnapshotFollowsAChange)
{
    RunningServer s;
    s.controller->setStatus(liveStatus());
    TestWebSocket ws(s.port, "/ws?lang=en");
    EXPECT_EQ(next(ws)["audio"], true);
    next(ws);
    SessionInfo without = liveStatus();
    without.languages.clear();
    s.controller->setStatus(without);
    // The event itself has nothing to do with audio, yet the next message must report that English
    // audio has gone.
    s.controller->emit(PipelineEvent::Hints{"x"});
    auto audio = next(ws);
    EXPECT_EQ(audio["type"], "audio");
    EXPECT_EQ(audio["available"], false);
}

TEST(VisitorSocket, OversizedMessageEndsTheConnection)
{
    RunningServer s;
    {
        TestWebSocket ws(s.port, "/ws?lang=de");
        next(ws);
        next(ws);
        ws.send("small");
        ws.send(std::string(5000, 'x'));
        std::optional<std::string> got;
        // Reads until nothing comes, which a close brings about and so do 2 s of silence.
        do {
            got = ws.read(2000ms);
        } while (got);
    }
    EXPECT_TRUE(test::eventually([&] { return s.controller->readers()["de"] == 0; }, 5000ms));
}

TEST(VisitorSocket, StoppingTheServerEndsEveryVisitor)
{
    RunningServer s;
    TestWebSocket ws(s.port, "/ws?lang=de");
    next(ws);
    next(ws);
    // The visitor must be counted before the stop, or the final 0 would prove nothing.
    EXPECT_TRUE(test::eventually([&] { return s.controller->readers()["de"] == 1; }));
    s.stopServer();
    std::optional<std::string> got;
    do {
        got = ws.read(2000ms);
    } while (got);
    EXPECT_TRUE(test::eventually([&] { return s.controller->readers()["de"] == 0; }));
}

TEST(VisitorSocket, SlowReaderDoesNotHoldUpTheOthers)
{
    RunningServer s;
    TestWebSocket slow(s.port, "/ws?lang=en");
    TestWebSocket fast(s.port, "/ws?lang=en");
    for (auto* ws : {&slow, &fast}) {
        next(*ws);
        next(*ws);
    }
    EXPECT_TRUE(test::eventually([&] { return s.server->broadcaster().subscriberCount() == 2; }));
    // The slow phone reads nothing while many events go out; the other gets them all promptly.
    const std::string text(2000, 'w');
    for (int i = 1; i <= 3000; ++i) {
        s.controller->emit(PipelineEvent::Translation{i, "en", text});
        // Every 100 events the fast socket catches up. At i = 200 it must read 101 to 200 in
        // order, with no gap.
        if (i % 100 == 0) {
            for (int k = 0; k < 100; ++k) {
                auto m = next(fast);
                ASSERT_EQ(m["seq"], i - 99 + k);
            }
        }
    }
    // The slow one still works and ends up at the newest events.
    std::int64_t last = 0;
    while (auto m = slow.read(500ms)) {
        const JSON message = JSON::parse(*m);
        // Gaps are allowed for the slow reader; what counts is that the last number it gets is
        // 3000.
        if (message["type"] == "sentence") last = message["seq"].get<std::int64_t>();
    }
    EXPECT_EQ(last, 3000);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
