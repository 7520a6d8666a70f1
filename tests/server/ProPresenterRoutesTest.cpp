/*
 * Checks the HTTP routes for ProPresenter and the scene list against a fake session controller. A
 * test gives the fake a script of records or a failure, sends real requests with a role's token
 * and compares status, headers and body; the fake's recorded calls then show what reached the
 * session. A new script replaces the old one while the server runs, so one server can serve
 * several steps. The scene test at the end takes its buttons from fake control adapters instead of
 * a script.
 */
#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeControlAdapters.hpp"
#include "fakes/FakeLiveSessionController.hpp"
#include "server/SceneList.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::RunningServer;

const std::vector<std::string> technician = {"Authorization: Bearer technik"};
const std::vector<std::string> admin = {"Authorization: Bearer admin"};

struct ProPresenterServer {
    RunningServer s;
    ProPresenterServer() { s.controller->setTokens({{"technik", Role::technician}, {"admin", Role::admin}}); }
};

using Script = FakeLiveSessionController::ProPresenterScript;

// The function is expected to throw; its exception stands for whatever went wrong in the session
// or on the link.
Script failing(std::function<void()> failure)
{
    Script script;
    script.failure = std::move(failure);
    return script;
}

Script showing(std::string thumbnail)
{
    Script script;
    script.thumbnail = std::move(thumbnail);
    return script;
}

// Parses without exceptions: a body that is no JSON, or has no error member, gives an empty
// string, so the comparison fails with a readable message instead of a parse error.
std::string errorText(const test::HTTPReply& r)
{
    const JSON body = JSON::parse(r.body, nullptr, false);
    if (body.is_discarded() || !body.contains("error")) return "";
    return body["error"]["message"].get<std::string>();
}

TEST(ProPresenterRoutes, FailuresOfTheLinkMapOntoReplies)
{
    struct Case {
        const char* name;
        std::function<void()> failure;
        int status;
        std::string text;
    };
    // Three kinds of failure: a ControllerError keeps its own status and text, a network error
    // becomes 502 with one fixed text, and another exception becomes 502 with its message
    // appended. In that last case the line break turns into a space.
    const Case cases[] = {
        {"not set up", [] { throw ControllerError::unavailable("ProPresenter nicht eingerichtet"); }, 503,
         "ProPresenter nicht eingerichtet"},
        {"bad request", [] { throw ControllerError::badRequest("Playlist fehlt"); }, 400, "Playlist fehlt"},
        {"refused", [] { throw boost::system::system_error(boost::asio::error::connection_refused); }, 502,
         "ProPresenter nicht erreichbar"},
        {"timed out", [] { throw boost::system::system_error(boost::asio::error::timed_out); }, 502,
         "ProPresenter nicht erreichbar"},
        {"unknown host", [] { throw boost::system::system_error(boost::asio::error::host_not_found); }, 502,
         "ProPresenter nicht erreichbar"},
        {"odd answer", [] { throw std::runtime_error("Feld \"id\" fehlt\nin Zeile 2"); }, 502,
         "ProPresenter antwortet nicht: Feld \"id\" fehlt in Zeile 2"},
    };
    ProPresenterServer p;
    for (const auto& c : cases) {
        p.s.controller->setProPresenter(failing(c.failure));
        for (const char* route : {"playlists", "refresh"}) {
            const std::string path = std::string("/api/propresenter/") + route;
            const auto r = std::string(route) == "refresh" ? test::post(p.s.port, path, "", technician)
                                                           : test::get(p.s.port, path, technician);
            EXPECT_EQ(r.status, c.status) << c.name << " " << route;
            EXPECT_EQ(errorText(r), c.text) << c.name << " " << route;
        }
        // The thumbnail keeps the session's own refusals and calls everything else a failed load.
        const auto thumb = test::get(p.s.port, "/api/propresenter/thumbnail/1", technician);
        // In this table 502 marks the failures that are not a ControllerError. So "not set up"
        // keeps 503 and its text here too, while "timed out" and "odd answer" both give 502 with
        // the same fixed text.
        const bool controller = c.status != 502;
        EXPECT_EQ(thumb.status, controller ? c.status : 502) << c.name;
        EXPECT_EQ(errorText(thumb), controller ? c.text : "Vorschaubild nicht geladen") << c.name;
    }
}

TEST(ProPresenterRoutes, AnswersWithTheSessionsRecords)
{
    ProPresenterServer p;
    EXPECT_EQ(test::get(p.s.port, "/api/propresenter/status").status, 401);
    // Without a script there is no status or context to give, which is 404 rather than the 503 of
    // a failed call.
    auto r = test::get(p.s.port, "/api/propresenter/status", technician);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(errorText(r), "ProPresenter nicht eingerichtet");
    r = test::get(p.s.port, "/api/propresenter/context", technician);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(errorText(r), "noch kein Kontext gelesen");

    ProPresenterStatus status;
    status.connected = true;
    status.host = "pp.local";
    SlideContext context;
    context.createdAt = 1'700'000'000;
    Script script;
    script.status = status;
    script.context = context;
    script.playlists = {{"a1", "Gottesdienst"}, {"b2", "Lieder/Chor"}};
    p.s.controller->setProPresenter(script);
    r = test::get(p.s.port, "/api/propresenter/status", technician);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.header("cache-control"), "no-store");
    EXPECT_EQ(JSON::parse(r.body)["host"], "pp.local");
    r = test::get(p.s.port, "/api/propresenter/playlists", technician);
    // Compared as text, so the key order and the unescaped slash in Lieder/Chor are checked too.
    EXPECT_EQ(r.body, R"([{"id":"a1","name":"Gottesdienst"},{"id":"b2","name":"Lieder/Chor"}])");
    // Dates go out as seconds, as everywhere in the server's JSON.
    r = test::get(p.s.port, "/api/propresenter/context", technician);
    EXPECT_EQ(JSON::parse(r.body)["createdAt"], 1'700'000'000.0);
    r = test::post(p.s.port, "/api/propresenter/refresh", "", technician);
    EXPECT_EQ(JSON::parse(r.body)["createdAt"], 1'700'000'000.0);
    // With none scripted, suggestions and mapping come back as empty collections, not as null or
    // an error.
    EXPECT_EQ(test::get(p.s.port, "/api/propresenter/suggestions", technician).body, "[]");
    EXPECT_EQ(test::get(p.s.port, "/api/propresenter/mapping", technician).body, R"({"entries":[]})");
}

TEST(ProPresenterRoutes, ReloadOnlyForOneOrTrue)
{
    ProPresenterServer p;
    for (const char* query : {"?reload=1", "?reload=true", "?reload=yes", "?reload=TRUE", ""})
        EXPECT_EQ(test::get(p.s.port, std::string("/api/propresenter/playlists") + query, technician).status, 200);
    // Of these queries just 1 and lower-case true ask for a reload; yes, TRUE and no query are
    // served as plain reads, not refused.
    EXPECT_EQ(p.s.controller->playlistReloads(), (std::vector<bool>{true, true, false, false, false}));
}

TEST(ProPresenterRoutes, TestTakesHostAndPortAndRefusesUnusablePortsWithoutConnecting)
{
    struct Case {
        const char* body;
        int status;
        std::optional<int> calledPort; // none: the session was not asked
        const char* error;
    };
    // The port falls back to 1025 when it is missing, a string, the fraction 1.5 or
    // 18446744073709551615, which exceeds a signed 64-bit integer; 1026.0 counts as 1026. The
    // whole numbers outside 1 to 65535 are refused instead. 4294968321 is 2 to the 32nd plus 1025,
    // so cutting it to 32 bits before the range check would yield the valid port 1025.
    const Case cases[] = {
        {R"({"host":"pp.local"})", 200, 1025, ""},
        {R"({"host":"pp.local","port":"1026"})", 200, 1025, ""},
        {R"({"host":" pp.local ","port":65535})", 200, 65535, ""},
        {R"({"host":"pp.local","port":1})", 200, 1, ""},
        {R"({"host":"pp.local","port":1.5})", 200, 1025, ""},
        {R"({"host":"pp.local","port":1026.0})", 200, 1026, ""},
        {R"({"host":"pp.local","port":18446744073709551615})", 200, 1025, ""},
        {R"({"host":"pp.local","port":0})", 200, std::nullopt, "Port muss zwischen 1 und 65535 liegen"},
        {R"({"host":"pp.local","port":65536})", 200, std::nullopt, "Port muss zwischen 1 und 65535 liegen"},
        {R"({"host":"pp.local","port":-1})", 200, std::nullopt, "Port muss zwischen 1 und 65535 liegen"},
        {R"({"host":"pp.local","port":4294968321})", 200, std::nullopt, "Port muss zwischen 1 und 65535 liegen"},
        {R"({"host":""})", 400, std::nullopt, "host fehlt"},
        {R"({"host":5})", 400, std::nullopt, "host fehlt"},
        {R"(["pp.local"])", 400, std::nullopt, "host fehlt"},
        {"kein json", 400, std::nullopt, "host fehlt"},
    };
    for (const auto& c : cases) {
        // A new server for each case keeps the recorded calls to this case alone.
        ProPresenterServer p;
        const auto r = test::post(p.s.port, "/api/propresenter/test", c.body, technician);
        EXPECT_EQ(r.status, c.status) << c.body;
        const auto calls = p.s.controller->propresenterTests();
        if (c.calledPort) {
            ASSERT_EQ(calls.size(), 1u) << c.body;
            EXPECT_EQ(calls[0].second, *c.calledPort) << c.body;
            // The host goes on untrimmed.
            EXPECT_EQ(calls[0].first, JSON::parse(c.body)["host"].get<std::string>());
            EXPECT_EQ(JSON::parse(r.body)["ok"], true) << c.body;
        } else {
            EXPECT_TRUE(calls.empty()) << c.body;
            // An unusable port is reported as a failed test, 200 with ok false; an unusable host
            // makes the request itself faulty and gets 400 in the usual error form.
            if (c.status == 200) {
                EXPECT_EQ(JSON::parse(r.body), JSON::parse(std::string(R"({"ok":false,"error":")") + c.error + "\"}"))
                    << c.body;
            } else {
                EXPECT_EQ(errorText(r), c.error) << c.body;
            }
        }
    }
}

TEST(ProPresenterRoutes, ThumbnailIndexAndImageType)
{
    ProPresenterServer p;
    // The 20-digit number overflows 64 bits, and %2B decodes to a plus sign with no digits. With a
    // digit, as in +2 below, the sign is accepted.
    for (const char* bad : {"-1", "abc", "1.5", "99999999999999999999", "%2B"})
        EXPECT_EQ(errorText(test::get(p.s.port, std::string("/api/propresenter/thumbnail/") + bad, technician)),
                  "index")
            << bad;
    // Eight signature bytes plus "rest" make the 12 bytes expected below. The signature decides
    // the content type; the HTML further down lacks it and goes out as image/jpeg.
    p.s.controller->setProPresenter(showing(std::string("\x89PNG\r\n\x1a\n", 8) + "rest"));
    auto r = test::get(p.s.port, "/api/propresenter/thumbnail/+2", technician);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.header("content-type"), "image/png");
    EXPECT_EQ(r.header("cache-control"), "no-store");
    EXPECT_EQ(r.body.size(), 12u);
    p.s.controller->setProPresenter(showing("<html>Fehler</html>"));
    r = test::get(p.s.port, "/api/propresenter/thumbnail/0", technician);
    EXPECT_EQ(r.header("content-type"), "image/jpeg");
    // The rejected indexes do not appear, so they were refused before the session was asked.
    EXPECT_EQ(p.s.controller->thumbnailIndexes(), (std::vector<std::int64_t>{2, 0}));
}

TEST(ProPresenterRoutes, MappingChangeNeedsAdminAndRefusesWhatIsNoMapping)
{
    ProPresenterServer p;
    const std::string mapping = R"({"entries":[{"name":"Gottesdienst","scene":"predigt"}]})";
    auto r = test::put(p.s.port, "/api/propresenter/mapping", mapping, technician);
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(errorText(r), "Rolle admin nötig");
    EXPECT_TRUE(p.s.controller->mappingWrites().empty());

    r = test::put(p.s.port, "/api/propresenter/mapping", mapping, admin);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(JSON::parse(r.body)["entries"][0]["scene"], "predigt");
    // The body reaches the session unchanged.
    EXPECT_EQ(p.s.controller->mappingWrites(), std::vector<std::string>{mapping});

    r = test::put(p.s.port, "/api/propresenter/mapping", "kein json", admin);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(errorText(r), "Zuordnung ungültig");

    // Unlike the playlist and refresh routes, which give 502, a general exception here counts as
    // an invalid mapping; a ControllerError still keeps its status and text.
    p.s.controller->setProPresenter(failing([] { throw std::runtime_error("Datei nicht geschrieben"); }));
    r = test::put(p.s.port, "/api/propresenter/mapping", mapping, admin);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(errorText(r), "Zuordnung ungültig");
    p.s.controller->setProPresenter(failing([] { throw ControllerError::unavailable("Speicher voll"); }));
    r = test::put(p.s.port, "/api/propresenter/mapping", mapping, admin);
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(errorText(r), "Speicher voll");
    // One byte over 1 MiB (1,048,576). The script above would still answer 503, so 413 shows that
    // the size is checked before the session is asked.
    EXPECT_EQ(test::put(p.s.port, "/api/propresenter/mapping", std::string(1'048'577, ' '), admin).status, 413);
}

TEST(SceneEndpoint, ListsTheScenesWithTheButtonsOfTheControlSettings)
{
    {
        // The inner block ends this server before the next one starts.
        ProPresenterServer p;
        EXPECT_EQ(test::get(p.s.port, "/api/scenes").status, 401);
        const auto r = test::get(p.s.port, "/api/scenes", technician);
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(r.body, scenesJSON({}));
    }
    auto adapters = std::make_shared<FakeControlAdapters>();
    ControlSettings settings;
    // The values are role, row and column. Both scene:lied buttons must appear at the scene lied
    // in this order, while live lacks the scene: prefix and is attached to no scene.
    settings.vuvezivirButtons = {{"scene:lied", 0, 1}, {"live", 0, 0}, {"scene:lied", 2, 3}};
    adapters->setSettings(settings);
    RunningServer s{RunningServer::Setup{[adapters](LiveServerConfig& c) { c.controlAdapters = adapters; }, {}}};
    s.controller->setTokens({{"technik", Role::technician}});
    const auto r = test::get(s.port, "/api/scenes", technician);
    ASSERT_EQ(r.status, 200);
    const JSON scenes = JSON::parse(r.body);
    ASSERT_EQ(scenes.size(), 7u);
    // A scene without a button carries an empty array rather than lacking the member.
    for (const auto& entry : scenes) {
        if (entry["id"] == "lied")
            EXPECT_EQ(
                entry["vuvezivirButtons"],
                JSON::parse(R"([{"column":1,"role":"scene:lied","row":0},{"column":3,"role":"scene:lied","row":2}])"));
        else
            EXPECT_EQ(entry["vuvezivirButtons"], JSON::array()) << entry["id"];
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
