// The assistant monitor, the director status at GET /api/regie and the director feed
// /api/regie/live on a real server.

#include "server/api/ControlRoom.hpp"

#include <chrono>

#include <gtest/gtest.h>

#include "core/cues/ReasoningFeed.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeLiveSessionController.hpp"
#include "server/ServerHarness.hpp"
#include "server/api/APIOperations.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using namespace std::chrono_literals;

// Each call to reasoningFeed gives out the same feed object, so an entry a test adds through the
// field reaches whoever the server subscribed.
class FeedSession : public FakeLiveSessionController {
public:
    std::shared_ptr<ReasoningFeed> feed = ReasoningFeed::create();
    Task<std::shared_ptr<ReasoningFeed>> reasoningFeed() override { co_return feed; }
};

// A running server with its intervals shortened for the test. Members are destroyed in reverse
// order, so the server is released before this struct lets go of the session.
struct ControlRoomServer {
    std::shared_ptr<FeedSession> session = std::make_shared<FeedSession>();
    std::unique_ptr<test::RunningServer> rs;
    // With the default of 60 seconds no ping falls due in a short test; the tests that look for
    // pings pass their own interval.
    explicit ControlRoomServer(bool withFeed, std::chrono::milliseconds statusEvery = 20ms,
                               std::chrono::milliseconds pingEvery = 60s)
    {
        test::RunningServer::Setup setup;
        // Only with a feed does the session take the controller roles. Otherwise the configuration
        // stays as the harness made it and the session is not wired in.
        if (withFeed)
            setup.configure = [this](LiveServerConfig& config) { config.roles = ControllerRoles::of(session); };
        setup.prepare = [statusEvery, pingEvery](LiveServer& server) {
            server.apiShared().statusEvery = statusEvery;
            server.apiShared().pingEvery = pingEvery;
        };
        rs = std::make_unique<test::RunningServer>(setup);
        // Both controllers get the same tokens, so "t" and "a" work whichever of them the server
        // asks. The casts give the braced list a single element type.
        for (FakeLiveSessionController* c : {static_cast<FakeLiveSessionController*>(rs->controller.get()),
                                             static_cast<FakeLiveSessionController*>(session.get())})
            c->setTokens({{"t", Role::technician}, {"a", Role::admin}});
    }
    int port() const { return rs->port; }
    AssistantMonitor& monitor() { return rs->server->apiShared().monitor; }
};

// A read that yields no text becomes a null JSON, which matches none of the message types the
// tests look for.
JSON readJSON(test::TestWebSocket& socket)
{
    const auto text = socket.read();
    return text ? JSON::parse(*text) : JSON();
}

TEST(ControlRoomTest, MonitorStartsEmptyAndCountsTokenClients)
{
    AssistantMonitor m;
    EXPECT_EQ(m.statusObject(), JSON::parse(R"({"verbindungen":[],"mitToken":0,"seit":null,"gezeigtAnzahl":0})"));
    const auto first = m.connect({"sse", Role::admin, true, 20});
    m.connect({"ws", Role::read, false, 10});
    JSON two = m.statusObject();
    EXPECT_EQ(two["mitToken"], 1);
    // The time is that of the client with a token, 20, and not the earlier 10 of the client
    // without one.
    EXPECT_EQ(two["seit"], 20);
    // The list is ordered by time and not by arrival: the client that connected second, at 10,
    // stands first.
    EXPECT_EQ(two["verbindungen"][0]["seit"], 10);
    EXPECT_EQ(two["verbindungen"][1]["rolle"], "admin");
    m.disconnect(first);
    EXPECT_EQ(m.statusObject()["mitToken"], 0);
    // The other client is still connected, but without a token it keeps no time alive.
    EXPECT_EQ(m.statusObject()["seit"], nullptr);
    // Two connects and one disconnect make three; reading the status in between does not count as
    // a change.
    EXPECT_EQ(m.currentVersion(), 3u);
    // A repeated disconnect and an unknown id must leave the version alone, or the pusher would
    // send a status in which nothing is new.
    m.disconnect(first);
    m.disconnect(99);
    EXPECT_EQ(m.currentVersion(), 3u);

    // The two absent values must still appear in the status, as null.
    m.shownReported("e1", std::nullopt, std::nullopt, 5);
    m.runningOrderReported(4, {"Stelle fehlt"}, 6);
    const JSON after = m.statusObject();
    EXPECT_EQ(after["letzteGezeigt"], JSON::parse(R"({"id":"e1","teil":null,"t":5,"assistantT":null})"));
    EXPECT_EQ(after["gezeigtAnzahl"], 1);
    EXPECT_EQ(after["ablaufEmpfangen"], JSON::parse(R"({"t":6,"eintraege":4,"warnungen":["Stelle fehlt"]})"));
}

// The regular send counts ticks from the start. The change at tick 4 goes out at once but does not
// move the next regular one to 19; it stays at 15, then 30, with the version unchanged.
TEST(ControlRoomTest, PusherSendsOnChangeAndEveryFifteenthTick)
{
    AssistantMonitor m;
    ControlRoom::Pusher push{m.currentVersion(), 0};
    std::vector<int> sent;
    for (int tick = 1; tick <= 30; ++tick) {
        if (tick == 4) m.connect({"sse", Role::read, false, 1});
        if (push.tick(m)) sent.push_back(tick);
    }
    EXPECT_EQ(sent, (std::vector<int>{4, 15, 30}));
}

TEST(ControlRoomTest, SnapshotNeedsAdminAndShowsTokensAndOrder)
{
    ControlRoomServer s(false);
    // The snapshot says only whether a token is set: a text and a bare true both come out as true,
    // and the text itself is not sent.
    s.rs->controller->setSettings(JSON{{"tokens", {{"control", "geheim"}, {"admin", true}, {"read", ""}}}});
    // No token at all gives 401, while a known token whose role is too low gives 403.
    EXPECT_EQ(test::get(s.port(), "/api/regie").status, 401);
    EXPECT_EQ(test::get(s.port(), "/api/regie", {"Authorization: Bearer t"}).status, 403);
    const auto reply = test::get(s.port(), "/api/regie", {"Authorization: Bearer a"});
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("cache-control"), "no-store");
    const JSON snapshot = JSON::parse(reply.body);
    EXPECT_EQ(snapshot["tokens"], JSON::parse(R"({"steuern":true,"alles":true,"lesen":false})"));
    // Without a feed the list is empty but present, so a reader needs no special case.
    EXPECT_EQ(snapshot["denken"], JSON::array());
    EXPECT_EQ(snapshot["puffer"], 50);
    EXPECT_EQ(snapshot["ablauf"]["eintraege"], 0);
    EXPECT_EQ(snapshot["ablauf"]["titel"], nullptr);
    EXPECT_EQ(snapshot["verbindungen"]["mitToken"], 0);
}

TEST(ControlRoomTest, UpgradeNeedsAdmin)
{
    ControlRoomServer s(false);
    EXPECT_NE(test::upgrade(s.port(), "/api/regie/live", {"Authorization: Bearer t"}).status, 101);
    EXPECT_NE(test::upgrade(s.port(), "/api/regie/live").status, 101);
    // The login cookie from another site's page opens no feed.
    const std::string cookie =
        "Cookie: " + std::string(LiveServer::cookieName) + "=" + s.rs->server->sessions().create(Role::admin);
    EXPECT_NE(test::upgrade(s.port(), "/api/regie/live", {cookie, "Origin: http://evil.example"}).status, 101);
    EXPECT_NE(test::upgrade(s.port(), "/api/regie/live", {cookie, "Origin: null"}).status, 101);
    // The same cookie without an Origin header is accepted, which shows that the two refusals
    // above come from the origin and not from the login.
    test::TestWebSocket own(s.port(), "/api/regie/live", {cookie});
    EXPECT_EQ(readJSON(own)["type"], "regie");
}

TEST(ControlRoomTest, FeedSendsStatusEntriesAndPings)
{
    ControlRoomServer s(true, 20ms, 30ms);
    // Added before the socket opens, this entry has to arrive inside the first message.
    s.session->feed->add(ReasoningEntry(1.5, ReasoningEntry::Kind::cueDirector));
    test::TestWebSocket socket(s.port(), "/api/regie/live", {"Authorization: Bearer a"});
    const JSON first = readJSON(socket);
    EXPECT_EQ(first["type"], "regie");
    ASSERT_EQ(first["denken"].size(), 1u);
    EXPECT_EQ(first["denken"][0]["art"], "regie");
    EXPECT_TRUE(first.contains("verbindungen"));
    // The next entry is added only once the subscription stands, so that it has a subscriber to go
    // to.
    ASSERT_TRUE(test::eventually([&] { return s.session->feed->subscriberCount() == 1; }));

    s.session->feed->add(ReasoningEntry(2, ReasoningEntry::Kind::cue));
    s.monitor().connect({"sse", Role::read, true, 3});
    bool reasoning = false, ping = false, status = false;
    // Entries, pings and statuses come in no fixed order, so up to 50 messages are read until each
    // kind has been seen once.
    for (int i = 0; i < 50 && !(reasoning && ping && status); ++i) {
        const JSON m = readJSON(socket);
        if (m["type"] == "denk") {
            reasoning = true;
            EXPECT_EQ(m["e"]["n"], 2);
        }
        if (m["type"] == "ping") ping = true;
        // Statuses sent before the connect still count 0 clients and are passed over. Later
        // statuses leave out the entries, which the first message carried.
        if (m["type"] == "regie" && m["verbindungen"]["mitToken"] == 1) {
            status = true;
            EXPECT_FALSE(m.contains("denken"));
        }
    }
    EXPECT_TRUE(reasoning);
    EXPECT_TRUE(ping);
    EXPECT_TRUE(status);
    socket.close();
    // The server notices the close in its own time, hence the polling. A subscription that
    // outlived its socket would keep the count at 1.
    EXPECT_TRUE(test::eventually([&] { return s.session->feed->subscriberCount() == 0; }));
}

TEST(ControlRoomTest, WithoutFeedStatusAndPingsStillCome)
{
    ControlRoomServer s(false, 20ms, 20ms);
    test::TestWebSocket socket(s.port(), "/api/regie/live", {"Authorization: Bearer a"});
    EXPECT_EQ(readJSON(socket)["denken"], JSON::array());
    bool ping = false;
    // Statuses fall due as often as pings here, so several messages may have to be read before one
    // is a ping.
    for (int i = 0; i < 20 && !ping; ++i) ping = readJSON(socket)["type"] == "ping";
    EXPECT_TRUE(ping);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
