/*
 * Sends HTTP requests to the transcript, voice, audio, test file, cost and pronunciation routes of
 * a running server and checks both the reply and what reached the session. VoiceServer joins a
 * RunningServer with three tokens of rising rights. The fake session behind it records each
 * operation by name with its arguments as text, and can be given a reply or a failure for an
 * operation. Such a reply or failure has to be set before the request, while the recorded calls
 * are read after it.
 */
#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeLiveSessionController.hpp"
#include "server/format/ServerJSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::RunningServer;
using Call = FakeLiveSessionController::OpCall;

// The words after "Bearer" must match the tokens that VoiceServer's constructor registers, or
// requests would end in 401 instead of the reply under test.
const std::string readToken = "Authorization: Bearer lesen";
const std::string technicianToken = "Authorization: Bearer technik";
const std::string adminToken = "Authorization: Bearer admin";

// A server with the three tokens already in place, so a test can send its first request at once.
// Each test builds its own, which keeps the recorded calls of one test out of the next.
struct VoiceServer {
    RunningServer s;
    VoiceServer() { s.setTokens({{"lesen", Role::read}, {"technik", Role::technician}, {"admin", Role::admin}}); }
    FakeLiveSessionController& session() { return *s.controller; }
    test::HTTPReply send(bool isPost, const std::string& target, const std::vector<std::string>& headers,
                         const std::string& body = "{}")
    {
        // The body goes out with a POST alone; for a GET it is dropped.
        return isPost ? test::post(s.port, target, body, headers) : test::get(s.port, target, headers);
    }
    // Copies the matching calls in the order they were recorded, so back() is the latest one.
    // Calls add up over a test, which is why loops look at back() and not at the first.
    std::vector<Call> callsOf(const std::string& op) const
    {
        std::vector<Call> out;
        for (const auto& c : s.controller->opCalls())
            if (c.op == op) out.push_back(c);
        return out;
    }
};

std::string errorText(const test::HTTPReply& r)
{
    const JSON body = JSON::parse(r.body, nullptr, false);
    // The parser is told not to throw, so a body that is no JSON ends up here and comes back in
    // angle brackets. An empty body gives "<>", which the test of session failures expects for a
    // 500.
    if (body.is_discarded() || !body.contains("error")) return "<" + r.body + ">";
    return body["error"]["message"].get<std::string>();
}

// One route with the lowest role that may use it.
struct RouteRole {
    bool post;
    const char* target;
    Role role;
};

// The role test derives the next lower token from the role given here, so an entry must name
// technician or admin. A route open to the read role would be sent the read token and not be
// refused.
const std::vector<RouteRole> routeRoles{
    {false, "/api/transcript", Role::technician},
    {false, "/api/elevenlabs/account", Role::technician},
    {false, "/api/elevenlabs/voices", Role::admin},
    {false, "/api/apple/voices", Role::admin},
    {false, "/api/audio/devices", Role::technician},
    {false, "/api/audio/ndi-sources", Role::technician},
    {true, "/api/audio/test-record", Role::technician},
    {true, "/api/audio/listen", Role::technician},
    {true, "/api/audio/admin-listen/off", Role::technician},
    {false, "/api/audio/test-record.wav", Role::technician},
    {false, "/api/testfiles", Role::admin},
    {true, "/api/testfiles/play", Role::admin},
    {true, "/api/testfiles/stop", Role::admin},
    {false, "/api/costs", Role::technician},
    {false, "/api/pronunciation/info", Role::admin},
    {true, "/api/pronunciation/suggest", Role::admin},
    {true, "/api/pronunciation/preview", Role::admin},
};

TEST(VoiceAudioRoutes, EveryRouteAsksItsRoleBeforeTheSession)
{
    VoiceServer v;
    for (const auto& route : routeRoles) {
        SCOPED_TRACE(route.target);
        // No token at all: 401 must come before any check of role or body.
        auto r = v.send(route.post, route.target, {});
        EXPECT_EQ(r.status, 401);
        EXPECT_EQ(errorText(r), "Anmeldung nötig");
        // The role just below the needed one: technician for an admin route, read for a technician
        // route. The refusal names the role that was needed, not the one presented.
        const std::string lower = route.role == Role::admin ? technicianToken : readToken;
        r = v.send(route.post, route.target, {lower});
        EXPECT_EQ(r.status, 403);
        EXPECT_EQ(errorText(r), "Rolle " + std::string(toString(route.role)) + " nötig");
    }
    // Refused requests never reached the session.
    EXPECT_TRUE(v.session().opCalls().empty());
    // The second pass uses the lowest role that suffices, which proves that the table does not ask
    // too little of a route.
    for (const auto& route : routeRoles) {
        SCOPED_TRACE(route.target);
        // Playing needs an id and the sign-off needs a language. Without them both would answer
        // 400, which the check below does not accept.
        const std::string body =
            std::string(route.target) == "/api/testfiles/play" ? R"({"id":"a/b.wav"})" : R"({"language":"de"})";
        const int status =
            v.send(route.post, route.target, {route.role == Role::admin ? adminToken : technicianToken}, body).status;
        // The recording has not been made yet: its audio is missing, which is no role refusal.
        EXPECT_TRUE(status == 200 || status == 204 || status == 404) << status;
    }
}

TEST(VoiceAudioRoutes, SessionDocumentsPassThroughByteForByte)
{
    VoiceServer v;
    const std::vector<std::pair<std::string, std::string>> routes{
        {"elevenLabsAccountJSON", "/api/elevenlabs/account"},
        {"elevenLabsVoicesJSON", "/api/elevenlabs/voices"},
        {"appleVoicesJSON", "/api/apple/voices"},
        {"audioDevicesJSON", "/api/audio/devices"},
        {"ndiSourcesJSON", "/api/audio/ndi-sources"},
        {"testFilesJSON", "/api/testfiles"},
        {"costsJSON", "/api/costs"},
        {"pronunciationInfoJSON", "/api/pronunciation/info"},
    };
    for (const auto& [op, target] : routes) {
        SCOPED_TRACE(target);
        // Spacing, key order and an escaped slash the server would never write itself.
        const std::string document = "{ \"z\" :1,\"a\":\"x\\/y\",  \"op\":\"" + op + "\" }";
        v.session().setOpReply(op, document);
        // The admin token also opens the technician routes in this list, so one token serves the
        // whole loop.
        auto r = test::get(v.s.port, target, {adminToken});
        EXPECT_EQ(r.status, 200);
        // Parsing and writing the document again would lose the double spaces and the escaped
        // slash, so equality shows that the bytes were passed on untouched.
        EXPECT_EQ(r.body, document);
        EXPECT_EQ(r.header("content-type"), "application/json; charset=utf-8");
        EXPECT_EQ(r.header("cache-control"), "no-store");
        EXPECT_EQ(r.header("content-length"), std::to_string(document.size()));
    }
    // The bodies of listening and of the pronunciation tool reach the session unchanged.
    const std::string body = "{\"on\" : true,\"volume\":0.25, \"source\":\"de\"}";
    v.session().setOpReply("listenJSON", R"({"on":true})");
    auto r = test::post(v.s.port, "/api/audio/listen", body, {technicianToken});
    EXPECT_EQ(r.body, R"({"on":true})");
    // listenJSON was already called above, so the loop posts for the two pronunciation operations
    // and then checks that each of the three was called exactly once.
    for (const char* op : {"listenJSON", "pronunciationSuggest", "pronunciationPreview"}) {
        if (std::string(op) != "listenJSON")
            test::post(v.s.port,
                       std::string("/api/pronunciation/") +
                           (std::string(op) == "pronunciationSuggest" ? "suggest" : "preview"),
                       body, {adminToken});
        ASSERT_EQ(v.callsOf(op).size(), 1u) << op;
        EXPECT_EQ(v.callsOf(op)[0].arguments, body) << op;
    }
}

TEST(VoiceAudioRoutes, TranscriptReadsSinceAsAnIntegerOrZero)
{
    VoiceServer v;
    std::vector<Sentence> sentences;
    // The negative numbers tell a since of 0 from a negative one: 0 leaves 1, 2 and 7, while -5
    // lets -4 through as well.
    for (std::int64_t seq : {-6, -5, -4, 1, 2, 7}) {
        Sentence s;
        s.seq = seq;
        s.text = "Satz " + std::to_string(seq);
        sentences.push_back(s);
    }
    v.session().setSentences(sentences);
    // The whole value must be an integer. If the 2 of "2x" were taken, 7 alone would come back.
    // "%2B1" decodes to "+1" and counts as 1, whereas "+-1" counts as 0.
    const std::vector<std::pair<std::string, std::vector<std::int64_t>>> cases{
        {"", {1, 2, 7}},
        {"?since=", {1, 2, 7}},
        {"?since=abc", {1, 2, 7}},
        {"?since=1.5", {1, 2, 7}},
        {"?since=2x", {1, 2, 7}},
        {"?since=-5", {-4, 1, 2, 7}},
        {"?since=%2B1", {2, 7}},
        {"?since=%2B-1", {1, 2, 7}},
        {"?since=2", {7}},
        // Beyond 64 bits is no integer, not a huge one.
        {"?since=99999999999999999999", {1, 2, 7}},
        {"?since=-99999999999999999999", {1, 2, 7}},
    };
    for (const auto& [query, seqs] : cases) {
        SCOPED_TRACE(query);
        auto r = test::get(v.s.port, "/api/transcript" + query, {technicianToken});
        ASSERT_EQ(r.status, 200);
        const JSON rows = JSON::parse(r.body);
        std::vector<std::int64_t> got;
        for (const auto& row : rows) got.push_back(row["seq"].get<std::int64_t>());
        EXPECT_EQ(got, seqs);
    }
    // The rows are the sentences as the shared encoder writes them.
    auto r = test::get(v.s.port, "/api/transcript?since=2", {technicianToken});
    // Compares the raw text, so key order and number format must match the encoder's as well, not
    // just the values.
    EXPECT_EQ(r.body, jsonText(JSON::array({json::encode(sentences.back())})));
}

TEST(VoiceAudioRoutes, TranscriptAsksForTheNewest500)
{
    VoiceServer v;
    std::vector<Sentence> sentences(620);
    for (std::size_t i = 0; i < sentences.size(); ++i) sentences[i].seq = static_cast<std::int64_t>(i + 1);
    v.session().setSentences(sentences);
    const JSON rows = JSON::parse(test::get(v.s.port, "/api/transcript", {technicianToken}).body);
    ASSERT_EQ(rows.size(), 500u);
    // Of the numbers 1 to 620 the newest 500 begin at 620 - 500 + 1 = 121, and they arrive oldest
    // first.
    EXPECT_EQ(rows.front()["seq"], 121);
    EXPECT_EQ(rows.back()["seq"], 620);
}

TEST(VoiceAudioRoutes, NDISearchTimeIsClampedAndNonFiniteCountsAsTwo)
{
    VoiceServer v;
    // The second value is the argument as the session receives it. Numbers are held between 0.5
    // and 10, so -3 becomes 0.5 and 30 becomes 10. What is no finite number becomes 2: 1e400
    // overflows a double and therefore gives 2, not 10.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "2"},
        {"?timeout=0", "0.5"},
        {"?timeout=0.5", "0.5"},
        {"?timeout=0.7", "0.7"},
        {"?timeout=-3", "0.5"},
        {"?timeout=30", "10"},
        {"?timeout=abc", "2"},
        {"?timeout=", "2"},
        {"?timeout=nan", "2"},
        {"?timeout=inf", "2"},
        {"?timeout=-inf", "2"},
        {"?timeout=1e400", "2"},
        {"?timeout=3.5", "3.5"},
        {"?timeout=%2B4", "4"},
        {"?timeout=4s", "2"},
    };
    for (const auto& [query, seconds] : cases) {
        SCOPED_TRACE(query);
        EXPECT_EQ(test::get(v.s.port, "/api/audio/ndi-sources" + query, {technicianToken}).status, 200);
        // Guards back() on the next line, which must not be called on an empty vector.
        ASSERT_FALSE(v.callsOf("ndiSourcesJSON").empty());
        EXPECT_EQ(v.callsOf("ndiSourcesJSON").back().arguments, seconds);
    }
}

TEST(VoiceAudioRoutes, TestRecordRecordsFiveSecondsAndServesTheClipWithRanges)
{
    VoiceServer v;
    // Before the first recording the route answers 404 with its own text.
    auto r = test::get(v.s.port, "/api/audio/test-record.wav", {technicianToken});
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(errorText(r), "keine Testaufnahme");

    std::string wav = "RIFF";
    // Together with the four letters this makes 1000 bytes, the total that the range replies below
    // must state. The values repeat every 251 bytes, so a slice cut at a wrong offset would
    // differ.
    for (int i = 0; i < 996; ++i) wav.push_back(static_cast<char>(i % 251));
    const auto file = v.s.dir.path() / "Testaufnahme.wav";
    test::writeText(file, wav);
    // The fake's reply to this operation is the path of the clip, which the server has to keep in
    // order to serve the file later.
    v.session().setOpReply("audioTestRecord", file.string());
    // Whatever the body says, the clip is 5 s and its location stays on the server.
    r = test::post(v.s.port, "/api/audio/test-record", R"({"seconds":60,"path":"/etc"})", {technicianToken});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"url":"/api/audio/test-record.wav"})");
    ASSERT_EQ(v.callsOf("audioTestRecord").size(), 1u);
    EXPECT_EQ(v.callsOf("audioTestRecord")[0].arguments, "5");

    r = test::get(v.s.port, "/api/audio/test-record.wav", {technicianToken});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, wav);
    EXPECT_EQ(r.header("content-type"), "audio/wav");
    EXPECT_EQ(r.header("cache-control"), "no-store");
    EXPECT_EQ(r.header("accept-ranges"), "bytes");
    // Both ends of a range are included, so 100-199 is 100 bytes, the same as substr(100, 100).
    r = test::get(v.s.port, "/api/audio/test-record.wav", {technicianToken, "Range: bytes=100-199"});
    EXPECT_EQ(r.status, 206);
    EXPECT_EQ(r.header("content-range"), "bytes 100-199/1000");
    EXPECT_EQ(r.body, wav.substr(100, 100));
    // The last byte has the offset 999. A range starting at 1000 begins past the end and cannot be
    // met, and the reply states the size without a range.
    r = test::get(v.s.port, "/api/audio/test-record.wav", {technicianToken, "Range: bytes=1000-"});
    EXPECT_EQ(r.status, 416);
    EXPECT_EQ(r.header("content-range"), "bytes */1000");

    // A recording whose file is gone is no recording.
    std::filesystem::remove(file);
    r = test::get(v.s.port, "/api/audio/test-record.wav", {technicianToken});
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(errorText(r), "keine Testaufnahme");
}

TEST(VoiceAudioRoutes, AdminListenSignOffNeedsASafeLanguage)
{
    VoiceServer v;
    // Wrong types, an array, broken JSON and path-like codes all get the same refusal, so the
    // handler has to check the shape of the body before it reads the language.
    for (const char* body : {R"({"language":".."})", R"({"language":""})", R"({"language":5})", R"({})", "kein JSON",
                             R"({"language":"de/../x"})", R"(["de"])"}) {
        SCOPED_TRACE(body);
        auto r = test::post(v.s.port, "/api/audio/admin-listen/off", body, {technicianToken});
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(errorText(r), "language nötig");
    }
    EXPECT_TRUE(v.callsOf("adminAudioSignOff").empty());
    auto r = test::post(v.s.port, "/api/audio/admin-listen/off", R"({"language":"uk"})", {technicianToken});
    EXPECT_EQ(r.status, 204);
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(r.header("content-length"), "0");
    ASSERT_EQ(v.callsOf("adminAudioSignOff").size(), 1u);
    // The session gets the language and the caller's address, joined with "|" in the recorded
    // text. The address is the loopback one because the test connects from the same machine.
    EXPECT_EQ(v.callsOf("adminAudioSignOff")[0].arguments, "uk|127.0.0.1");
}

TEST(VoiceAudioRoutes, PlayTestFileReadsIDAndAUsableStartSecond)
{
    VoiceServer v;
    // The id must be a string that is not empty; the number 7 is not turned into text here.
    for (const char* body : {R"({"id":""})", R"({"from":3})", R"({"id":7})", "[]", "kein JSON"}) {
        SCOPED_TRACE(body);
        auto r = test::post(v.s.port, "/api/testfiles/play", body, {adminToken});
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(errorText(r), "id nötig");
    }
    // "-" after the bar means that no start was passed on. An unusable start is dropped and the
    // file still plays, whereas 0 is a real start and must not be mistaken for none.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"id":"daten/a.wav"})", "daten/a.wav|-"},
        {R"({"id":"daten/a.wav","from":-3})", "daten/a.wav|-"},
        {R"({"id":"daten/a.wav","from":true})", "daten/a.wav|-"},
        {R"({"id":"daten/a.wav","from":"12"})", "daten/a.wav|-"},
        {R"({"id":"daten/a.wav","from":null})", "daten/a.wav|-"},
        {R"({"id":"daten/a.wav","from":0})", "daten/a.wav|0"},
        {R"({"id":"daten/a.wav","from":12.5})", "daten/a.wav|12.5"},
    };
    for (const auto& [body, call] : cases) {
        SCOPED_TRACE(body);
        auto r = test::post(v.s.port, "/api/testfiles/play", body, {adminToken});
        EXPECT_EQ(r.status, 200);
        ASSERT_FALSE(v.callsOf("playTestFile").empty());
        EXPECT_EQ(v.callsOf("playTestFile").back().arguments, call);
    }
}

TEST(VoiceAudioRoutes, TestFileControlAnswersTheAdminStatus)
{
    VoiceServer v;
    SessionInfo status;
    status.live = true;
    v.session().setStatus(status);
    for (const char* target : {"/api/testfiles/play", "/api/testfiles/stop"}) {
        SCOPED_TRACE(target);
        auto r = test::post(v.s.port, target, R"({"id":"daten/a.wav"})", {adminToken});
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(r.header("content-type"), "application/json; charset=utf-8");
        const JSON body = JSON::parse(r.body);
        EXPECT_EQ(body["live"], true);
        EXPECT_EQ(body["log"], JSON::array());
        // The full document is the encoded status plus an empty log. Comparing it whole catches an
        // extra or missing key that the single checks above would not notice.
        JSON expected = json::encode(status);
        expected["log"] = JSON::array();
        EXPECT_EQ(body, expected);
    }
    // Both routes have run, yet the stop was called once: starting a file does not go through the
    // stop operation.
    EXPECT_EQ(v.callsOf("stopTestFile").size(), 1u);
}

TEST(VoiceAudioRoutes, SessionFailuresMapToTheirReplies)
{
    VoiceServer v;
    // An exception_ptr can hold any exception type, so the controller's own errors and a plain
    // runtime_error fit into one table.
    struct Case {
        std::exception_ptr failure;
        int status;
        std::string text;
    };
    // Errors of the controller keep their text and get a status by kind. The runtime_error gives a
    // 500 with an empty body, so its text "kaputt" does not get out.
    const std::vector<Case> cases{
        {std::make_exception_ptr(ControllerError::badRequest("Testdatei nicht gefunden")), 400,
         "Testdatei nicht gefunden"},
        {std::make_exception_ptr(ControllerError::unavailable("Testdateien nicht verfügbar")), 503,
         "Testdateien nicht verfügbar"},
        {std::make_exception_ptr(std::runtime_error("kaputt")), 500, "<>"},
    };
    const std::vector<std::tuple<std::string, std::string, std::string>> routes{
        {"playTestFile", "/api/testfiles/play", adminToken},
        {"listenJSON", "/api/audio/listen", technicianToken},
        {"audioTestRecord", "/api/audio/test-record", technicianToken},
        {"pronunciationSuggest", "/api/pronunciation/suggest", adminToken},
        {"pronunciationPreview", "/api/pronunciation/preview", adminToken},
    };
    for (const auto& [op, target, token] : routes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(target + " " + std::to_string(c.status));
            // Set again for each case, before the request that is to run into it.
            v.session().setOpFailure(op, c.failure);
            auto r = test::post(v.s.port, target, R"({"id":"x"})", {token});
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(errorText(r), c.text);
        }
    }
}

TEST(VoiceAudioRoutes, WithoutTestFilesPlayIsUnavailableWhileStopStillAnswers)
{
    VoiceServer v;
    // As the interface's default answers for a session without test files.
    v.session().setOpFailure("playTestFile",
                             std::make_exception_ptr(ControllerError::unavailable("Testdateien nicht verfügbar")));
    auto r = test::post(v.s.port, "/api/testfiles/play", R"({"id":"daten/a.wav"})", {adminToken});
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(errorText(r), "Testdateien nicht verfügbar");
    // Stopping needs no body, and its answer is the admin status with the log, so it works even
    // where playing is unavailable.
    r = test::post(v.s.port, "/api/testfiles/stop", "", {adminToken});
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(JSON::parse(r.body).contains("log"));
}

TEST(PronunciationRoutes, BodiesOver8KiBAreRefusedBeforeTheSession)
{
    VoiceServer v;
    for (const char* target : {"/api/pronunciation/suggest", "/api/pronunciation/preview"}) {
        SCOPED_TRACE(target);
        // One byte over 8 x 1024 = 8192 is refused, and exactly 8192 is accepted below.
        auto r = test::post(v.s.port, target, std::string(8193, ' '), {adminToken});
        EXPECT_EQ(r.status, 413);
        // The raw string needs the delimiter x because the text itself contains a closing bracket
        // followed by a quote, which would end a plain one.
        EXPECT_EQ(r.body, R"x({"error":{"message":"Anfrage zu groß (höchstens 8 KiB)"}})x");
        r = test::post(v.s.port, target, std::string(8192, ' '), {adminToken});
        // Spaces alone are no JSON, and still the answer is 200: the route hands the body on
        // without parsing it.
        EXPECT_EQ(r.status, 200);
    }
    // Two requests were sent to each route, so one call each shows that the larger body stopped at
    // the server.
    ASSERT_EQ(v.callsOf("pronunciationSuggest").size(), 1u);
    EXPECT_EQ(v.callsOf("pronunciationSuggest")[0].arguments.size(), 8192u);
    EXPECT_EQ(v.callsOf("pronunciationPreview").size(), 1u);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
