// The Vuvezivir remote routes against the real session, beside their tests against the scripted
// controller (tests/server/RemoteRoutesTest.cpp).

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "core/control/RemoteController.hpp"
#include "core/util/JSON.hpp"
#include "engine/SessionRig.hpp"
#include "server/LiveServerConfig.hpp"
#include "server/ServerHarness.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// A server whose routes go to a real live session; the test thread drives the session while a
// request waits for its answer on a thread of its own.
struct SessionServer {
    test::SessionRig rig;
    std::unique_ptr<test::RunningServer> server;
    std::string token;

    explicit SessionServer(const std::string& settings = "")
    {
        rig.build(settings);
        rig.await([this]() -> boost::asio::awaitable<void> {
            token = co_await rig.session->roles().get<RemoteController>()->remoteToken();
        });
        auto configure = [roles = rig.session->roles()](LiveServerConfig& c) { c.roles = roles; };
        // The server asks the session as it starts: the session is driven meanwhile.
        whileDriven(
            [&] { server = std::make_unique<test::RunningServer>(test::RunningServer::Setup{configure, nullptr}); });
    }

    void whileDriven(const std::function<void()>& work)
    {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            work();
            done = true;
        });
        const bool finished = rig.runUntil([&] { return done.load(); });
        worker.join();
        EXPECT_TRUE(finished);
    }
    ~SessionServer()
    {
        whileDriven([&] { server.reset(); });
    }

    test::HTTPReply ask(const std::function<test::HTTPReply(int port)>& call)
    {
        std::optional<test::HTTPReply> reply;
        const int port = server->port;
        whileDriven([&] { reply = call(port); });
        return reply.value_or(test::HTTPReply{});
    }
    test::HTTPReply get(const std::string& target)
    {
        return ask([&](int port) { return test::get(port, target); });
    }
    test::HTTPReply post(const std::string& target, const std::vector<std::string>& headers = {})
    {
        return ask([&](int port) { return test::post(port, target, "", headers); });
    }
};

TEST(RemoteRoutesSession, TheRemoteActionsReachTheRealSession)
{
    SessionServer s;
    ASSERT_EQ(s.token.size(), 24u);
    struct Case {
        std::string method, path;
        int status;
        std::string body;
    };
    // A session without a running service: pausing changes nothing, the modes do.
    const std::string idle = R"("cards":[],"costPerMinute":0.0,"detected":)";
    const std::vector<Case> cases{
        {"GET", "/api/remote/status", 200, ""},
        {"POST", "/api/remote/toggle-pause", 200, ""},
        {"GET", "/api/remote/pause", 200, ""},
        {"POST", "/api/remote/female", 200, ""},
        {"GET", "/api/remote/auto", 200, ""},
        {"POST", "/api/remote/speaker/niemand", 400, R"({"error":{"message":"Sprecher unbekannt"}})"},
        {"GET", "/api/remote/Pause", 400, R"({"error":{"message":"Unbekannte Aktion „Pause“"}})"},
        {"GET", "/api/remote/cards", 200, R"({"cards":[],"currentID":null})"},
        {"GET", "/api/remote/photo/niemand", 404, R"({"error":{"message":"kein Foto"}})"},
    };
    for (const auto& c : cases) {
        const std::string target = c.path + "?token=" + s.token;
        const auto reply = c.method == "GET" ? s.get(target) : s.post(target);
        EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path;
        if (!c.body.empty()) {
            EXPECT_EQ(reply.body, c.body) << c.method << " " << c.path;
            continue;
        }
        EXPECT_NE(reply.body.find(idle), std::string::npos) << c.path << ": " << reply.body;
        const JSON doc = JSON::parse(reply.body);
        EXPECT_EQ(doc.size(), 11u) << c.path;
        EXPECT_FALSE(doc["live"].get<bool>());
        EXPECT_FALSE(doc["paused"].get<bool>());
        EXPECT_EQ(doc["mode"], c.path == "/api/remote/female" ? "female" : "auto") << c.path;
    }
    // The session's own token is the only one.
    EXPECT_EQ(s.get("/api/remote/status?token=0123456789abcdef01234567").status, 401);
    EXPECT_EQ(s.get("/api/remote/cards").status, 401);
}

TEST(RemoteRoutesSession, AnAdminRenewsTheSessionsTokenAndItIsKept)
{
    SessionServer s(R"({"adminToken":"admintoken-0123456789abcdef","controlToken":"technik-0123456789abcdef"})");
    const std::string old = s.token;
    EXPECT_EQ(s.post("/api/remote-token", {"Authorization: Bearer technik-0123456789abcdef"}).status, 403);
    const auto reply = s.post("/api/remote-token", {"Authorization: Bearer admintoken-0123456789abcdef"});
    ASSERT_EQ(reply.status, 200);
    const std::string renewed = JSON::parse(reply.body).value("token", std::string());
    EXPECT_EQ(renewed.size(), 24u);
    EXPECT_NE(renewed, old);
    EXPECT_EQ(s.get("/api/remote/cards?token=" + old).status, 401);
    EXPECT_EQ(s.get("/api/remote/cards?token=" + renewed).status, 200);
    // The scripted controller forgets it; the session keeps it in its settings.
    EXPECT_EQ(JSON::parse(test::readText(s.rig.dir / "settings.json")).value("remoteToken", std::string()), renewed);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
