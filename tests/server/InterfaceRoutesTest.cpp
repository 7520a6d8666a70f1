#include <gtest/gtest.h>

#include "ServerHarness.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::RunningServer;

const std::vector<std::string> technik{"Authorization: Bearer technik"};

struct InterfaceServer {
    RunningServer s;
    InterfaceServer()
    {
        s.controller->setTokens({{"technik", Role::technik}, {"lesen", Role::read}, {"admin", Role::admin}});
        s.controller->setInterfaceDocument(R"({"devices":[],"settings":{"enabled":true}})");
    }
};

TEST(InterfaceRoutes, ReadAndChangeNeedTechnikAndPassTheJSONThrough)
{
    InterfaceServer i;
    const int port = i.s.port;
    EXPECT_EQ(test::get(port, "/api/audio/interface").status, 401);
    EXPECT_EQ(test::get(port, "/api/audio/interface", {"Authorization: Bearer lesen"}).status, 403);
    EXPECT_EQ(test::post(port, "/api/audio/interface", "{}", {"Authorization: Bearer lesen"}).status, 403);
    EXPECT_TRUE(i.s.controller->interfaceChanges().empty());

    for (const auto& who : {technik, std::vector<std::string>{"Authorization: Bearer admin"}}) {
        auto r = test::get(port, "/api/audio/interface", who);
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(r.header("content-type"), "application/json; charset=utf-8");
        EXPECT_EQ(r.header("cache-control"), "no-store");
        EXPECT_EQ(r.body, R"({"devices":[],"settings":{"enabled":true}})");
    }

    // The body reaches the session byte for byte, also when it is no JSON.
    const std::string body = "{ \"enabled\" : false ,\"x\":1}";
    auto r = test::post(port, "/api/audio/interface", body, technik);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"devices":[],"settings":{"enabled":true}})");
    test::post(port, "/api/audio/interface", "", technik);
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
        auto r = test::post(port, "/api/audio/interface", R"({"language":"xx"})", technik);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, R"({"error":{"message":")" + c.error.text() + R"("}})");
    }
    i.s.controller->failInterfaceChanges(std::nullopt);
    const auto before = i.s.controller->interfaceChanges().size();
    EXPECT_EQ(test::post(port, "/api/audio/interface", std::string(4097, ' '), technik).status, 413);
    EXPECT_EQ(i.s.controller->interfaceChanges().size(), before) << "an oversized body never reaches the session";
    EXPECT_EQ(test::post(port, "/api/audio/interface", std::string(4096, ' '), technik).status, 200);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
