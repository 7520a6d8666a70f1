// The MCP endpoint on a real server on a loopback port: access, Origin and protocol checks,
// the JSON-RPC dispatch, the tool list against its golden file, and the tools' answers and
// refusals; the pure helpers (argument readers, transcript text, clock) by tables.

#include "server/mcp/MCP.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "core/util/JSON.hpp"
#include "fakes/FakeLiveSessionController.hpp"
#include "server/ServerHarness.hpp"
#include "server/api/APIOperations.hpp"
#include "server/format/APIFormat.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

// A session with a log folder and the speaker-by-picture settings, which the plain fake lacks.
class MCPSession : public FakeLiveSessionController {
public:
    // While this is unset, logFolder answers with no folder. It is read at the moment of the call,
    // so a test may set it after the server has started.
    std::optional<Path> folder;
    // The bodies as they reached the controller, so a test can check which arguments the tool let
    // through.
    std::vector<std::string> videoBodies;
    Task<std::optional<Path>> logFolder() override { co_return folder; }
    Task<Bytes> setVideoSpeaker(Bytes json) override
    {
        // The body is kept before the fixed answer goes back; the tool hands that answer on, which
        // is how a test sees that the call got this far.
        videoBodies.push_back(json);
        co_return R"({"ok":true})";
    }
};

// A running server with two possible controllers behind it: the plain fake that RunningServer
// owns, and session, which takes over the roles only if the features are asked for. session is
// declared before rs, so it exists when the server is built and is destroyed after it.
struct MCPServer {
    std::shared_ptr<MCPSession> session = std::make_shared<MCPSession>();
    std::unique_ptr<test::RunningServer> rs;
    explicit MCPServer(bool withFeatures = false)
    {
        test::RunningServer::Setup setup;
        // The roles move to session through the configuration. Without this step session is still
        // made, but the server does not know it, and what a test sets on it changes no answer.
        if (withFeatures)
            setup.configure = [this](LiveServerConfig& config) { config.roles = ControllerRoles::of(session); };
        rs = std::make_unique<test::RunningServer>(setup);
        // Both fakes get the same three tokens, so a test can use "r", "t" and "a" whichever of
        // the two the server asks.
        for (FakeLiveSessionController* c : {static_cast<FakeLiveSessionController*>(rs->controller.get()),
                                             static_cast<FakeLiveSessionController*>(session.get())})
            c->setTokens({{"r", Role::read}, {"t", Role::technician}, {"a", Role::admin}});
    }
    int port() const { return rs->port; }
    // The argument picks the fake; how the server was built is not looked at. A test that made
    // MCPServer(true) must pass true here as well or use session directly, or else it prepares a
    // controller whose roles were replaced.
    FakeLiveSessionController& controller(bool withFeatures = false)
    {
        return withFeatures ? *session : *rs->controller;
    }

    // Headers given by a test replace the default list, admin token included, so a test that
    // passes its own must bring its own Authorization or Cookie. The list is taken by value
    // because the content type is added to it.
    test::HTTPReply post(const std::string& body, std::vector<std::string> headers = {"Authorization: Bearer a"})
    {
        headers.push_back("Content-Type: application/json");
        return test::post(port(), "/mcp", body, headers);
    }
    // Sends one message with the admin token and gives back the whole answer. Status 200 does not
    // mean success: an unknown method or tool also comes with 200 and an "error" member, so the
    // caller has to look inside.
    JSON rpc(const JSON& message)
    {
        const auto reply = post(APIFormat::text(message));
        EXPECT_EQ(reply.status, 200) << reply.body;
        return JSON::parse(reply.body);
    }
    // A tool that fails is still a JSON-RPC result: its text says why and isError is true. An
    // "error" member is kept for calls that reach no tool.
    struct Called {
        std::string text;
        bool isError = false;
    };
    // Works for tools the server knows. An unknown name is answered with "error" and no "result",
    // and at() then throws, which fails the test; such cases belong in the table of raw bodies.
    Called call(const std::string& name, JSON arguments = JSON::object())
    {
        const JSON answer = rpc({{"jsonrpc", "2.0"},
                                 {"id", 7},
                                 {"method", "tools/call"},
                                 {"params", {{"name", name}, {"arguments", arguments}}}});
        const JSON& result = answer.at("result");
        return {result.at("content").at(0).at("text").get<std::string>(), result.at("isError").get<bool>()};
    }
    // For tools whose text is itself JSON: the answer is parsed once as the envelope in rpc and a
    // second time here as the tool's own text. A refusal is reported with its text before that
    // second parse.
    JSON callJSON(const std::string& name, JSON arguments = JSON::object())
    {
        const auto called = call(name, std::move(arguments));
        EXPECT_FALSE(called.isError) << called.text;
        return JSON::parse(called.text);
    }
};

// Parses without throwing, so a reply that is no JSON or holds no error comes back as its body in
// angle brackets. The comparison then fails and shows what really arrived.
std::string errorMessage(const test::HTTPReply& reply)
{
    const JSON body = JSON::parse(reply.body, nullptr, false);
    if (!body.is_object() || !body.contains("error")) return "<" + reply.body + ">";
    return body["error"]["message"].get<std::string>();
}

// The order of the checks shows in the status: the first request has neither a token nor an
// allowed Origin and must get 401, not the 403 of the Origin check. If the two were swapped, a
// client without a token would not learn how to authenticate.
TEST(MCPTest, RoleComesBeforeOriginAndOnlyAdminMayCall)
{
    MCPServer s;
    const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    const auto anonymous = s.post(ping, {"Origin: http://evil.example"});
    EXPECT_EQ(anonymous.status, 401);
    EXPECT_EQ(anonymous.header("www-authenticate"), "Bearer realm=\"kelvane-live\"");
    EXPECT_EQ(errorMessage(anonymous), "Token „Alles“ nötig (Authorization: Bearer …)");
    // A token that is known but too low gets 403 and a shorter text, without the hint about the
    // header, since the client already knows how to send one.
    for (const char* token : {"r", "t"}) {
        const auto lower = s.post(ping, {std::string("Authorization: Bearer ") + token});
        EXPECT_EQ(lower.status, 403);
        EXPECT_EQ(errorMessage(lower), "Token „Alles“ nötig");
    }
    // With the admin token the role check is passed, so what remains is the method: 405, with
    // Allow naming the one that works and an empty body.
    const auto get = test::get(s.port(), "/mcp", {"Authorization: Bearer a"});
    EXPECT_EQ(get.status, 405);
    EXPECT_EQ(get.header("allow"), "POST");
    EXPECT_EQ(get.header("content-length"), "0");
    const auto del = test::sendRaw(s.port(), "DELETE /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer "
                                             "a\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(del.status, 405);
    // Without a token every method says how to authenticate; a token too low is refused.
    for (const char* method : {"GET", "DELETE"}) {
        // The same order holds for methods the endpoint does not serve: the role is checked first,
        // so 405 appears only for an admin. The texts differ from those of POST.
        const auto bare = test::sendRaw(s.port(), std::string(method) +
                                                      " /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(bare.status, 401) << method;
        EXPECT_EQ(bare.header("www-authenticate"), "Bearer realm=\"kelvane-live\"") << method;
        EXPECT_EQ(errorMessage(bare), "Anmeldung nötig") << method;
        const auto low =
            test::sendRaw(s.port(), std::string(method) + " /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer "
                                                          "t\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(low.status, 403) << method;
        EXPECT_EQ(errorMessage(low), "Rolle admin nötig") << method;
    }
}

// An Origin passes if it is absent or "null", if its host is a loopback name with any scheme and
// port, or if its host equals the one in the Host header. Everything else must get 403, even
// though the token is the admin's.
TEST(MCPTest, OriginTable)
{
    MCPServer s;
    const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    const std::string host = "Host: 127.0.0.1:" + std::to_string(s.port());
    struct Case {
        // No value means the header is not sent at all, which is a different request from one that
        // sends it.
        std::optional<std::string> origin;
        std::string host;
        bool allowed;
    };
    const std::vector<Case> cases{
        {std::nullopt, host, true},
        {"null", host, true},
        {"", host, true},
        {"http://localhost:3000", host, true},
        {"https://127.0.0.1:1", host, true},
        {"app://[::1]:9", host, true},
        {"http://127.0.0.1:4444", host, true},
        {"http://KIRCHE.local", "Host: kirche.local:8080", true},
        {"http://evil.example", host, false},
        {"http://kirche.local.evil", "Host: kirche.local", false},
        {"kein url", host, false},
        {"file:///etc", host, false},
        // An Origin ends with its host or port: whatever follows is another site.
        {"http://127.0.0.1.evil.example", host, false},
        {"http://127.0.0.1x", host, false},
        {"http://127.0.0.1-x.example", host, false},
        {"http://localhost.evil.example", host, false},
        {"http://[::1].evil.example", host, false},
        {"http://[::1]x", host, false},
        {"http://127.0.0.1/", host, false},
        {"http://127.0.0.1/x", host, false},
        {"http://127.0.0.1:4444/", host, false},
        {"http://127.0.0.1?x", host, false},
        {"http://127.0.0.1#x", host, false},
        {"http://127.0.0.1%2e.evil.example", host, false},
        {"http://127.0.0.1\\.evil.example", host, false},
        {"http://user@127.0.0.1", host, false},
        {"http://evil.example@127.0.0.1", host, false},
        {"http://127.0.0.1:", host, false},
        {"http://127.0.0.1:80x", host, false},
        {"http://127.0.0.1:1234567", host, false},
        {"http://127.0.0.1:80:80", host, false},
        {"http://[::1", host, false},
        {"http://[evil]", host, false},
        {"http://", host, false},
        {"://127.0.0.1", host, false},
        {"1http://127.0.0.1", host, false},
        {"http://kirche.local.evil", "Host: kirche.local.evil.example", false},
        {"http://kirche.local/", "Host: kirche.local", false},
    };
    for (const auto& c : cases) {
        // The request is written by hand because the table sets the Host line itself. The blank
        // line that ends the headers is added only when sending, so that the optional Origin line
        // still falls among them.
        std::string raw = "POST /mcp HTTP/1.1\r\n" + c.host +
                          "\r\nAuthorization: Bearer a\r\nContent-Type: application/json\r\nContent-Length: " +
                          std::to_string(ping.size()) + "\r\nConnection: close\r\n";
        if (c.origin) raw += "Origin: " + *c.origin + "\r\n";
        const auto reply = test::sendRaw(s.port(), raw + "\r\n" + ping);
        EXPECT_EQ(reply.status, c.allowed ? 200 : 403) << c.origin.value_or("(none)");
        if (!c.allowed) {
            EXPECT_EQ(errorMessage(reply), "Origin nicht erlaubt");
        }
    }
}

// The session is created directly in the server's store, so no login request is needed. The same
// "null" Origin is tried with the cookie and with a token, and the two must end differently.
TEST(MCPTest, LoginCookieActsOnlyFromTheServersOwnPages)
{
    MCPServer s;
    const std::string cookie =
        "Cookie: " + std::string(LiveServer::cookieName) + "=" + s.rs->server->sessions().create(Role::admin);
    const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    EXPECT_EQ(s.post(ping, {cookie}).status, 200);
    // A browser attaches a cookie by itself, and "null" can come from a sandboxed page of any
    // site, so with a cookie it does not prove the server's own page. A token has to be added by
    // the client on purpose, which is why "null" is accepted there.
    const auto null = s.post(ping, {cookie, "Origin: null"});
    EXPECT_EQ(null.status, 403);
    EXPECT_EQ(errorMessage(null), "Origin nicht erlaubt");
    EXPECT_EQ(s.post(ping, {cookie, "Origin: http://evil.example"}).status, 403);
    // A token client may say "null" (a desktop app's web view does).
    EXPECT_EQ(s.post(ping, {"Authorization: Bearer a", "Origin: null"}).status, 200);
}

// The header is checked apart from the message: the refused ping has id 1, yet the answer carries
// id null. A request without the header is accepted too, as the other tests show by never sending
// it.
TEST(MCPTest, ProtocolVersionHeader)
{
    MCPServer s;
    const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    EXPECT_EQ(s.post(ping, {"Authorization: Bearer a", "MCP-Protocol-Version: 2024-11-05"}).status, 200);
    const auto old = s.post(ping, {"Authorization: Bearer a", "MCP-Protocol-Version: 2023-01-01"});
    EXPECT_EQ(old.status, 400);
    EXPECT_EQ(old.body, R"({"error":{"code":-32600,"message":"Protokollversion 2023-01-01 nicht unterstützt"},)"
                        R"("id":null,"jsonrpc":"2.0"})");
}

// Three outcomes: 400 with id null when no single message can be read from the body; 202 with
// nothing in it for notifications and for answers from the client; 200 for requests, also when
// they fail. The bodies are compared as text, so key order and number spelling count.
TEST(MCPTest, BodiesAndMessages)
{
    MCPServer s;
    struct Case {
        std::string body;
        int status;
        std::string answer;
    };
    // Valid JSON, but nested 200 deep. It must be reported as unreadable and not as a batch,
    // although it starts with a bracket, so the nesting limit takes effect while parsing.
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    // An id counts if it is a string, a number or a boolean; null or an object makes the message a
    // notification, answered with 202. If the id is written twice the last one holds, so 1.5
    // followed by "x" answers "x", and an id inside params is not taken for the message's own.
    const std::vector<Case> cases{
        {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", 400,
         R"({"error":{"code":-32600,"message":"Nur einzelne Nachrichten, keine Stapel"},"id":null,"jsonrpc":"2.0"})"},
        {"5", 400, R"({"error":{"code":-32700,"message":"JSON nicht lesbar"},"id":null,"jsonrpc":"2.0"})"},
        {"", 400, R"({"error":{"code":-32700,"message":"JSON nicht lesbar"},"id":null,"jsonrpc":"2.0"})"},
        {"\"text\"", 400, R"({"error":{"code":-32700,"message":"JSON nicht lesbar"},"id":null,"jsonrpc":"2.0"})"},
        {"{nicht", 400, R"({"error":{"code":-32700,"message":"JSON nicht lesbar"},"id":null,"jsonrpc":"2.0"})"},
        {deep, 400, R"({"error":{"code":-32700,"message":"JSON nicht lesbar"},"id":null,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", 202, ""},
        {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", 202, ""},
        {R"({"jsonrpc":"2.0","id":{"a":1},"method":"ping"})", 202, ""},
        {R"({"jsonrpc":"2.0","id":4,"result":{}})", 202, ""},
        {R"({"jsonrpc":"2.0","id":4,"method":3,"error":{}})", 202, ""},
        {R"({"jsonrpc":"2.0","id":4})", 200,
         R"({"error":{"code":-32600,"message":"Ungültige Anfrage"},"id":4,"jsonrpc":"2.0"})"},
        {R"({})", 200, R"({"error":{"code":-32600,"message":"Ungültige Anfrage"},"id":null,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":"x","method":"ping"})", 200, R"({"id":"x","jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"2.0","id":true,"method":"ping"})", 200, R"({"id":true,"jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"2.0","id":2,"method":"Tools/List"})", 200,
         R"({"error":{"code":-32601,"message":"Methode nicht unterstützt: Tools/List"},"id":2,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"zaubern"}})", 200,
         R"({"error":{"code":-32602,"message":"Unbekanntes Werkzeug: zaubern"},"id":2,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":5}})", 200,
         R"({"error":{"code":-32602,"message":"name fehlt"},"id":2,"jsonrpc":"2.0"})"},
        // An id comes back as it was written, also one no double holds.
        {R"({"jsonrpc":"2.0","id":123456789012345678901234567890,"method":"ping"})", 200,
         R"({"id":123456789012345678901234567890,"jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"2.0","id":-0.1000000000000000000001,"method":"ping"})", 200,
         R"({"id":-0.1000000000000000000001,"jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"2.0","id":1.50,"method":"ping"})", 200, R"({"id":1.50,"jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"2.0","id":2E3,"method":"Tools/List"})", 200,
         R"({"error":{"code":-32601,"message":"Methode nicht unterstützt: Tools/List"},"id":2E3,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":18446744073709551615,"method":"ping"})", 200,
         R"({"id":18446744073709551615,"jsonrpc":"2.0","result":{}})"},
        {R"({"jsonrpc":"2.0","params":{"id":1.25},"id":3.0,"method":"ping"})", 200,
         R"({"id":3.0,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":1.5,"jsonrpc":"2.0","id":"x","method":"ping"})", 200, R"({"id":"x","jsonrpc":"2.0","result":{}})"},
        {R"({"id":"x","jsonrpc":"2.0","id":4.0,"method":"ping"})", 200, R"({"id":4.0,"jsonrpc":"2.0","result":{}})"},
    };
    for (const auto& c : cases) {
        const auto reply = s.post(c.body);
        EXPECT_EQ(reply.status, c.status) << c.body;
        EXPECT_EQ(reply.body, c.answer) << c.body;
        if (c.status != 202) {
            EXPECT_EQ(reply.header("content-type"), "application/json; charset=utf-8");
        }
    }
    // The frame around the letters adds 8 bytes, so the body has 1048576 + 8 = 1048584 bytes, just
    // over 1 MiB. It is well-formed, so the 413 can only come from its size.
    const auto large = s.post("{\"x\":\"" + std::string(1048576, 'a') + "\"}");
    EXPECT_EQ(large.status, 413);
}

// A version the server knows is given back as asked; an unknown or missing one is answered with
// 2025-06-18 instead of an error. The header on later requests is stricter: there an unknown
// version is refused with 400.
TEST(MCPTest, InitializeChoosesTheVersion)
{
    MCPServer s;
    auto version = [&](JSON params) {
        return s.rpc({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", params}})["result"];
    };
    const JSON asked = version({{"protocolVersion", "2025-03-26"}});
    EXPECT_EQ(asked["protocolVersion"], "2025-03-26");
    EXPECT_EQ(asked["capabilities"], JSON::parse(R"({"tools":{"listChanged":false}})"));
    EXPECT_EQ(asked["serverInfo"]["name"], "kelvane-live");
    EXPECT_TRUE(asked["instructions"].get<std::string>().starts_with("Kelvane Live Translation: "));
    EXPECT_EQ(version({{"protocolVersion", "1999-12-31"}})["protocolVersion"], "2025-06-18");
    EXPECT_EQ(version(JSON::object())["protocolVersion"], "2025-06-18");
}

// Both sides go through the same writer, so the layout of the golden file does not matter, but the
// order of the tools and every word in them do. A new or changed tool needs the golden file
// updated, and a new one also the count.
TEST(MCPTest, ToolListMatchesTheGoldenFileByteForByte)
{
    MCPServer s;
    const JSON answer = s.rpc({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/list"}});
    const JSON& tools = answer.at("result").at("tools");
    ASSERT_EQ(tools.size(), 28u);
    std::ifstream in(test::dataPath("mcp/tools.json"));
    const JSON golden = JSON::parse(in);
    EXPECT_EQ(APIFormat::text(tools), APIFormat::text(golden));
    // The whole lists were compared already; this pass names the index of the tool that differs,
    // which is hard to find in the long text above.
    for (std::size_t i = 0; i < tools.size() && i < golden.size(); ++i)
        EXPECT_EQ(APIFormat::text(tools[i]), APIFormat::text(golden[i])) << i;
}

// The names come from the running server's own list, so a tool added without documentation fails
// here. It works one way only: a section about a tool that no longer exists goes unnoticed.
TEST(MCPTest, TheDocumentNamesEveryTool)
{
    MCPServer s;
    const auto doc = test::get(s.port(), "/api/v1/docs/mcp");
    ASSERT_EQ(doc.status, 200);
    const JSON answer = s.rpc({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/list"}});
    for (const auto& tool : answer["result"]["tools"]) {
        const std::string name = tool["name"];
        // The heading and the example call are searched for as exact text, including the dash and
        // the spaces after the colons, so reformatting the document can fail this test too.
        EXPECT_NE(doc.body.find("### `" + name + "` — "), std::string::npos) << name;
        EXPECT_NE(doc.body.find("{\"name\": \"" + name + "\", \"arguments\""), std::string::npos) << name;
    }
}

// These calls reach a tool and are refused there, so they come back as results with isError. The
// server runs without the features, so the log tool finds no folder and reports that there are no
// files at all.
TEST(MCPTest, FailedToolsAnswerWithTheirText)
{
    MCPServer plain;
    struct Case {
        std::string tool;
        JSON arguments;
        std::string text;
    };
    // Outer spaces do not count for the search text, so " a " has one character. Actions are
    // compared with their case: "Stop" is refused like a missing action. A mode of 81 characters
    // is reported as missing, and an argument object holding only an unknown key is treated like
    // an empty one.
    const std::vector<Case> cases{
        {"transkripte_durchsuchen", {{"query", " a "}}, "Suchtext zu kurz (mind. 2 Zeichen)"},
        {"sitzung_steuern", {{"action", "Stop"}}, "Aktion muss start, stop, pause oder resume sein"},
        {"sitzung_steuern", JSON::object(), "Aktion muss start, stop, pause oder resume sein"},
        {"sprecher_setzen", {{"mode", std::string(81, 'm')}}, "mode fehlt"},
        {"log_lesen", {{"level", "debug"}}, "level muss info, warning oder error sein"},
        {"log_lesen", {{"date", "2025-01-05"}}, "keine Log-Dateien"},
        {"transkript", {{"session", "a/b"}}, "session ungültig"},
        {"transkript", {{"session", ".versteckt"}}, "session ungültig"},
        {"glossar_eintrag_loeschen", {{"term", "Gnade"}}, "„Gnade“ steht nicht im Glossar"},
        {"sprache_anbieten",
         {{"code", "it"}, {"nativeName", "Italiano"}},
         "Neue Sprache braucht nativeName und englishName"},
        {"video_sprecher_schalten", JSON::object(),
         "Fehler: enabled, modus, ndiSource, raster/kachel oder ausschnitt angeben"},
        {"video_sprecher_schalten",
         {{"fremd", 1}},
         "Fehler: enabled, modus, ndiSource, raster/kachel oder ausschnitt angeben"},
        {"glossar_vorschlaege", {{"sessions", 500}}, "Fehler: Glossar-Vorschläge nicht verfügbar"},
        {"ablauf_setzen", JSON::object(), "eintraege muss eine Liste sein"},
        {"ablauf_setzen", {{"titel", "Sonntag"}}, "eintraege muss eine Liste sein"},
    };
    for (const auto& c : cases) {
        const auto called = plain.call(c.tool, c.arguments);
        EXPECT_TRUE(called.isError) << c.tool;
        EXPECT_EQ(called.text, c.text) << c.tool << " " << c.arguments.dump();
    }
    // Comes after all the refusals on the same server: had one of the refused changes left an
    // entry in the history, there would be something to undo. Having nothing to undo is a hint,
    // not an error.
    const auto undo = plain.call("rueckgaengig");
    EXPECT_FALSE(undo.isError);
    EXPECT_EQ(JSON::parse(undo.text)["hinweis"], "Nichts zum Rückgängigmachen");
    EXPECT_EQ(plain.callJSON("wiederholen")["hinweis"], "Nichts zum Wiederholen");
}

TEST(MCPTest, LogAndVideoWithAFolderAndTheFeature)
{
    MCPServer s(true);
    test::TempDir logs;
    s.session->folder = logs.path();
    std::vector<LogLine> log;
    // 2100 lines are more than the most that one call gives, so the limit shows below.
    for (int i = 0; i < 2100; ++i) log.push_back(LogLine{1.7e9 + i, LogLevel::info, "Zeile " + std::to_string(i)});
    s.session->setLog(log);
    // Too large a number is cut to 2000, and 2.9 is cut to 2. A string, or a number too large for
    // an integer such as 1e300, is not a usable value and leaves the default of 100 in force.
    EXPECT_EQ(s.callJSON("log_lesen", {{"lines", 5000}})["lines"].size(), 2000u);
    EXPECT_EQ(s.callJSON("log_lesen", {{"lines", 2.9}})["lines"].size(), 2u);
    EXPECT_EQ(s.callJSON("log_lesen", {{"lines", "7"}})["lines"].size(), 100u);
    EXPECT_EQ(s.callJSON("log_lesen", {{"lines", 1e300}})["lines"].size(), 100u);
    // The form of the date is checked before a file is looked for: "2025-1-5" is refused for its
    // form, while the well-formed date below is refused because the folder holds no file for it
    // yet.
    EXPECT_EQ(s.call("log_lesen", {{"date", "2025-1-5"}}).text, "date im Format JJJJ-MM-TT");
    EXPECT_EQ(s.call("log_lesen", {{"date", "2025-01-05"}}).text, "kein Log für 2025-01-05");
    // Two entries with a blank line between them. Asked for level error, the tool must leave out
    // both the info line and the blank one.
    test::writeText(logs.path() / "app-2025-01-05.log", "a [info] eins\n\nb [error] zwei\n");
    const JSON day = s.callJSON("log_lesen", {{"date", "2025-01-05"}, {"level", "error"}});
    EXPECT_EQ(day["lines"], JSON::array({"b [error] zwei"}));
    EXPECT_EQ(day["files"], JSON::array({"app-2025-01-05.log"}));

    // The unknown key is dropped before the controller is called, so the recorded body holds
    // kachel alone. With no known key left the call would have been refused, as the table of
    // failures shows.
    EXPECT_EQ(s.callJSON("video_sprecher_schalten", {{"kachel", 4}, {"fremd", true}}), JSON::parse(R"({"ok":true})"));
    EXPECT_EQ(s.session->videoBodies, std::vector<std::string>{R"({"kachel":4})"});
}

TEST(MCPTest, TranscriptInTextAndJSON)
{
    MCPServer s;
    s.controller().setSentences(test::numberedSentences(1, 3));
    const auto text = s.call("transkript");
    ASSERT_FALSE(text.isError) << text.text;
    EXPECT_TRUE(text.text.starts_with("Sitzung aktuell · 3 Sätze · gezeigt 3\n#1 ")) << text.text;
    EXPECT_TRUE(text.text.ends_with("\n(weiter mit since=3)")) << text.text;
    // Translations appear in the text only when a language is asked for; the next call asks for
    // "en" and gets the line.
    EXPECT_EQ(text.text.find("Sentence"), std::string::npos);
    // since is exclusive: since 1 with limit 1 shows sentence 2 alone, and the last line names 2
    // as the place to go on from.
    const auto paged = s.call("transkript", {{"session", ""}, {"since", 1}, {"limit", 1}, {"lang", "en"}});
    EXPECT_TRUE(paged.text.ends_with("Satz 2\n  en: Sentence 2\n(weiter mit since=2)")) << paged.text;
    // Nothing lies after sentence 3, so the line that invites the reader to go on is missing. A
    // client that follows it stops here.
    EXPECT_EQ(s.call("transkript", {{"since", 3}}).text, "Sitzung aktuell · 3 Sätze · gezeigt 0");
    // The format is compared with its case; "JSON" is not "json", and the answer stays text.
    EXPECT_FALSE(s.call("transkript", {{"format", "JSON"}}).text.starts_with("{"));
    const JSON object = s.callJSON("transkript", {{"format", "json"}, {"session", "live"}});
    EXPECT_EQ(object["session"], "live");
    EXPECT_EQ(object["sentences"].size(), 3u);
}

TEST(MCPTest, TranscriptPagesForwardFromTheStartOfTheService)
{
    MCPServer s;
    s.controller().setSentences(test::numberedSentences(1, 10));
    // Following "weiter mit since=N" from the start reads every sentence once, in order.
    std::vector<int> seen;
    std::vector<int> pages;
    int since = 0;
    // Four calls are expected; the bound of six keeps a since that never advances from looping for
    // ever.
    for (int page = 0; page < 6; ++page) {
        const auto text = s.call("transkript", {{"since", since}, {"limit", 4}}).text;
        int shown = 0;
        // The heading is the first line, so a line break precedes each sentence's "#". The number
        // starts two characters further on, and stoi stops at the space after it.
        for (std::size_t at = text.find("\n#"); at != std::string::npos; at = text.find("\n#", at + 1)) {
            seen.push_back(std::stoi(text.substr(at + 2)));
            ++shown;
        }
        pages.push_back(shown);
        const auto next = text.find("(weiter mit since=");
        if (next == std::string::npos) break;
        // 18 is the length of "(weiter mit since=".
        since = std::stoi(text.substr(next + 18));
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // The third page shows 2 of the 4 allowed and still invites the reader to go on, since a short
    // page is not taken as the end. The empty fourth page carries no such line and ends the loop.
    EXPECT_EQ(pages, (std::vector<int>{4, 4, 2, 0}));
}

TEST(MCPTest, ChangesAreRecordedWithTheSourceMCP)
{
    MCPServer s;
    const JSON set = s.callJSON("glossar_eintrag_setzen", {{"term", "Gnade"}, {"translations", {{"en", "grace"}}}});
    EXPECT_EQ(set["created"], true);
    // A limit of 0 does not give an empty answer: the one entry is still counted.
    const JSON read = s.callJSON("glossar_lesen", {{"limit", 0}});
    EXPECT_EQ(read["count"], 1);
    const JSON history = s.callJSON("verlauf");
    ASSERT_FALSE(history["eintraege"].empty());
    EXPECT_EQ(history["eintraege"][0]["quelle"], "mcp");
    EXPECT_TRUE(history["eintraege"][0].contains("alt"));
    // Without the values an entry keeps its other fields but loses the old and the new value. The
    // string "false" two lines on is no boolean, so it is ignored and the values stay.
    const JSON bare = s.callJSON("verlauf", {{"werte", false}});
    EXPECT_FALSE(bare["eintraege"][0].contains("alt"));
    EXPECT_FALSE(bare["eintraege"][0].contains("neu"));
    EXPECT_TRUE(s.callJSON("verlauf", {{"werte", "false"}})["eintraege"][0].contains("neu"));
    // Undo and redo act on the entry the first call made: the glossary goes from one entry to none
    // and back to one, read through the same tool a client would use.
    const JSON undone = s.callJSON("rueckgaengig");
    EXPECT_EQ(undone["ok"], true);
    EXPECT_EQ(undone["bereich"], "glossar");
    EXPECT_EQ(s.callJSON("glossar_lesen")["total"], 0);
    EXPECT_EQ(s.callJSON("wiederholen")["ok"], true);
    EXPECT_EQ(s.callJSON("glossar_lesen")["total"], 1);

    // Without a service a pause or resume does nothing, and says so.
    for (const auto& [action, text] : {std::pair{"pause", "Keine Sitzung läuft: nichts zu pausieren"},
                                       std::pair{"resume", "Keine Sitzung läuft: nichts fortzusetzen"}}) {
        const auto refused = s.call("sitzung_steuern", {{"action", action}});
        EXPECT_TRUE(refused.isError) << action;
        EXPECT_EQ(refused.text, text);
    }
    // The refusals were decided before the controller: it saw no call. After the start below, the
    // same pause reaches it, and the answer already shows the paused state.
    EXPECT_TRUE(s.controller().controlCalls().empty());
    EXPECT_TRUE(s.callJSON("sitzung_steuern", {{"action", "start"}}).is_object());
    const JSON started = s.callJSON("sitzung_steuern", {{"action", "pause"}});
    EXPECT_TRUE(started.is_object());
    EXPECT_EQ(s.controller().controlCalls().back(), "pause");
    EXPECT_TRUE(started["paused"].get<bool>());
    // The text output of a JSON answer is the API writer's: compact, keys sorted.
    const auto status = s.call("status");
    // Parsing the text and writing it again must give the same bytes, which holds only if the tool
    // used the same writer.
    EXPECT_EQ(status.text, APIFormat::text(JSON::parse(status.text)));
}

TEST(MCPTest, ShowSideAnswersAsNothingCameYet)
{
    MCPServer s;
    EXPECT_EQ(s.callJSON("playback_lesen", {{"kurz", true}}), JSON::parse(R"({"vorhanden":false,"zeilen":[]})"));
    // Only a real boolean switches kurz on; "ja" is ignored, so the answer is the one without
    // zeilen.
    EXPECT_EQ(s.callJSON("playback_lesen", {{"kurz", "ja"}}), JSON::parse(R"({"vorhanden":false})"));
    EXPECT_EQ(s.callJSON("presenter_status", {{"art", "video"}}),
              JSON::parse(R"({"laeuft":false,"quelle":"presenter","vorhanden":false})"));
    // A value of art in other case is not refused; the answer still has three fields.
    EXPECT_EQ(s.callJSON("presenter_status", {{"art", "Video"}}).size(), 3u);
    EXPECT_TRUE(s.callJSON("video_sprecher").contains("settings"));
}

TEST(MCPTest, ArgumentReaders)
{
    // u is the largest unsigned 64-bit number and edge lies just above the largest signed one,
    // about 9.22e18. Both must give the fallback instead of wrapping round or being cut to the
    // limit.
    const JSON a = JSON::parse(R"({"i":7,"f":2.9,"n":-2.9,"t":"5","b":true,"big":1e300,"u":18446744073709551615,
                                   "s":"x","edge":9.3e18})");
    EXPECT_EQ(MCP::intArgument(a, "i", 0), 7);
    // Fractions are cut towards zero, so 2.9 gives 2 and -2.9 gives -2, not -3.
    EXPECT_EQ(MCP::intArgument(a, "f", 0), 2);
    EXPECT_EQ(MCP::intArgument(a, "n", 0), -2);
    // No value is converted from another type: the string "5" gives the fallback 9, as does a
    // boolean.
    EXPECT_EQ(MCP::intArgument(a, "t", 9), 9);
    EXPECT_EQ(MCP::intArgument(a, "b", 9), 9);
    EXPECT_EQ(MCP::intArgument(a, "big", 9), 9);
    EXPECT_EQ(MCP::intArgument(a, "u", 9), 9);
    EXPECT_EQ(MCP::intArgument(a, "edge", 9), 9);
    EXPECT_EQ(MCP::intArgument(a, "missing", 9), 9);
    EXPECT_EQ(MCP::stringArgument(a, "s"), "x");
    EXPECT_EQ(MCP::stringArgument(a, "i"), std::nullopt);
    EXPECT_EQ(MCP::boolArgument(a, "b"), true);
    EXPECT_EQ(MCP::boolArgument(a, "s"), std::nullopt);
}

// Seconds are cut, not rounded: 75.9 gives 01:15 and 3599.99 stays at 59:59. From 3600 on the hour
// is put in front without a leading zero, so 3725 = 3600 + 2 * 60 + 5 gives 1:02:05.
TEST(MCPTest, ClockFormats)
{
    const std::vector<std::pair<JSON, std::string>> cases{
        {75.9, "01:15"},   {0, "00:00"},    {3599.99, "59:59"}, {3600, "1:00:00"},
        {3725, "1:02:05"}, {"12", "--:--"}, {nullptr, "--:--"}, {1e300, "--:--"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(MCP::clock(&value), text) << value.dump();
    // The function takes a pointer so that a missing field can be passed as null; it gives the
    // same placeholder as a JSON null or a value of the wrong type.
    EXPECT_EQ(MCP::clock(nullptr), "--:--");
}

TEST(MCPTest, TranscriptTextLines)
{
    const JSON transcript = JSON::parse(R"({"session":"2025-01-05-1000","count":10,"sentences":[
        {"seq":4,"start":75.9,"end":80,"text":"Er sprach","quote":"Joh 3,16","translations":{"fa":"او","en":"He said"}},
        {"seq":5,"start":3725,"text":"Amen"}]})");
    // The heading takes the total of 10 from the transcript but counts the 2 sentences shown.
    // Languages come out in key order, en before fa although written the other way round, and the
    // missing end of sentence 5 becomes the placeholder. The last line goes on from the last seq,
    // 5.
    EXPECT_EQ(MCP::transcriptText(transcript), "Sitzung 2025-01-05-1000 · 10 Sätze · gezeigt 2\n"
                                               "#4 01:15–01:20 Er sprach [Zitat Joh 3,16]\n"
                                               "  en: He said\n"
                                               "  fa: او\n"
                                               "#5 1:02:05–--:-- Amen\n"
                                               "(weiter mit since=5)");
    // One element that is no object makes the whole list count as empty, the readable sentence
    // before it included. A missing session is shown as a question mark.
    EXPECT_EQ(MCP::transcriptText(JSON::parse(R"({"sentences":[{"text":"x"}, 3]})")),
              "Sitzung ? · 0 Sätze · gezeigt 0");
    // Without a count the length of the list is used. A seq that is no number is shown as it
    // stands, but there is no line for going on, as it gives no number to continue from.
    EXPECT_EQ(MCP::transcriptText(JSON::parse(R"({"sentences":[{"seq":"a"}]})")),
              "Sitzung ? · 1 Sätze · gezeigt 1\n#a --:--–--:-- ");
}

TEST(MCPTest, WithoutValuesAndVideoArguments)
{
    const JSON history = JSON::parse(R"({"eintraege":[{"alt":1,"neu":2,"was":"x"}],"wiederholbar":5,"version":3})");
    // alt and neu go from the entries and wiederholbar from the top level; the other fields,
    // version among them, stay.
    EXPECT_EQ(MCP::withoutValues(history), JSON::parse(R"({"eintraege":[{"was":"x"}],"version":3})"));
    // A known key with the value null is kept and passed on, so a null is different from leaving
    // the key out; the unknown x is dropped.
    EXPECT_EQ(MCP::videoArguments(JSON::parse(R"({"kachel":4,"raster":"2x2","x":1,"ausschnitt":null})")),
              JSON::parse(R"({"kachel":4,"raster":"2x2","ausschnitt":null})"));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
