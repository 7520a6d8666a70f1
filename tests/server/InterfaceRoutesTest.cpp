/*
 * Starts a running server around a fake session controller and drives the interface routes over
 * HTTP, checking what the client gets back against the changes the controller recorded. Two paths
 * are covered: /api/audio/interface, changed with POST, and /api/v1/interface, changed with PUT.
 * Every test builds its own InterfaceServer, so recorded changes and an injected failure never
 * carry over from one test to the next.
 */
#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeLiveSessionController.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::RunningServer;

const std::vector<std::string> technician{"Authorization: Bearer technik"};

struct InterfaceServer {
    RunningServer s;
    InterfaceServer()
    {
        // The tokens give the tests a caller below, at and above the technician role. A request
        // without a token is a separate case: it expects 401, while a known token with too low a
        // role expects 403.
        s.controller->setTokens({{"technik", Role::technician}, {"lesen", Role::read}, {"admin", Role::admin}});
        s.controller->setInterfaceDocument(R"({"devices":[],"settings":{"enabled":true}})");
    }
};

TEST(InterfaceRoutes, ReadAndChangeNeedTechnicianAndPassTheJSONThrough)
{
    InterfaceServer i;
    const int port = i.s.port;
    EXPECT_EQ(test::get(port, "/api/audio/interface").status, 401);
    EXPECT_EQ(test::get(port, "/api/audio/interface", {"Authorization: Bearer lesen"}).status, 403);
    EXPECT_EQ(test::post(port, "/api/audio/interface", "{}", {"Authorization: Bearer lesen"}).status, 403);
    EXPECT_TRUE(i.s.controller->interfaceChanges().empty());

    for (const auto& who : {technician, std::vector<std::string>{"Authorization: Bearer admin"}}) {
        auto r = test::get(port, "/api/audio/interface", who);
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(r.header("content-type"), "application/json; charset=utf-8");
        EXPECT_EQ(r.header("cache-control"), "no-store");
        EXPECT_EQ(r.body, R"({"devices":[],"settings":{"enabled":true}})");
    }

    // The body reaches the session byte for byte, also when it is no JSON.
    const std::string body = "{ \"enabled\" : false ,\"x\":1}";
    // The odd spacing would expose a parse and re-serialise on the way. The reply is the
    // controller's document, not an echo of the body sent.
    auto r = test::post(port, "/api/audio/interface", body, technician);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"devices":[],"settings":{"enabled":true}})");
    test::post(port, "/api/audio/interface", "", technician);
    EXPECT_EQ(i.s.controller->interfaceChanges(), (std::vector<std::string>{body, ""}));
}

TEST(InterfaceRoutes, TheSessionsRefusalsAndTheBodyLimit)
{
    InterfaceServer i;
    const int port = i.s.port;
    struct Case {
        ControllerError error;
        int status;
    };
    const Case cases[] = {
        {ControllerError::badRequest("Sprache xx gibt es nicht"), 400},
        {ControllerError::unavailable("Ausgang zum Interface nicht verfügbar"), 503},
    };
    for (const auto& c : cases) {
        i.s.controller->failInterfaceChanges(c.error);
        auto r = test::post(port, "/api/audio/interface", R"({"language":"xx"})", technician);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, R"({"error":{"message":")" + c.error.text() + R"("}})");
    }
    // Clears the failure first; otherwise the 503 of the last case would still be set when the
    // 4096-byte request below has to get 200.
    i.s.controller->failInterfaceChanges(std::nullopt);
    const auto before = i.s.controller->interfaceChanges().size();
    // The limit is inclusive: 4096 bytes pass, 4097 do not. Both bodies are plain spaces, so only
    // the length tells them apart.
    EXPECT_EQ(test::post(port, "/api/audio/interface", std::string(4097, ' '), technician).status, 413);
    EXPECT_EQ(i.s.controller->interfaceChanges().size(), before) << "an oversized body never reaches the session";
    EXPECT_EQ(test::post(port, "/api/audio/interface", std::string(4096, ' '), technician).status, 200);
}

TEST(InterfaceRoutes, TheAPIPathsLetReadersWatchAndTechnicianChange)
{
    InterfaceServer i;
    const int port = i.s.port;
    const std::vector<std::string> reader{"Authorization: Bearer lesen"};
    EXPECT_EQ(test::get(port, "/api/v1/interface").status, 401);
    auto r = test::get(port, "/api/v1/interface", reader);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(r.body, R"({"devices":[],"settings":{"enabled":true}})");
    // The admin page's older path stays technician only.
    EXPECT_EQ(test::get(port, "/api/audio/interface", reader).status, 403);

    r = test::put(port, "/api/v1/interface", "{}", reader);
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(r.body, R"({"error":{"message":"Rolle technik nötig"}})");
    EXPECT_EQ(test::put(port, "/api/v1/interface", std::string(4097, ' '), technician).status, 413);
    // Neither the reader's 403 nor the technician's 413 may leave a change behind, so the list is
    // still empty before the first accepted PUT.
    EXPECT_TRUE(i.s.controller->interfaceChanges().empty());
    EXPECT_EQ(test::put(port, "/api/v1/interface", "", technician).status, 200);
    // An empty body counts as a change: the list holds one empty string instead of staying empty.
    EXPECT_EQ(i.s.controller->interfaceChanges(), std::vector<std::string>{""});

    // A session without the outputs says so; the API does not turn it into a 500.
    i.s.controller->failInterfaceChanges(ControllerError::unavailable("Ausgang zum Interface nicht verfügbar"));
    r = test::put(port, "/api/v1/interface", "{}", technician);
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.body, R"({"error":{"message":"Ausgang zum Interface nicht verfügbar"}})");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
