/*
 * Pins down which requests pass the gate for visitors from outside and how such visitors are
 * named. Two tests ask the gate's functions directly; the other two send real requests to a
 * running server, where a peer is restricted either by tunnel headers or Host name, or by an
 * address in the guest range. A refused request gets 404 whatever token it carries, and the client
 * name shows up in the heartbeats the fake controller records.
 */
#include "server/OnlineGate.hpp"

#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "fakes/FakeLiveSessionController.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::RunningServer;

TEST(OnlineGate, RestrictedPeersMayReadOnlyTheVisitorSide)
{
    struct Case {
        HTTPMethod method;
        const char* path;
        bool allowed;
    };
    // Paths are matched by exact case, so /Index.html is refused, and a literal .. is refused even
    // under an allowed folder. HEAD passes on / as GET does, while POST /api/session and OPTIONS /
    // are refused.
    const Case cases[] = {
        {HTTPMethod::get, "/", true},
        {HTTPMethod::head, "/", true},
        {HTTPMethod::get, "/index.html", true},
        {HTTPMethod::get, "/Index.html", false},
        {HTTPMethod::get, "/app.js", true},
        {HTTPMethod::get, "/modules/sentences.js", true},
        {HTTPMethod::get, "/admin/modules/api.js", false},
        {HTTPMethod::get, "/manifest.webmanifest", true},
        {HTTPMethod::get, "/favicon.ico", true},
        {HTTPMethod::get, "/audio/de/stream.m3u8", true},
        {HTTPMethod::get, "/fonts/x.woff2", true},
        {HTTPMethod::get, "/fonts/../admin/index.html", false},
        {HTTPMethod::get, "/audio/%2e%2e/x", true}, // percent-decoding and its checks come later
        {HTTPMethod::get, "/api/session", true},
        {HTTPMethod::post, "/api/session", false},
        {HTTPMethod::get, "/ws", true},
        {HTTPMethod::get, "/ws-audio", true},
        {HTTPMethod::get, "/admin/", false},
        {HTTPMethod::post, "/api/login", false},
        {HTTPMethod::get, "/api/status", false},
        {HTTPMethod::get, "/api/v1/status", false},
        {HTTPMethod::get, "/API/V1/status", false},
        {HTTPMethod::get, "/MCP", false},
        {HTTPMethod::get, "/mcp/x", false},
        {HTTPMethod::get, "/api/events", false},
        {HTTPMethod::get, "/api/regie/live", false},
        {HTTPMethod::options, "/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(OnlineGate::allowed(c.method, c.path), c.allowed) << c.path;
}

TEST(OnlineGate, TunnelMarksAndClientIdentity)
{
    auto request = [](std::vector<HTTPHeader> headers) {
        Request r;
        r.headers = std::move(headers);
        return r;
    };
    // The header's presence is enough, even with an empty value, and its name is matched without
    // regard to case.
    EXPECT_TRUE(OnlineGate::isOnline(request({{"cf-connecting-ip", ""}})));
    EXPECT_TRUE(OnlineGate::isOnline(request({{"CF-RAY", "abc"}})));
    // Here the mark is a host name that begins with the label online, in upper or lower case;
    // online further along does not count.
    EXPECT_TRUE(OnlineGate::isOnline(request({{"Host", "ONLINE.kirche.de"}})));
    EXPECT_FALSE(OnlineGate::isOnline(request({{"Host", "kirche.online.de"}})));
    EXPECT_FALSE(OnlineGate::isOnline(request({})));
    EXPECT_EQ(OnlineGate::clientID(request({{"Cf-Connecting-IP", "203.0.113.9"}}), "10.0.0.1"), "online:203.0.113.9");
    // An empty header value names nobody, so the peer's own address is used.
    EXPECT_EQ(OnlineGate::clientID(request({{"Cf-Connecting-IP", ""}}), "10.0.0.1"), "10.0.0.1");
}

// guest must be declared before s: members are built in that order, and the setup function given
// to s copies guest into the configuration. Sharing the object lets a test change the guest
// settings while the server runs.
struct GateServer {
    std::shared_ptr<GuestNetwork> guest = std::make_shared<GuestNetwork>([] { return AddressSnapshot{}; }, 3.0);
    RunningServer s{RunningServer::Setup{[this](LiveServerConfig& c) { c.guestNetwork = guest; }, {}}};
    GateServer()
    {
        test::writeText(s.webRoot / "index.html", "<html>");
        s.setTokens({{"admin", Role::admin}});
    }
};

TEST(OnlineGate, TunnelRequestsSeeOnlyTheVisitorSide)
{
    GateServer g;
    const std::vector<std::string> tunnel = {"Cf-Connecting-IP: 203.0.113.9"};
    EXPECT_EQ(test::get(g.s.port, "/", tunnel).status, 200);
    EXPECT_EQ(test::get(g.s.port, "/api/session", tunnel).status, 200);
    // A valid admin token changes nothing: the refusal is 404 with an empty body, not the 401 or
    // 403 of a role check.
    for (const char* path : {"/admin/", "/api/status", "/api/v1/status", "/Index.html", "/api/me"}) {
        auto r = test::get(g.s.port, path, {"Cf-Ray: 1", "Authorization: Bearer admin"});
        EXPECT_EQ(r.status, 404) << path;
        EXPECT_EQ(r.body, "") << path;
        EXPECT_EQ(r.header("server"), "KelvaneLive");
    }
    EXPECT_EQ(test::post(g.s.port, "/api/login", "{}", tunnel).status, 404);
    EXPECT_EQ(test::post(g.s.port, "/api/session", "", tunnel).status, 404);
    // The heartbeat of a tunnel visitor names the visitor.
    test::get(g.s.port, "/audio/de/stream.m3u8", tunnel);
    const auto beats = g.s.controller->heartbeats();
    ASSERT_FALSE(beats.empty());
    EXPECT_EQ(beats.back().client, "online:203.0.113.9");
    // From the own network every route passes the gate and roles decide.
    EXPECT_EQ(test::get(g.s.port, "/api/me").status, 401);
    EXPECT_EQ(
        test::sendRaw(g.s.port, "GET /api/me HTTP/1.1\r\nHost: ONLINE.kirche.de\r\nConnection: close\r\n\r\n").status,
        404);
}

TEST(OnlineGate, GuestPeersAreTreatedLikeTheTunnel)
{
    GateServer g;
    GuestNetSettings s;
    s.enabled = true;
    s.mode = "range";
    // Covers the loopback address the test client connects from, so after apply its requests count
    // as a guest's.
    s.ranges = {"127.0.0.0/8"};
    g.guest->apply(s);
    EXPECT_EQ(test::get(g.s.port, "/").status, 200);
    EXPECT_EQ(test::get(g.s.port, "/api/me", {"Authorization: Bearer admin"}).status, 404);
    test::get(g.s.port, "/audio/de/stream.m3u8");
    // A guest without a tunnel header is named by the bare address, with no online: prefix.
    EXPECT_EQ(g.s.controller->heartbeats().back().client, "127.0.0.1");

    EXPECT_EQ(test::upgrade(g.s.port, "/api/events", {"Authorization: Bearer admin"}).status, 404);
    EXPECT_EQ(test::upgrade(g.s.port, "/api/v1/ws", {"Authorization: Bearer admin"}).status, 404);
    EXPECT_EQ(test::upgrade(g.s.port, "/api/regie/live", {"Authorization: Bearer admin"}).status, 404);
    test::TestWebSocket visitor(g.s.port, "/ws?lang=en");
    EXPECT_TRUE(visitor.read());
    // Polled, since the server may count the visitor a moment after the handshake.
    EXPECT_TRUE(test::eventually([&] { return g.guest->status().phonesGuest == 1; }));
    visitor.close();
    EXPECT_TRUE(test::eventually([&] { return g.guest->status().phonesGuest == 0; }));

    // Default settings lift the guest restriction without a restart: the request refused with 404
    // above now returns 200.
    g.guest->apply(GuestNetSettings{});
    EXPECT_EQ(test::get(g.s.port, "/api/me", {"Authorization: Bearer admin"}).status, 200);
    test::TestWebSocket local(g.s.port, "/ws?lang=en");
    EXPECT_TRUE(local.read());
    EXPECT_TRUE(test::eventually([&] { return g.guest->status().phonesLocal == 1; }));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
