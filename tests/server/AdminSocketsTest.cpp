/*
 * Runs real WebSocket upgrades against a server backed by a scriptable fake session and checks
 * both ends: what the client receives and what the controller was told. The admin tests follow a
 * connection from the refused or granted upgrade through the first status message to forwarded
 * events and meter requests. The audio tests follow a PCM frame from the controller's feed to the
 * socket, and the subscription back to the controller. The server works concurrently with the test
 * body, so effects that may arrive late are polled with test::eventually instead of being asserted
 * at once.
 */
#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeLiveSessionController.hpp"
#include "server/SocketMessages.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using namespace std::chrono_literals;
using test::RunningServer;

const std::vector<std::string> technician = {"Authorization: Bearer technik"};

struct SocketServer {
    // The heartbeat is shortened to 100 ms so that a test can see several beats, and later their
    // absence, within a fraction of a second.
    RunningServer s{RunningServer::Setup{[](LiveServerConfig& c) { c.timings.audioHeartbeat = 100ms; }, {}}};
    SocketServer()
    {
        // One token per role. The value "falsch" used further down is deliberately not in this
        // list and so stands for an unknown token.
        s.controller->setTokens({{"technik", Role::technician}, {"lesen", Role::read}, {"admin", Role::admin}});
        SessionInfo status;
        // The first message on an events socket is compared with this value.
        status.live = true;
        s.controller->setStatus(status);
    }
};

TEST(AdminEventSocket, OnlyTechnicianAndAdminMayOpenIt)
{
    SocketServer t;
    EXPECT_EQ(test::upgrade(t.s.port, "/api/events").status, 405);
    EXPECT_EQ(test::upgrade(t.s.port, "/api/events", {"Authorization: Bearer lesen"}).status, 405);
    EXPECT_EQ(test::upgrade(t.s.port, "/api/events", {"Authorization: Bearer lesen"}).body, "");
    // A refused upgrade must leave no trace: a subscriber or a metering call here would mean that
    // the server began serving before it checked the role.
    EXPECT_EQ(t.s.server->broadcaster().subscriberCount(), 0u);
    EXPECT_EQ(t.s.controller->outputMeteringCalls(), 0);
    test::TestWebSocket admin(t.s.port, "/api/events", {"Authorization: Bearer admin"});
    EXPECT_TRUE(admin.read());
}

// A refused upgrade opens no socket and tells nothing: 405 with an empty body, whatever was missing.
TEST(RefusedUpgrades, AnswerMethodNotAllowedWithAnEmptyBody)
{
    SocketServer t;
    const struct {
        std::string target;
        std::vector<std::string> headers;
    } cases[] = {
        {"/api/events", {}},
        {"/api/events", {"Authorization: Bearer lesen"}},
        {"/api/events", {"Authorization: Bearer falsch"}},
        {"/api/v1/ws", {}},
        {"/api/v1/ws?token=falsch", {}},
        {"/api/regie/live", {}},
        {"/api/regie/live", {"Authorization: Bearer technik"}},
    };
    for (const auto& c : cases) {
        const auto reply = test::upgrade(t.s.port, c.target, c.headers);
        EXPECT_EQ(reply.status, 405) << c.target;
        EXPECT_EQ(reply.body, "") << c.target;
    }
    // The same three paths open with the right token, which shows that the refusals above come
    // from the credentials and not from a wrong path.
    for (const std::string granted : {"/api/events", "/api/v1/ws?token=lesen", "/api/regie/live"}) {
        // The technician token is enough for /api/events only; /api/regie/live refuses it in the
        // table above, so the other targets get the admin token.
        const std::string token = granted == "/api/events" ? "technik" : "admin";
        EXPECT_EQ(test::upgrade(t.s.port, granted, {"Authorization: Bearer " + token}).status, 101) << granted;
    }
}

TEST(AdminEventSocket, StartsWithTheStatusThenPassesEventsOn)
{
    SocketServer t;
    test::TestWebSocket socket(t.s.port, "/api/events", technician);
    auto first = socket.read();
    ASSERT_TRUE(first);
    const JSON status = JSON::parse(*first);
    EXPECT_EQ(status["type"].get<std::string>(), "status");
    EXPECT_EQ(status["live"].get<bool>(), true);
    EXPECT_FALSE(status.contains("log"));
    // Metering is held per open events socket: the count goes to 1 with this connection and must
    // return to 0 after the close, or the controller would go on metering for nobody.
    EXPECT_TRUE(test::eventually([&] { return t.s.controller->outputMetering() == 1; }));
    t.s.controller->emit(PipelineEvent::Log{LogLevel::warning, "Achtung"});
    auto next = socket.read();
    ASSERT_TRUE(next);
    EXPECT_EQ(JSON::parse(*next)["type"].get<std::string>(), "log");
    socket.close();
    EXPECT_TRUE(test::eventually([&] { return t.s.controller->outputMetering() == 0; }));
    EXPECT_TRUE(test::eventually([&] { return t.s.server->broadcaster().subscriberCount() == 0; }));
}

TEST(AdminEventSocket, MeterRequestsHoldAndReleaseTheInputMeterPerConnection)
{
    struct Case {
        const char* text;
        std::optional<bool> on;
    };
    const Case cases[] = {
        {R"({"type":"meter","on":true})", true},
        {R"({"on":false,"type":"meter","x":1})", false},
        {R"({"type":"meter"})", std::nullopt},
        {R"({"type":"meter","on":"true"})", std::nullopt},
        {R"({"type":"METER","on":true})", std::nullopt},
        {"kein json", std::nullopt},
        {R"(["meter"])", std::nullopt},
        {R"({"type":1,"on":true})", std::nullopt},
    };
    // The parser is checked alone first. It wants an object whose type is exactly "meter" and
    // whose "on" is a real boolean; key order and extra keys do not matter, while the text "true"
    // yields nullopt.
    for (const auto& c : cases) EXPECT_EQ(meterRequest(c.text), c.on) << c.text;

    SocketServer t;
    // Held by pointer so that this connection can be closed and destroyed in mid-test while the
    // other stays open.
    auto one = std::make_unique<test::TestWebSocket>(t.s.port, "/api/events", technician);
    test::TestWebSocket two(t.s.port, "/api/events", technician);
    one->read();
    two.read();
    EXPECT_TRUE(test::eventually([&] { return t.s.controller->outputMetering() == 2; }));
    one->send(R"({"type":"meter","on":true})");
    // The two malformed requests go ahead of the valid one on the same socket. Had either closed
    // the connection, the valid one would not register and the count would stay at 1.
    two.send(R"({"type":"meter","on":"ja"})");
    two.send("kein json");
    two.send(R"({"type":"meter","on":true})");
    EXPECT_TRUE(test::eventually([&] { return t.s.controller->inputMeters().size() == 2; }));
    const auto clients = t.s.controller->inputMeters();
    // Each connection needs its own client id; with a shared one, the release by one socket would
    // also drop the other's hold.
    EXPECT_NE(clients[0], clients[1]);
    two.send(R"({"type":"meter","on":false})");
    EXPECT_TRUE(test::eventually([&] { return t.s.controller->inputMeters().size() == 1; }));
    // Closing the one that still holds it releases it; the other's state is untouched.
    one->close();
    one.reset();
    EXPECT_TRUE(test::eventually([&] { return t.s.controller->inputMeters().empty(); }));
    EXPECT_TRUE(test::eventually([&] { return t.s.controller->outputMetering() == 1; }));
    // The malformed requests were never answered and never closed the socket.
    t.s.controller->emit(PipelineEvent::Log{LogLevel::info, "weiter"});
    EXPECT_TRUE(two.read());
}

TEST(AudioSocket, SendsFramesAndHeartbeatsAndGivesTheSubscriptionBack)
{
    SocketServer t;
    t.s.controller->setPCMLanguages({"en"});
    test::TestWebSocket socket(t.s.port, "/ws-audio?lang=en");
    std::optional<AsyncStream<std::string>::Continuation> feed;
    // The feed exists only once the server has subscribed, so the condition fetches and tests it
    // in one step, leaving feed set when the wait succeeds. The lookup depends on the subscription
    // carrying exactly this id.
    ASSERT_TRUE(test::eventually(
        [&] { return (feed = t.s.controller->pcmFeed("00000000-0000-4000-8000-000000000001")).has_value(); }));
    // The braces give eight characters, zeros included. Zero bytes and bytes above 0x7F make the
    // comparison fail if the frame is cut at a null or handled as text.
    std::string frame = {'\x80', '\x3E', 0, 0, 1, 0, -1, -1};
    feed->yield(frame);
    auto got = socket.read();
    ASSERT_TRUE(got);
    EXPECT_TRUE(socket.lastWasBinary());
    EXPECT_EQ(*got, frame);
    // Heartbeats at once and then on the interval, also from a client that never sends.
    EXPECT_TRUE(test::eventually([&] { return t.s.controller->heartbeats().size() >= 3; }));
    const auto beat = t.s.controller->heartbeats().front();
    EXPECT_EQ(beat.language, "en");
    // The client name is "ws-" followed by the subscription id used for the feed above.
    EXPECT_EQ(beat.client, "ws-00000000-0000-4000-8000-000000000001");
    socket.send("wird verworfen");
    // A second frame after the client's text shows that incoming messages do not end the stream.
    feed->yield(frame);
    EXPECT_TRUE(socket.read());

    // The session ending the subscription closes the socket; the subscription still goes back.
    feed->finish();
    EXPECT_FALSE(socket.read());
    EXPECT_TRUE(test::eventually([&] { return t.s.controller->pcmUnsubscribed().size() == 1; }));
    const auto beats = t.s.controller->heartbeats().size();
    // Three intervals of 100 ms: a heartbeat timer that outlived the subscription would raise the
    // count in this time.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(t.s.controller->heartbeats().size(), beats);
}

TEST(AudioSocket, ClosesWith1003ForAnUnsafeLanguageOrOneWithoutAudio)
{
    SocketServer t;
    t.s.controller->setPCMLanguages({"en"});
    // Two unsafe codes (the second decodes to "a/b"), a missing one, and a harmless one outside
    // the PCM languages. Here the upgrade itself succeeds and the refusal comes as a close frame,
    // so the client can see a code and a reason.
    for (const char* target : {"/ws-audio?lang=..", "/ws-audio?lang=a%2Fb", "/ws-audio", "/ws-audio?lang=fr"}) {
        test::TestWebSocket socket(t.s.port, target);
        EXPECT_FALSE(socket.read()) << target;
        EXPECT_EQ(socket.closeCode(), 1003) << target;
        EXPECT_EQ(socket.closeReason(), "audio") << target;
    }
    EXPECT_TRUE(t.s.controller->pcmUnsubscribed().empty());
    EXPECT_TRUE(t.s.controller->heartbeats().empty());
}

TEST(AudioSocket, AClientMessageOverTheLimitEndsTheConnection)
{
    SocketServer t;
    t.s.controller->setPCMLanguages({"en"});
    test::TestWebSocket socket(t.s.port, "/ws-audio?lang=en");
    // The first heartbeat proves that the connection is being served before the oversized message
    // goes out.
    ASSERT_TRUE(test::eventually([&] { return !t.s.controller->heartbeats().empty(); }));
    socket.send(std::string(2000, 'x'));
    EXPECT_FALSE(socket.read());
    // The subscription must also go back when the connection ends through an error rather than a
    // normal close.
    EXPECT_TRUE(test::eventually([&] { return t.s.controller->pcmUnsubscribed().size() == 1; }));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
