/*
 * Sends HTTP requests to a test server and checks the control, status, settings, glossary and
 * diagnostics routes: roles, refusal texts, status codes and what reaches the session. Most tests
 * build a ControlServer, send a request with one of the header lists below, then compare the reply
 * with what the fake session recorded. Many are tables of cases run in order against one server,
 * so the records add up from case to case. The last test calls the integer parsers directly,
 * without a server.
 */
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "core/settings/AdminSettings.hpp"
#include "core/util/AtomicFile.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeLiveSessionController.hpp"
#include "server/SettingsForTechnician.hpp"
#include "server/format/RequestHelpers.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::RunningServer;

// These header lists carry the tokens that the ControlServer constructor registers. A token
// changed in one place must change in the other, or the requests stop matching their roles.
const std::vector<std::string> technician{"Authorization: Bearer tech"};
const std::vector<std::string> admin{"Authorization: Bearer adm"};
const std::vector<std::string> reader{"Authorization: Bearer lesen"};

// A server whose guest filter sees the loopback interface as a network of its own, so a
// change can put this very test client into a guest network.
struct ControlServer {
    // Shared with the callback in guest, which copies the pointer and returns the snapshot's
    // current content. That is why the constructor can still fill it after guest exists.
    std::shared_ptr<AddressSnapshot> snapshot = std::make_shared<AddressSnapshot>();
    std::shared_ptr<GuestNetwork> guest = std::make_shared<GuestNetwork>([s = snapshot] { return *s; }, 3.0);
    RunningServer s{RunningServer::Setup{[this](LiveServerConfig& c) { c.guestNetwork = guest; }, {}}};
    // Refers into the server's controller, so it has to stay declared after s.
    FakeLiveSessionController& session = *s.controller;

    ControlServer()
    {
        snapshot->interfaces = {{"lo0", "", "127.0.0.1", 8}, {"wlan0", "", "10.50.0.1", 24}};
        snapshot->primary = "wlan0";
        session.setTokens({{"tech", Role::technician}, {"adm", Role::admin}, {"lesen", Role::read}});
    }
    // Posts as the technician. Tests for other roles call test::post themselves.
    test::HTTPReply control(const std::string& action, const std::string& body)
    {
        return test::post(s.port, "/api/control/" + action, body, technician);
    }
};

// Takes the message out of an error reply. Parsing runs without exceptions, so a body that is not
// JSON, not an object or without an error member gives an empty string. An expected empty text
// therefore also matches a reply with no error object.
std::string message(const test::HTTPReply& r)
{
    // With false as the third argument a parse failure yields a discarded value, which is_object()
    // then rejects.
    const JSON body = JSON::parse(r.body, nullptr, false);
    // The contains check must come first, because operator[] on a const object requires the key to
    // exist.
    if (!body.is_object() || !body.contains("error")) return "";
    return body["error"].value("message", "");
}

TEST(ControlRoutes, RefusalsLeaveTheSessionAloneAndValidBodiesReachIt)
{
    ControlServer c;
    struct Case {
        const char* action;
        const char* body;
        const char* refusal; // nullptr: accepted
        const char* call;
    };
    // Each row sets either refusal or call and leaves the other null. Wrong types are refused like
    // missing members: the string "true" is no boolean and 3 is no scene. The source rows show
    // uneven tolerance: " DE " is trimmed and lowered to de, while "AUTO" is refused and "auto"
    // switches automatic detection on. An empty hints text is valid, null is not.
    const Case cases[] = {
        {"scene", R"({"scene":"Predigt"})", "scene fehlt oder unbekannt", nullptr},
        {"scene", R"({"scene":3})", "scene fehlt oder unbekannt", nullptr},
        {"scene", "{}", "scene fehlt oder unbekannt", nullptr},
        {"scene", R"({"scene":"fuerbitten"})", nullptr, "scene:fuerbitten"},
        {"language", R"({"code":"en","active":"true"})", "code und active nötig", nullptr},
        {"language", R"({"active":true})", "code und active nötig", nullptr},
        // The code goes on exactly as given.
        {"language", R"({"code":"EN","active":false,"extra":1})", nullptr, "language:EN=false"},
        {"source", "{}", "source fehlt", nullptr},
        {"source", R"({"source":5})", "source fehlt", nullptr},
        {"source", R"({"source":"AUTO"})", "source muss de, en oder auto sein", nullptr},
        {"source", R"({"source":"fr"})", "source muss de, en oder auto sein", nullptr},
        {"source", R"({"source":"en-US"})", "source muss de, en oder auto sein", nullptr},
        {"source", R"({"source":"deutsch"})", "source muss de, en oder auto sein", nullptr},
        {"source", R"({"source":"auto"})", nullptr, "sourceAuto:true"},
        {"source", R"({"source":"en"})", nullptr, "source:en"},
        {"source", R"({"source":" DE "})", nullptr, "source:de"},
        {"recording", R"({"on":"ja"})", "on nötig", nullptr},
        {"recording", R"({"on":true})", nullptr, "recording:true"},
        {"hints", R"({"text":null})", "text nötig", nullptr},
        {"hints", R"(["text"])", "text nötig", nullptr},
        {"hints", R"({"text":""})", nullptr, "hints:"},
    };
    for (const auto& k : cases) {
        // The list of calls grows over the whole table, so each case compares with the count just
        // before its own request.
        const auto before = c.session.controlCalls().size();
        const auto r = c.control(k.action, k.body);
        const auto calls = c.session.controlCalls();
        if (k.refusal) {
            EXPECT_EQ(r.status, 400) << k.action << " " << k.body;
            EXPECT_EQ(message(r), k.refusal) << k.action << " " << k.body;
            EXPECT_EQ(calls.size(), before) << k.action << " " << k.body;
        } else {
            EXPECT_EQ(r.status, 200) << k.action << " " << k.body;
            // ASSERT rather than EXPECT, since back() on an empty list would be undefined.
            ASSERT_EQ(calls.size(), before + 1) << k.action << " " << k.body;
            EXPECT_EQ(calls.back(), k.call);
        }
    }
}

TEST(ControlRoutes, StartTakesAnyBodyAndRepliesTheStatusAfterTheAction)
{
    ControlServer c;
    c.session.setLog({{1.5, LogLevel::info, "Bereit"}});
    // Start ignores its body: nothing, text that is not JSON and an array all work.
    for (const char* body : {"", "kein json", "[1,2]"}) {
        const auto r = c.control("start", body);
        ASSERT_EQ(r.status, 200) << body;
        EXPECT_EQ(r.header("cache-control"), "no-store");
        EXPECT_EQ(r.header("content-type"), "application/json; charset=utf-8");
        const JSON status = JSON::parse(r.body);
        // The status in the reply is taken after the action, so live is already true.
        EXPECT_TRUE(status["live"].get<bool>());
        // Compared as parsed JSON, so the order of the members does not matter.
        EXPECT_EQ(status["log"], JSON::parse(R"([{"level":"info","message":"Bereit","t":1.5}])"));
    }
    EXPECT_EQ(c.session.controlCalls(), (std::vector<std::string>{"start", "start", "start"}));

    // Over 1 MiB: refused before the session starts anything.
    const auto r = c.control("stop", std::string(smallBodyLimit + 1, ' '));
    EXPECT_EQ(r.status, 413);
    // Still the three starts from above. This count has to be checked before the pause below,
    // which adds a fourth call.
    EXPECT_EQ(c.session.controlCalls().size(), 3u);
    // The limit itself is allowed: exactly smallBodyLimit bytes pass, one more is refused.
    EXPECT_EQ(c.control("pause", std::string(smallBodyLimit, ' ')).status, 200);
}

TEST(ControlRoutes, NeedTheTechnicianRole)
{
    ControlServer c;
    // Without a token the answer is 401; with a valid token of too low a role it is 403, and the
    // text names the role that is needed.
    const auto none = test::post(c.s.port, "/api/control/start", "{}");
    EXPECT_EQ(none.status, 401);
    EXPECT_EQ(message(none), "Anmeldung nötig");
    const auto read = test::post(c.s.port, "/api/control/start", "{}", reader);
    EXPECT_EQ(read.status, 403);
    EXPECT_EQ(message(read), "Rolle technik nötig");
    // The status is closed to readers too, not just the actions.
    EXPECT_EQ(test::get(c.s.port, "/api/status", reader).status, 403);
    EXPECT_TRUE(c.session.controlCalls().empty());
}

TEST(ControlRoutes, SessionFailuresKeepTheirStatusAndText)
{
    ControlServer c;
    struct Case {
        std::exception_ptr failure;
        int status;
        const char* text;
    };
    // A ControllerError keeps its status and its text. Any other exception becomes a 500 whose
    // message stays empty, so "intern" does not show up there.
    const Case cases[] = {
        {std::make_exception_ptr(ControllerError::unavailable("Sitzung nicht bereit")), 503, "Sitzung nicht bereit"},
        {std::make_exception_ptr(ControllerError::badRequest("Kein Eingang gewählt")), 400, "Kein Eingang gewählt"},
        {std::make_exception_ptr(std::runtime_error("intern")), 500, ""},
    };
    for (const auto& k : cases) {
        // Set anew for each request, as it applies to the next control alone.
        c.session.failNextControl(k.failure);
        const auto r = c.control("start", "");
        EXPECT_EQ(r.status, k.status);
        EXPECT_EQ(message(r), k.text);
    }
    // A control that fails is not recorded as a call, so the list is empty after three requests.
    EXPECT_TRUE(c.session.controlCalls().empty());
}

TEST(StatusRoute, KeepsTheLast50LogLinesOldestFirst)
{
    ControlServer c;
    std::vector<LogLine> lines;
    for (int i = 0; i < 200; ++i)
        lines.push_back({1000.0 + i, i % 2 ? LogLevel::warning : LogLevel::info, "Zeile " + std::to_string(i)});
    c.session.setLog(lines);
    auto r = test::get(c.s.port, "/api/status", technician);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.header("cache-control"), "no-store");
    JSON status = JSON::parse(r.body);
    ASSERT_EQ(status["log"].size(), 50u);
    EXPECT_EQ(status["log"][0], JSON::parse(R"({"level":"info","message":"Zeile 150","t":1150.0})"));
    EXPECT_EQ(status["log"][49]["message"], "Zeile 199");
    // The whole status besides the log.
    JSON expected = json::encode(SessionInfo{});
    // The encoded SessionInfo has no log member, so the log is removed before the two are compared
    // as a whole.
    status.erase("log");
    EXPECT_EQ(status, expected);

    // With fewer than 50 lines the log is sent complete, without padding.
    lines.resize(3);
    c.session.setLog(lines);
    r = test::get(c.s.port, "/api/status", technician);
    EXPECT_EQ(JSON::parse(r.body)["log"].size(), 3u);

    // A status that cannot be written goes out as "{}".
    lines.push_back({std::nan(""), LogLevel::error, "kaputt"});
    // JSON has no number for NaN, so this one time spoils the whole status and not just its own
    // line.
    c.session.setLog(lines);
    r = test::get(c.s.port, "/api/status", technician);
    // The status code stays 200, so a client has to cope with an empty object.
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{}");
}

// Holds one sample of each kind the technician's view tells apart: an empty token, set tokens, a
// token that is not a string, and remoteToken among ordinary members. The keys are in alphabetical
// order, as the JSON library writes them.
const char* settingsDocument = R"({"passwords":{"admin":true,"technik":false},)"
                               R"("regie":{"macMale":"Markus","remoteToken":"f00dfeed"},)"
                               R"("tokens":{"admin":"","control":"geheim/1","read":"r","weird":7},"url":"http://a/b"})";

TEST(SettingsRoutes, TechnicianSeesTheSecretsOnlyAsSetAdminSeesThemAll)
{
    ControlServer c;
    c.session.setSettings(JSON::parse(settingsDocument));
    const auto asTechnician = test::get(c.s.port, "/api/settings", technician);
    ASSERT_EQ(asTechnician.status, 200);
    EXPECT_EQ(asTechnician.header("cache-control"), "no-store");
    // Tokens turn into booleans: the empty admin gives false, control and read give true, and the
    // number 7 stays because it is no string. remoteToken stays a string and becomes "(gesetzt)".
    // The middle piece needs the x delimiter, since the )" after gesetzt would end a plain raw
    // string.
    EXPECT_EQ(asTechnician.body,
              R"({"passwords":{"admin":true,"technik":false},)"
              R"x("regie":{"macMale":"Markus","remoteToken":"(gesetzt)"},)x"
              R"("tokens":{"admin":false,"control":true,"read":true,"weird":7},"url":"http://a/b"})");
    const auto asAdmin = test::get(c.s.port, "/api/settings", admin);
    // The admin gets the settings unchanged, with the token texts in them.
    EXPECT_EQ(asAdmin.body, JSON::parse(settingsDocument).dump());
    EXPECT_EQ(test::get(c.s.port, "/api/settings", reader).status, 403);

    // An empty remoteToken stays empty, so it can be told from a set one, and a tokens member that
    // is no object passes through untouched.
    EXPECT_EQ(settingsForTechnician(R"({"regie":{"remoteToken":""},"tokens":"x"})"),
              R"({"regie":{"remoteToken":""},"tokens":"x"})");
    // Text that is not a JSON object comes back as it went in, with no error raised.
    EXPECT_EQ(settingsForTechnician("kein json"), "kein json");
    EXPECT_EQ(settingsForTechnician("[1]"), "[1]");
}

TEST(SettingsRoutes, TheReadOnlyMembersForWhoeverSeesTheSettings)
{
    ControlServer c;
    for (const auto& token : {technician, admin}) {
        const auto r = test::get(c.s.port, "/api/settings/read-only", token);
        ASSERT_EQ(r.status, 200);
        // The route sends the list from AdminSettings itself, so a new read-only key needs no
        // change here.
        EXPECT_EQ(r.body, JSON(AdminSettings::readOnlyKeys()).dump());
        const auto keys = JSON::parse(r.body).get<std::vector<std::string>>();
        // The comparison above would also hold for two empty lists; one known key rules that out.
        EXPECT_NE(std::find(keys.begin(), keys.end(), "speed.ranges"), keys.end());
    }
    EXPECT_EQ(test::get(c.s.port, "/api/settings/read-only", reader).status, 403);
}

TEST(SettingsRoutes, OnlyAdminChangesAndTheReplyIsWhatTheSessionStored)
{
    ControlServer c;
    c.session.setSettings(JSON::parse(R"({"port":8080,"translator":{"topic":""}})"));
    // The technician may read the settings but not change them, and the refusal comes before the
    // session sees the update.
    const auto byTechnician = test::put(c.s.port, "/api/settings", R"({"port":9090})", technician);
    EXPECT_EQ(byTechnician.status, 403);
    EXPECT_EQ(message(byTechnician), "Rolle admin nötig");
    EXPECT_TRUE(c.session.settingsUpdates().empty());

    const auto r = test::put(c.s.port, "/api/settings", R"({"translator":{"topic":"Advent"}})", admin);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.header("cache-control"), "no-store");
    // The change is partial: port was not sent and keeps its 8080, while topic goes from empty to
    // Advent. The reply is the merged document, not the body that was sent.
    EXPECT_EQ(JSON::parse(r.body), JSON::parse(R"({"port":8080,"translator":{"topic":"Advent"}})"));
    // The session receives the body of the change as text, before any merging.
    EXPECT_EQ(c.session.settingsUpdates(), (std::vector<std::string>{R"({"translator":{"topic":"Advent"}})"}));
}

TEST(SettingsRoutes, BadGuestBlocksAreRefusedBeforeAnythingIsStored)
{
    ControlServer c;
    struct Case {
        const char* body;
        int status;
        const char* text;
    };
    // A malformed block or a loopback range is a 400, wrong in itself. Choosing lo0 is well formed
    // but would lock out the client that asks for it, so it is a 409 conflict.
    const Case cases[] = {
        {R"({"guestNet":{"ranges":5}})", 400, "Bereiche als Liste angeben"},
        {R"({"guestNet":{"enabled":true,"mode":"range","ranges":["127.0.0.0/8"]}})", 400,
         "127.0.0.0/8 ist dieser Computer selbst (Loopback)"},
        // The test client itself arrives over the loopback interface.
        {R"({"guestNet":{"enabled":true,"mode":"interface","interface":"lo0"}})", 409,
         "Diese Admin-Seite läuft selbst über das gewählte Gäste-Netz (127.0.0.1). Danach wäre sie gesperrt – bitte "
         "eine andere Schnittstelle bzw. einen anderen Bereich wählen."},
    };
    for (const auto& k : cases) {
        const auto r = test::put(c.s.port, "/api/settings", k.body, admin);
        EXPECT_EQ(r.status, k.status) << k.body;
        EXPECT_EQ(message(r), k.text) << k.body;
    }
    // None of the three refused blocks reached the session, so a refusal cannot leave half a
    // change behind.
    EXPECT_TRUE(c.session.settingsUpdates().empty());
    // Another interface passes on to the session.
    EXPECT_EQ(test::put(c.s.port, "/api/settings",
                        R"({"guestNet":{"enabled":true,"mode":"interface","interface":"wlan0"}})", admin)
                  .status,
              200);
    EXPECT_EQ(c.session.settingsUpdates().size(), 1u);
}

TEST(SettingsRoutes, FailuresOfTheChangeMapToTheirReplies)
{
    ControlServer c;
    struct Case {
        std::exception_ptr failure; // none: the body itself fails
        const char* body;
        int status;
        const char* text;
    };
    // What was thrown decides the reply. ControllerError and HTTPError keep their own status and
    // text. A plain runtime_error counts as invalid settings, and its text is replaced by the
    // general one. A FileError becomes a 500 with a prefix before its own text.
    const Case cases[] = {
        {nullptr, "kein json", 400, "Einstellungen ungültig"},
        {nullptr, "[]", 400, "Einstellungen ungültig"},
        {std::make_exception_ptr(std::runtime_error("Sprachen ungültig")), "{}", 400, "Einstellungen ungültig"},
        {std::make_exception_ptr(ControllerError::badRequest("Port belegt")), "{}", 400, "Port belegt"},
        {std::make_exception_ptr(ControllerError::unavailable("Einstellungen nicht verfügbar")), "{}", 503,
         "Einstellungen nicht verfügbar"},
        {std::make_exception_ptr(HTTPError(409, "Konflikt")), "{}", 409, "Konflikt"},
        // Not on disk, so not taken: saying "invalid" would send the technician looking for a typo.
        {std::make_exception_ptr(FileError("write settings.json: No space left on device")), "{}", 500,
         "Einstellungen nicht gespeichert: write settings.json: No space left on device"},
    };
    for (const auto& k : cases) {
        // A null exception_ptr tests false, so the first two cases leave the session alone and let
        // the body cause the refusal.
        if (k.failure) c.session.failNextUpdate(k.failure);
        const auto r = test::put(c.s.port, "/api/settings", k.body, admin);
        EXPECT_EQ(r.status, k.status) << k.text;
        EXPECT_EQ(message(r), k.text);
    }
}

TEST(GlossaryRoutes, ReadByTechnicianReplacedByAdminOnlyWithAnArray)
{
    ControlServer c;
    GlossaryEntry grace;
    grace.term = "Gnade";
    grace.translations = {{"en", "grace"}};
    c.session.setGlossaryEntries({grace});
    auto r = test::get(c.s.port, "/api/glossary", technician);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(JSON::parse(r.body), json::encode(std::vector<GlossaryEntry>{grace}));

    // Not an array, not JSON, a term of the wrong type and an entry without a term: each one
    // refuses the whole glossary.
    for (const char* body : {R"({"term":"Gnade"})", "kein json", R"([{"term":5}])", R"([{"note":"ohne Begriff"}])"}) {
        r = test::put(c.s.port, "/api/glossary", body, admin);
        EXPECT_EQ(r.status, 400) << body;
        EXPECT_EQ(message(r), "Glossar ungültig") << body;
    }
    EXPECT_EQ(test::put(c.s.port, "/api/glossary", "[]", technician).status, 403);
    // Covers the four bad bodies and the technician's attempt. The technician's body was a valid
    // empty array, so that refusal rests on the role alone.
    EXPECT_EQ(c.session.glossaryWrites(), 0);

    // The reply is the glossary as stored, which drops the entry without a term.
    r = test::put(c.s.port, "/api/glossary", R"([{"term":"Segen","translations":{"en":"blessing"}},{"term":""}])",
                  admin);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.header("cache-control"), "no-store");
    // Two entries go in and one comes back. An empty term is dropped silently, whereas a missing
    // one was refused above, and the omitted note is filled in as an empty string.
    EXPECT_EQ(JSON::parse(r.body), JSON::parse(R"([{"note":"","term":"Segen","translations":{"en":"blessing"}}])"));
    EXPECT_EQ(c.session.glossaryWrites(), 1);
}

TEST(DiagnosticsRoutes, ForwardTheProgressToAdminOnly)
{
    ControlServer c;
    // Starting an upload and reading its progress both need the admin, though other GET routes
    // here are open to the technician.
    EXPECT_EQ(test::post(c.s.port, "/api/diagnostics/upload", "", technician).status, 403);
    EXPECT_EQ(test::get(c.s.port, "/api/diagnostics/upload", technician).status, 403);
    auto r = test::post(c.s.port, "/api/diagnostics/upload", "", admin);
    EXPECT_EQ(r.status, 200);
    // The failed upload is reported in the body while the HTTP status stays 200. The text is
    // compared literally, so state must come before error, which is not the alphabetical order.
    EXPECT_EQ(r.body, R"({"state":"error","error":"nicht verfügbar"})");
    r = test::get(c.s.port, "/api/diagnostics/upload", admin);
    // These are the fake session's answers passed on as they are; the earlier POST does not change
    // what the GET reports.
    EXPECT_EQ(r.body, R"({"state":"idle"})");
    EXPECT_EQ(r.header("cache-control"), "no-store");
}

TEST(RequestIntegers, OverflowIsNoInteger)
{
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    // The whole text has to be a decimal number, so a trailing space, a fraction or a hex prefix
    // gives no value. One leading plus is allowed, but not a second sign. 9223372036854775807 is
    // the largest 64-bit value; one more gives nothing instead of wrapping round or being clamped.
    const Case texts[] = {
        {"42", 42},
        {"-3", -3},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+1", 1},
        {"+-1", std::nullopt},
        {"1.5", std::nullopt},
        {"7 ", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& k : texts) EXPECT_EQ(decimalInteger(k.text), k.value) << k.text;

    // A number counts by its value, not its spelling: 2.0 is 2, while 2.5 is no integer.
    // 9223372036854775808 would still fit an unsigned 64-bit number but not the signed result, and
    // 1e300 is whole but far out of range. The string "5" is not converted, and an array has no
    // member n.
    const Case bodies[] = {
        {R"({"n":5})", 5},
        {R"({"n":2.0})", 2},
        {R"({"n":2.5})", std::nullopt},
        {R"({"n":9223372036854775807})", INT64_MAX},
        {R"({"n":9223372036854775808})", std::nullopt},
        {R"({"n":18446744073709551616})", std::nullopt},
        {R"({"n":1e300})", std::nullopt},
        {R"({"n":"5"})", std::nullopt},
        {"[5]", std::nullopt},
    };
    for (const auto& k : bodies) EXPECT_EQ(jsonInteger(k.text, "n"), k.value) << k.text;
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
