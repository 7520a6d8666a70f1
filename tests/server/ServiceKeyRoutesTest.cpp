// The service-key routes on a real server, with a keychain of the test's own and the key
// test against a fake vendor on loopback.

#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "core/coupling/Coupling.hpp"
#include "core/secrets/MemorySecretStore.hpp"
#include "core/secrets/ServiceKeys.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeHTTPServer.hpp"
#include "fakes/FakeLiveSessionController.hpp"
#include "fakes/FakeSecretStore.hpp"
#include "fakes/FakeSibling.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::RunningServer;

const std::string admin = "Authorization: Bearer admin";
// The coupling password a sibling app signs its requests with.
const auto couplingKey = KelvaneCoupling::Key::offRawData(std::string(32, 'k'));
const std::string goodKey = "sk-ant-abcdefgh";

struct ServiceKeysServer {
    std::map<std::string, std::string> env;
    test::FakeHTTPServer vendor;
    std::shared_ptr<test::FakeSecretStore> keychain = std::make_shared<test::FakeSecretStore>();
    std::shared_ptr<ServiceKeys> serviceKeys;
    std::unique_ptr<RunningServer> rs;

    explicit ServiceKeysServer(bool kanzelfunk = false)
    {
        ServiceKeys::Config config;
        config.environment = [this](std::string_view name) -> std::optional<std::string> {
            auto it = env.find(std::string(name));
            if (it == env.end()) return std::nullopt;
            return it->second;
        };
        config.kanzelfunk = kanzelfunk;
        config.keychain = keychain;
        config.memory = std::make_shared<MemorySecretStore>();
        config.claudeBaseURL = vendor.url("/");
        config.elevenBaseURL = vendor.url("/");
        serviceKeys = std::make_shared<ServiceKeys>(std::move(config));
        rs = std::make_unique<RunningServer>(RunningServer::Setup{[this](LiveServerConfig& c) {
                                                                      c.serviceKeyStore = serviceKeys;
                                                                      c.coupling = Coupling::withKey(couplingKey);
                                                                  },
                                                                  nullptr});
        rs->controller->setTokens({{"admin", Role::admin}, {"technik", Role::technician}});
    }
    int port() const { return rs->port; }
    FakeLiveSessionController& session() { return *rs->controller; }
    // Every text the server showed: answers and log lines.
    std::string seen;
    test::HTTPReply call(const std::string& method, const std::string& path, const std::string& body,
                         const std::vector<std::string>& headers = {admin})
    {
        auto r = method == "GET"   ? test::get(port(), path, headers)
                 : method == "PUT" ? test::put(port(), path, body, headers)
                                   : test::post(port(), path, body, headers);
        seen += r.body;
        return r;
    }
    std::string logged() const
    {
        std::string out;
        for (const auto& l : rs->controller->notedLines()) out += l.message + "\n";
        return out;
    }
};

std::string errorText(const test::HTTPReply& r)
{
    const JSON body = JSON::parse(r.body, nullptr, false);
    if (!body.is_object() || !body.contains("error")) return "<" + r.body + ">";
    return body["error"]["message"].get<std::string>();
}

TEST(ServiceKeyRoutes, TheListShowsSourcesAndTheMCPBlock)
{
    ServiceKeysServer d;
    EXPECT_EQ(d.call("GET", "/api/v1/dienste", "", {}).status, 401);
    EXPECT_EQ(errorText(d.call("GET", "/api/v1/dienste", "", {"Authorization: Bearer technik"})), "Rolle admin nötig");

    d.session().setSettings(JSON{{"tokens", {{"admin", ""}}}});
    d.env["KELVANELIVE_ELEVEN_KEY"] = "sk_from_the_environment";
    auto r = d.call("GET", "/api/v1/dienste", "");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(r.header("cache-control"), "no-store");
    const auto entry = [](ServiceKeys::Kind art, bool isSet, ServiceKeys::Source source) {
        return JSON{{"id", ServiceKeys::rawValue(art)},        {"name", ServiceKeys::name(art)},
                    {"zweck", ServiceKeys::purpose(art)},      {"gesetzt", isSet},
                    {"link", ServiceKeys::link(art)},          {"platzhalter", ServiceKeys::placeholder(art)},
                    {"quelle", ServiceKeys::rawValue(source)}, {"quelleText", ServiceKeys::text(source)}};
    };
    const JSON expected{{"dienste",
                         {entry(ServiceKeys::Kind::claude, false, ServiceKeys::Source::missing),
                          entry(ServiceKeys::Kind::elevenlabs, true, ServiceKeys::Source::fromEnvironment)}},
                        {"mcp", {{"doku", "/api/v1/docs/mcp"}, {"pfad", "/mcp"}, {"tokenGesetzt", false}}}};
    // Compact with sorted keys, as the API writes.
    EXPECT_EQ(r.body, expected.dump());
    EXPECT_NE(r.body.find(R"("platzhalter":"sk-ant-…")"), std::string::npos);
    EXPECT_NE(r.body.find(R"("zweck":"Übersetzung")"), std::string::npos);

    d.session().setSettings(JSON{{"tokens", {{"admin", "geheim"}}}});
    EXPECT_EQ(JSON::parse(d.call("GET", "/api/v1/dienste", "").body)["mcp"]["tokenGesetzt"], true);
    EXPECT_EQ(d.seen.find("sk_from_the_environment"), std::string::npos) << "no key in any answer";
}

TEST(ServiceKeyRoutes, AKeyIsRefusedUnlessItComesCleanlyFromTheAdmin)
{
    ServiceKeysServer d;
    struct Case {
        const char* what;
        std::string path;
        std::string body;
        std::vector<std::string> headers;
        int status;
        std::string message;
    };
    const std::string key = R"({"schluessel":")" + goodKey + R"("})";
    const std::vector<Case> cases{
        {"no login", "/api/v1/dienste/claude", key, {}, 401, "Anmeldung nötig"},
        {"technik", "/api/v1/dienste/claude", key, {"Authorization: Bearer technik"}, 403, "Rolle admin nötig"},
        {"relayed by the hub, even with the admin's token", "/api/v1/dienste/claude", key,
         [&] {
             auto h = test::signedHeads(couplingKey, "PUT", "/api/v1/dienste/claude", key);
             h.push_back(admin);
             return h;
         }(),
         403, "Schlüssel nur über die Admin-Seite"},
        {"a name in another case",
         "/api/v1/dienste/Claude",
         key,
         {admin},
         404,
         "Dienst unbekannt (claude, elevenlabs)"},
        {"an unknown service", "/api/v1/dienste/openai", key, {admin}, 404, "Dienst unbekannt (claude, elevenlabs)"},
        {"no JSON", "/api/v1/dienste/claude", "schluessel=abc", {admin}, 400, "schluessel fehlt"},
        {"no text", "/api/v1/dienste/claude", R"({"schluessel":12345678})", {admin}, 400, "schluessel fehlt"},
        {"a list", "/api/v1/dienste/claude", "[" + key + "]", {admin}, 400, "schluessel fehlt"},
        {"seven characters",
         "/api/v1/dienste/claude",
         R"({"schluessel":"sk-1234"})",
         {admin},
         400,
         "Schlüssel sieht nicht richtig aus"},
        {"a blank inside",
         "/api/v1/dienste/claude",
         R"({"schluessel":"sk-ant abcdefgh"})",
         {admin},
         400,
         "Schlüssel sieht nicht richtig aus"},
        {"over the limit",
         "/api/v1/dienste/claude",
         R"({"schluessel":")" + std::string(4100, 'a') + R"("})",
         {admin},
         413,
         "Anfrage zu groß (höchstens 4 KiB)"},
    };
    for (const auto& c : cases) {
        const auto r = d.call("PUT", c.path, c.body, c.headers);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(errorText(r), c.message) << c.what;
    }
    EXPECT_EQ(d.keychain->writes.load(), 0) << "a refused key leaves the stored one alone";
    EXPECT_TRUE(d.session().notedLines().empty()) << "a refused key writes no log line";

    // Eight characters without a blank inside, trimmed, are a key.
    auto r = d.call("PUT", "/api/v1/dienste/claude", R"({"schluessel":" sk-12345 ","x":1})");
    ASSERT_EQ(r.status, 200) << r.body;
    const JSON entry = JSON::parse(r.body);
    EXPECT_EQ(entry["gesetzt"], true);
    EXPECT_EQ(entry["quelle"], "schluesselbund");
    EXPECT_FALSE(entry.contains("test"));
    EXPECT_EQ(d.serviceKeys->apiKey(ServiceKeys::Kind::claude), "sk-12345");
    EXPECT_EQ(d.logged(), "Claude-Schlüssel geändert (Admin) – gilt ab dem nächsten Start der Sitzung\n");

    // An environment key stays in force and says so.
    d.env["KELVANELIVE_ELEVEN_KEY"] = "sk_environment";
    r = d.call("PUT", "/api/v1/dienste/elevenlabs", R"({"schluessel":"sk_stored_key"})");
    EXPECT_EQ(JSON::parse(r.body)["quelle"], "umgebung");

    for (const char* secret : {"sk-12345", "sk_stored_key", "sk_environment"}) {
        EXPECT_EQ(d.seen.find(secret), std::string::npos) << secret;
        EXPECT_EQ(d.logged().find(secret), std::string::npos) << secret;
    }
}

TEST(ServiceKeyRoutes, TheKeyTestAnswersWithItsVerdictAndLogsIt)
{
    ServiceKeysServer d;
    d.env["KELVANELIVE_CLAUDE_KEY"] = goodKey;
    d.vendor.enqueue({.status = 200, .body = R"({"data":[]})"});
    auto r = d.call("POST", "/api/v1/dienste/claude/test", "");
    ASSERT_EQ(r.status, 200);
    JSON entry = JSON::parse(r.body);
    EXPECT_EQ(entry["test"], (JSON{{"ok", true}, {"text", "Schlüssel gültig"}}));
    EXPECT_EQ(entry["id"], "claude");
    ASSERT_EQ(d.vendor.requests().size(), 1u);
    EXPECT_EQ(d.vendor.requests()[0].header("x-api-key"), goodKey) << "the key goes to its vendor only";

    // A failed test is no failure of the route.
    d.vendor.enqueue({.status = 401, .body = "{}"});
    r = d.call("POST", "/api/v1/dienste/claude/test", "");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(JSON::parse(r.body)["test"], (JSON{{"ok", false}, {"text", "Schlüssel ungültig"}}));
    r = d.call("POST", "/api/v1/dienste/elevenlabs/test", "");
    EXPECT_EQ(JSON::parse(r.body)["test"], (JSON{{"ok", false}, {"text", "kein Schlüssel"}}));
    EXPECT_EQ(d.session().notedLines(), (std::vector<FakeLiveSessionController::NotedLine>{
                                            {LogLevel::info, "Claude getestet: Schlüssel gültig"},
                                            {LogLevel::warning, "Claude getestet: Schlüssel ungültig"},
                                            {LogLevel::warning, "ElevenLabs getestet: kein Schlüssel"}}));

    EXPECT_EQ(errorText(d.call("POST", "/api/v1/dienste/xyz/test", "")), "Dienst unbekannt (claude, elevenlabs)");
    EXPECT_EQ(d.call("POST", "/api/v1/dienste/claude/test", "", {"Authorization: Bearer technik"}).status, 403);
    EXPECT_EQ(d.seen.find(goodKey), std::string::npos);
}

TEST(ServiceKeyRoutes, TheProductEditionNeedsNoOwnKeys)
{
    ServiceKeysServer d(true);
    auto r = d.call("GET", "/api/v1/dienste", "");
    EXPECT_EQ(r.body, R"({"dienste":[],"mcp":{"doku":"/api/v1/docs/mcp","pfad":"/mcp","tokenGesetzt":false}})");
    r = d.call("PUT", "/api/v1/dienste/claude", R"({"schluessel":"sk-ant-abcdefgh"})");
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(errorText(r), "Keine eigenen Schlüssel nötig – Übersetzung und Stimmen laufen über das Konto");
    // The test is still answered.
    EXPECT_EQ(JSON::parse(d.call("POST", "/api/v1/dienste/claude/test", "").body)["test"]["text"], "kein Schlüssel");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
