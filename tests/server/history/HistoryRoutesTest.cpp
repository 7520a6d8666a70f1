#include "server/history/HistoryRoutes.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "HistoryFakes.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeLiveSessionController.hpp"
#include "server/ServerHarness.hpp"
#include "server/history/HistorySourceMiddleware.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using test::HistorySession;
using test::RunningServer;

const std::string internSecret(64, 'c');

class HistoryRoutes : public ::testing::Test {
protected:
    HistoryRoutes()
        : server(RunningServer::Setup{
              [this](LiveServerConfig& c) { c.roles = ControllerRoles::of(session); },
              [](LiveServer& s) { s.accessHooks().internSecret = [] { return std::optional(internSecret); }; }})
    {
        session->setTokens({{"adm", Role::admin}, {"tech", Role::technician}, {"lesen", Role::read}});
    }

    History& history() { return server.server->history(); }
    template <class T> T onServer(asio::awaitable<T> task)
    {
        return asio::co_spawn(server.io, std::move(task), asio::use_future).get();
    }
    // Entry n changes "gain" from n-1 to n; far apart, so that none merge.
    void recordGains(int count)
    {
        for (int n = 1; n <= count; ++n)
            onServer(history().recordChange("einstellungen", JSON{{"gain", n - 1}}.dump(), JSON{{"gain", n}}.dump(),
                                            std::nullopt, HistorySource::api, 100.0 * n));
    }
    JSON history(const std::string& query, const std::string& token = "lesen")
    {
        const auto reply = test::get(server.port, "/api/v1/verlauf" + query, {"Authorization: Bearer " + token});
        EXPECT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(reply.header("cache-control"), "no-store");
        return JSON::parse(reply.body);
    }
    test::HTTPReply step(const std::string& which, std::vector<std::string> headers = {"Authorization: Bearer adm"})
    {
        return test::post(server.port, "/api/v1/" + which, "", headers);
    }

    std::shared_ptr<HistorySession> session = std::make_shared<HistorySession>();
    RunningServer server;
};

std::vector<std::int64_t> ids(const JSON& entries)
{
    std::vector<std::int64_t> out;
    for (const auto& e : entries) out.push_back(e["id"].get<std::int64_t>());
    return out;
}

TEST_F(HistoryRoutes, ListingAndItsLimit)
{
    EXPECT_EQ(test::get(server.port, "/api/v1/verlauf").status, 401);
    recordGains(3);

    const JSON two = history("?limit=2");
    EXPECT_EQ(ids(two["eintraege"]), (std::vector<std::int64_t>{3, 2}));
    EXPECT_EQ(two["widerrufen"], JSON::parse(R"({"id":3,"was":"Einstellungen: gain","bereich":"einstellungen"})"));
    EXPECT_TRUE(two["wiederholen"].is_null());
    EXPECT_EQ(two["schritte"], 3);
    EXPECT_EQ(two["grenze"], 200);
    EXPECT_EQ(two["bereiche"].size(), 10u);
    const JSON& entry = two["eintraege"][0];
    EXPECT_EQ(entry["bereichTitel"], "Einstellungen");
    EXPECT_EQ(entry["quelle"], "api");
    EXPECT_EQ(entry["alt"], JSON::parse(R"({"gain":2})"));
    EXPECT_FALSE(entry.contains("signatur"));

    const JSON none = history("?limit=0");
    EXPECT_TRUE(none["eintraege"].empty());
    EXPECT_EQ(none["widerrufen"]["id"], 3);
    for (const char* query : {"?limit=500", "?limit=abc", "", "?limit=99999999999999999999"})
        EXPECT_EQ(history(query)["eintraege"].size(), 3u) << query;
    EXPECT_TRUE(history("?limit=-3")["eintraege"].empty());

    // An undone entry is listed as the next redo.
    ASSERT_EQ(step("undo").status, 200);
    const JSON after = history("?limit=0");
    EXPECT_EQ(after["wiederholen"]["id"], 3);
    EXPECT_TRUE(after["wiederholbar"].empty());
    EXPECT_EQ(ids(history("")["wiederholbar"]), std::vector<std::int64_t>{3});
}

TEST_F(HistoryRoutes, AnEntryOfAnAreaNoLongerThereHasNoTitleAndCannotBeUndone)
{
    onServer(history().recordChange("hinweise", R"({"hints":"a"})", R"({"hints":"b"})", std::nullopt,
                                    HistorySource::human, 1));
    history().disconnect("hinweise");
    const JSON listed = history("");
    ASSERT_EQ(listed["eintraege"].size(), 1u);
    EXPECT_FALSE(listed["eintraege"][0].contains("bereichTitel"));

    const auto refused = step("undo");
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(JSON::parse(refused.body)["error"]["message"], "Bereich hinweise ist gerade nicht verfügbar");
    EXPECT_TRUE(session->logLines().empty());
}

TEST_F(HistoryRoutes, StepsNeedTheAdminRole)
{
    recordGains(1);
    EXPECT_EQ(step("undo", {}).status, 401);
    const auto refused = step("undo", {"Authorization: Bearer tech"});
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(JSON::parse(refused.body)["error"]["message"], "Rolle admin nötig");
    EXPECT_EQ(history("")["schritte"], 1);
}

TEST_F(HistoryRoutes, NothingToDoIsNoFailure)
{
    const auto reply = step("undo");
    ASSERT_EQ(reply.status, 200);
    const JSON body = JSON::parse(reply.body);
    EXPECT_EQ(body["ok"], false);
    EXPECT_EQ(body["hinweis"], "Nichts zum Rückgängigmachen");
    EXPECT_TRUE(body["widerrufen"].is_null());
    EXPECT_EQ(body["schritte"], 0);
    EXPECT_FALSE(body.contains("eintraege") || body.contains("wiederholbar") || body.contains("was"));
    EXPECT_EQ(JSON::parse(step("redo").body)["hinweis"], "Nichts zum Wiederholen");
}

TEST_F(HistoryRoutes, UndoAndRedoAnswerAndLogWithTheRequestsSource)
{
    session->setSettings(JSON::parse(R"({"gain":2})"));
    recordGains(2);

    const auto undone = step("undo");
    ASSERT_EQ(undone.status, 200) << undone.body;
    const JSON u = JSON::parse(undone.body);
    EXPECT_EQ(u["ok"], true);
    EXPECT_EQ(u["was"], "Einstellungen: gain");
    EXPECT_EQ(u["bereich"], "einstellungen");
    EXPECT_EQ(u["hinweis"], "Einstellungen: gain rückgängig gemacht");
    EXPECT_EQ(u["widerrufen"]["id"], 1);
    EXPECT_EQ(u["wiederholen"]["id"], 2);
    EXPECT_EQ(session->settings(), JSON::parse(R"({"gain":1})"));

    const JSON r = JSON::parse(step("redo", {"Authorization: Bearer adm", "X-Kelvane-Quelle: claude"}).body);
    EXPECT_EQ(r["hinweis"], "Einstellungen: gain wiederholt");
    EXPECT_TRUE(r["wiederholen"].is_null());
    EXPECT_EQ(session->settings(), JSON::parse(R"({"gain":2})"));

    EXPECT_EQ(session->logLines(), (std::vector<std::string>{"Verlauf: Einstellungen: gain rückgängig gemacht (API)",
                                                             "Verlauf: Einstellungen: gain wiederholt (Claude)"}));
}

// The source of a request, first rule first.
struct SourceCase {
    const char* name;
    const char* target;
    std::vector<HTTPHeader> headers;
    HistorySource source;
};

class ChangeSource : public ::testing::TestWithParam<SourceCase> {};

TEST_P(ChangeSource, FollowsTheFirstRuleThatApplies)
{
    const auto& c = GetParam();
    Request request;
    request.target = c.target;
    request.headers = c.headers;
    EXPECT_EQ(HistorySourceMiddleware{internSecret}.source(request), c.source);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeSource,
    ::testing::Values(
        SourceCase{"namedSourceIsLowerCased", "/api/settings", {{"X-Kelvane-Quelle", "Claude"}}, HistorySource::claude},
        SourceCase{"headerNameWithoutCase", "/api/settings", {{"x-kelvane-quelle", "MCP"}}, HistorySource::mcp},
        SourceCase{"unknownNameIgnored", "/mcp", {{"X-Kelvane-Quelle", "roboter"}}, HistorySource::mcp},
        SourceCase{"namedBeatsThePath", "/mcp", {{"X-Kelvane-Quelle", "app"}}, HistorySource::app},
        SourceCase{"pathBeatsTheToken", "/mcp/tools", {{"Authorization", "Bearer abc"}}, HistorySource::mcp},
        SourceCase{"wrongSecretWithBearer",
                   "/api/v1/undo",
                   {{"X-Kelvane-Intern", std::string(64, 'd')}, {"Authorization", "Bearer abc"}},
                   HistorySource::api},
        SourceCase{"rightSecretWithBearer",
                   "/api/v1/undo",
                   {{"X-Kelvane-Intern", internSecret}, {"Authorization", "Bearer abc"}},
                   HistorySource::app},
        SourceCase{
            "secretInAnotherCase", "/api/v1/undo", {{"X-Kelvane-Intern", std::string(64, 'C')}}, HistorySource::human},
        SourceCase{"basicScheme", "/api/v1/undo", {{"Authorization", "Basic dTpw"}}, HistorySource::human},
        SourceCase{"bearerInCapitals", "/api/v1/undo", {{"Authorization", "BEARER abc"}}, HistorySource::api},
        SourceCase{"emptyTokenParameter", "/api/v1/verlauf?token=", {}, HistorySource::human},
        SourceCase{"tokenParameter", "/api/v1/verlauf?limit=1&token=abc", {}, HistorySource::api},
        SourceCase{"loginCookie", "/api/settings", {{"Cookie", "dirazodevoz_avivavi=abc"}}, HistorySource::human}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChangeSourceWithoutHub, AnEmptyInternHeaderIsNoApp)
{
    Request request;
    request.target = "/api/settings";
    request.headers = {{"X-Kelvane-Intern", ""}};
    EXPECT_EQ(HistorySourceMiddleware{}.source(request), HistorySource::human);
}

TEST_F(HistoryRoutes, TheMiddlewareBindsTheSourceWithTheHubsSecret)
{
    const auto middleware = historySourceMiddleware(server.server->accessHooks().internSecret);
    auto sourceOf = [&](std::vector<HTTPHeader> headers) {
        auto run = [&]() -> asio::awaitable<HistorySource> {
            Request request;
            request.target = "/api/v1/undo";
            request.headers = headers;
            LiveRequestContext context;
            HistorySource seen = HistorySource::claude;
            const Handler next = [&seen](Request&, LiveRequestContext& c) -> asio::awaitable<Response> {
                seen = HistoryContext::source(c);
                co_return Response(204);
            };
            const Response reply = co_await middleware(request, context, next);
            EXPECT_EQ(reply.status, 204);
            co_return seen;
        };
        return onServer(run());
    };
    EXPECT_EQ(sourceOf({{"X-Kelvane-Intern", internSecret}}), HistorySource::app);
    EXPECT_EQ(sourceOf({{"Authorization", "Bearer x"}}), HistorySource::api);
    EXPECT_EQ(sourceOf({}), HistorySource::human);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
