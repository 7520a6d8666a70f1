/*
 * Sends raw HTTP requests to a running server with a fake session controller behind it, then
 * checks both the reply and the call the controller recorded. Together the tests fix the order in
 * which a speaker request is judged: role and id come before the announced size, the size before
 * the body, and only an accepted request reaches the session. SpeakerServer either sends a request
 * whole or sends just its head, which proves that a refusal did not wait for the body. Recorded
 * calls and a configured failure stay on the controller between requests, so tests that count
 * calls must mind what they sent to the same server before.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "fakes/FakeLiveSessionController.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::HTTPReply;
using test::RunningServer;

// The text after "Bearer" has to equal a token that SpeakerServer registers, otherwise requests
// end in 401.
const std::string adminAuth = "Authorization: Bearer admin-token";
const std::string technicianAuth = "Authorization: Bearer technik-token";

// A server with one admin and one technician token. Requests go out as admin unless a test passes
// other headers.
struct SpeakerServer {
    RunningServer s;
    SpeakerServer() { s.controller->setTokens({{"admin-token", Role::admin}, {"technik-token", Role::technician}}); }

    // The `headers` argument replaces the default instead of adding to it: {technicianAuth} drops
    // the admin token and {} sends an anonymous request. Content-Length is written for each
    // method, so a GET or DELETE with an empty body announces 0. "Connection: close" asks the
    // server to end the connection after its reply.
    HTTPReply send(const std::string& method, const std::string& target, const std::string& body,
                   const std::vector<std::string>& headers = {adminAuth})
    {
        std::string raw = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
        for (const auto& h : headers) raw += h + "\r\n";
        raw += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        return test::sendRaw(s.port, raw);
    }
    // Announces a body of `length` bytes and sends none of it: only a reply that needs no body
    // byte comes back (the client's read is bounded, a server waiting for the body fails it).
    HTTPReply announce(const std::string& method, const std::string& target, std::size_t length,
                       const std::vector<std::string>& headers = {adminAuth})
    {
        std::string raw = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
        for (const auto& h : headers) raw += h + "\r\n";
        raw += "Content-Length: " + std::to_string(length) + "\r\n\r\n";
        return test::sendRaw(s.port, raw);
    }
    // Returns the one recorded call. With none or several it reports a failure and returns an
    // empty call, so the caller's comparisons go on without touching front() of an empty list.
    FakeLiveSessionController::SpeakerCall onlyCall() const
    {
        auto calls = s.controller->speakerCalls();
        if (calls.size() != 1) {
            // ADD_FAILURE instead of an ASSERT macro, because those return without a value and
            // cannot be used in a function that returns one.
            ADD_FAILURE() << calls.size() << " Aufrufe statt einem";
            return {};
        }
        return calls.front();
    }
};

// `role` is the lowest role the route accepts; an admin may call the technician's routes as well.
struct SpeakerRouteCase {
    const char* method;
    const char* target;
    Role role;
    const char* op;
};

// A new speaker route belongs in this table so that its role is checked. The export is tested on
// its own, together with its download headers.
const SpeakerRouteCase speakerRoutes[] = {
    {"GET", "/api/speakers", Role::technician, "speakersJSON"},
    {"POST", "/api/speakers", Role::admin, "saveSpeaker"},
    {"POST", "/api/speakers/mode", Role::technician, "setSpeakerMode"},
    {"DELETE", "/api/speakers/anna", Role::admin, "deleteSpeaker"},
    {"POST", "/api/speakers/anna/enroll", Role::admin, "enrollSpeaker"},
    {"POST", "/api/speakers/anna/clone", Role::admin, "cloneSpeakerVoice"},
    {"POST", "/api/speakers/anna/clone-check", Role::admin, "checkCloneSample"},
    {"DELETE", "/api/speakers/anna/clone/v1", Role::admin, "deleteSpeakerClone"},
    {"POST", "/api/speakers/import", Role::admin, "importSpeakers"},
    {"GET", "/api/speakers/anna/photo", Role::technician, "speakerPhotoFile"},
    {"POST", "/api/speakers/anna/photo", Role::admin, "setSpeakerPhoto"},
    {"DELETE", "/api/speakers/anna/photo", Role::admin, "deleteSpeakerPhoto"},
    {"POST", "/api/speakers/anna/enroll-live", Role::admin, "enrollSpeakerLive"},
};

TEST(SpeakerRoutes, TheRoleIsCheckedBeforeAnyByteOfTheBodyIsRead)
{
    SpeakerServer t;
    for (const auto& route : speakerRoutes) {
        SCOPED_TRACE(std::string(route.method) + " " + route.target);
        // 80 MiB announced, none sent: the refusal cannot have waited for the body.
        auto anonymous = t.announce(route.method, route.target, 83'886'080, {});
        // No token gives 401, a known token with too low a role gives 403. This holds for the
        // technician's routes too: none of them is open to everyone.
        EXPECT_EQ(anonymous.status, 401);
        EXPECT_EQ(anonymous.body, R"({"error":{"message":"Anmeldung nötig"}})");
        auto technician = t.announce(route.method, route.target, 83'886'080, {technicianAuth});
        if (route.role == Role::admin) {
            EXPECT_EQ(technician.status, 403);
            EXPECT_EQ(technician.body, R"({"error":{"message":"Rolle admin nötig"}})");
        } else {
            // Only 403 is ruled out, because the request may still fail for another reason. The
            // mode route, for example, takes at most 1 MiB and 80 MiB are announced.
            EXPECT_NE(technician.status, 403);
        }
    }
    // A call in the list must belong to a route open to technicians; an admin operation here would
    // mean that the session was reached despite the refusal.
    for (const auto& call : t.s.controller->speakerCalls())
        EXPECT_TRUE(call.op == "speakersJSON" || call.op == "speakerPhotoFile" || call.op == "setSpeakerMode")
            << call.op;
}

TEST(SpeakerRoutes, AnUploadRefusedForItsRoleIsNeverAskedToBeSent)
{
    SpeakerServer t;
    // A client that sends "Expect: 100-continue" holds its body back until the server answers.
    // Refusing at this point spares it an upload of 80 MiB.
    const std::string raw = "POST /api/speakers/anna/clone HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                            technicianAuth + "\r\nExpect: 100-continue\r\nContent-Length: 83886080\r\n\r\n";
    // The first reply is the refusal, not "100 Continue".
    auto r = test::sendRaw(t.s.port, raw);
    EXPECT_EQ(r.status, 403);
    EXPECT_TRUE(t.s.controller->speakerCalls().empty());
}

TEST(SpeakerRoutes, UnsafeIDsAreRefusedBeforeAnyBodyIsRead)
{
    SpeakerServer t;
    // The placeholder stands where the unsafe id goes. The last row keeps a valid speaker and puts
    // it in the clone's place, so both ids of that route are covered.
    const std::vector<std::pair<const char*, const char*>> routes = {
        {"DELETE", "/api/speakers/{id}"},          {"POST", "/api/speakers/{id}/enroll"},
        {"POST", "/api/speakers/{id}/clone"},      {"POST", "/api/speakers/{id}/clone-check"},
        {"GET", "/api/speakers/{id}/photo"},       {"POST", "/api/speakers/{id}/photo"},
        {"DELETE", "/api/speakers/{id}/photo"},    {"POST", "/api/speakers/{id}/enroll-live"},
        {"DELETE", "/api/speakers/{id}/clone/v1"}, {"DELETE", "/api/speakers/anna/clone/{id}"},
    };
    // Some ids are percent-encoded: %2E%2E is "..", a%2Fb is "a/b", a%20b is "a b" and %C3%A4 is
    // "ä". An encoded slash must not turn into a further path segment, and an encoded ".." must
    // fare no better than the plain one.
    for (const char* id : {"..", ".hidden", "%2E%2E", "a%2Fb", "a%20b", "%C3%A4"}) {
        for (const auto& [method, pattern] : routes) {
            std::string target = pattern;
            // 4 is the length of "{id}". Each pattern contains the placeholder exactly once, so
            // find succeeds and nothing is left over.
            target.replace(target.find("{id}"), 4, id);
            SCOPED_TRACE(std::string(method) + " " + target);
            auto r = t.announce(method, target, 83'886'080);
            // The announced size is above the limit of the photo and enroll-live routes, which
            // would give 413. The 400 shows that the id is judged first. Its body is empty, unlike
            // the JSON errors of the other refusals.
            EXPECT_EQ(r.status, 400);
            EXPECT_EQ(r.reason, "Bad Request");
            EXPECT_EQ(r.body, "");
        }
    }
    EXPECT_TRUE(t.s.controller->speakerCalls().empty());
}

TEST(SpeakerRoutes, BodiesAtOrBelowTheMinimumAreNoFile)
{
    // `minimum` is the largest size still refused: with 1000, a body of 1000 bytes is no file and
    // one of 1001 is.
    struct Case {
        const char* target;
        std::size_t minimum;
        const char* message;
        const char* op;
    };
    const Case cases[] = {
        {"/api/speakers/anna/enroll", 1000, "Audiodatei fehlt", "enrollSpeaker"},
        {"/api/speakers/anna/clone", 1000, "Audiodatei fehlt", "cloneSpeakerVoice"},
        {"/api/speakers/anna/clone-check", 1000, "Audiodatei fehlt", "checkCloneSample"},
        {"/api/speakers/anna/photo", 100, "Bild fehlt", "setSpeakerPhoto"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // A new server for each row, since onlyCall below expects a single call.
        SpeakerServer t;
        // The empty body and the exact minimum are the two ends of the refused range.
        for (std::size_t size : {std::size_t{0}, c.minimum}) {
            auto r = t.send("POST", c.target, std::string(size, 'x'));
            EXPECT_EQ(r.status, 400);
            EXPECT_EQ(r.body, std::string(R"({"error":{"message":")") + c.message + R"("}})");
        }
        EXPECT_TRUE(t.s.controller->speakerCalls().empty());
        auto r = t.send("POST", c.target, std::string(c.minimum + 1, 'x'));
        EXPECT_EQ(r.status, 200);
        // The fake answers with the name of the operation called, so the body shows that the route
        // reached the right one.
        EXPECT_EQ(r.body, std::string(R"({"op":")") + c.op + R"("})");
        auto call = t.onlyCall();
        EXPECT_EQ(call.id, "anna");
        // The session must get the whole upload, not a part of it.
        EXPECT_EQ(call.bytes, c.minimum + 1);
    }
}

TEST(SpeakerRoutes, ChunkedUploadsArriveWholeAndMeetTheSameMinimum)
{
    SpeakerServer t;
    // A chunked request has no Content-Length, so its size is known only once the pieces have been
    // added up. The minimum must then apply to the sum: each piece alone is far below 100 bytes.
    auto chunked = [&](std::size_t size) {
        std::string raw = "POST /api/speakers/anna/photo HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                          adminAuth + "\r\nTransfer-Encoding: chunked\r\n\r\n";
        // Three pieces, the last one short.
        const std::size_t piece = size / 3 + 1;
        // With size 100 a piece is 100 / 3 + 1 = 34 bytes, which gives 34, 34 and 32. With size
        // 101 it is 34, 34 and 33.
        for (std::size_t sent = 0; sent < size; sent += piece) {
            const std::size_t n = std::min(piece, size - sent);
            char head[16];
            // Chunk sizes are written in hexadecimal, so 34 bytes are announced as "22".
            std::snprintf(head, sizeof head, "%zx\r\n", n);
            raw += head + std::string(n, 'j') + "\r\n";
        }
        // The chunk of size 0 and the empty line after it end the body; without them the server
        // would wait for more.
        return test::sendRaw(t.s.port, raw + "0\r\n\r\n");
    };
    EXPECT_EQ(chunked(100).body, R"({"error":{"message":"Bild fehlt"}})");
    EXPECT_EQ(chunked(101).status, 200);
    // The refused upload of 100 bytes left no call behind, otherwise onlyCall would find two.
    EXPECT_EQ(t.onlyCall().bytes, 101u);
}

TEST(SpeakerRoutes, BodiesOverTheRouteLimitAreRefusedUnread)
{
    struct Case {
        const char* target;
        std::size_t limit;
    };
    // The limits are 1 MiB for JSON requests, 40 MiB for the import, 80 MiB for audio and 15 MiB
    // for a photo. They are written out here so that a changed limit in the server shows up as a
    // failure.
    const Case cases[] = {
        {"/api/speakers", 1'048'576},
        {"/api/speakers/mode", 1'048'576},
        {"/api/speakers/anna/enroll-live", 1'048'576},
        {"/api/speakers/import", 41'943'040},
        {"/api/speakers/anna/enroll", 83'886'080},
        {"/api/speakers/anna/clone", 83'886'080},
        {"/api/speakers/anna/clone-check", 83'886'080},
        {"/api/speakers/anna/photo", 15'728'640},
    };
    SpeakerServer t;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // One byte over the limit is announced and nothing is sent, so the decision can rest only
        // on Content-Length.
        auto r = t.announce("POST", c.target, c.limit + 1);
        EXPECT_EQ(r.status, 413);
        EXPECT_EQ(r.reason, "Content Too Large");
        // The bound is named: a file that does not fit says how large it may be.
        EXPECT_NE(r.body.find("Anfrage zu groß (höchstens "), std::string::npos) << r.body;
    }
    // This must hold before the upload below, because onlyCall counts all calls made on this
    // server.
    EXPECT_TRUE(t.s.controller->speakerCalls().empty());
    // The limit itself is accepted, sent in full.
    auto r = t.send("POST", "/api/speakers/anna/photo", std::string(15'728'640, 'x'));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(t.onlyCall().bytes, 15'728'640u);
}

TEST(SpeakerRoutes, AudioQueryParametersAreReadAsTheSessionExpectsThem)
{
    // A query and what the session must receive for it. An absent or unusable time arrives as
    // nullopt and does not refuse the request.
    struct Case {
        const char* query;
        std::string ext;
        bool consent;
        bool enroll;
        std::optional<double> start;
        std::optional<double> end;
    };
    // Only "1" sets a flag; "true", "yes" and "01" do not. A missing ext becomes "wav", but an
    // empty one stays empty, and case is kept. A time must be a finite decimal number from its
    // first to its last character: %2B2 is "+2" and gives 2, ".5" gives 0.5, while a blank before
    // or after, "+-1", 0x10, nan, inf and 1e400, which is too large for a double, all give
    // nothing.
    const Case cases[] = {
        {"", "wav", false, false, std::nullopt, std::nullopt},
        {"?ext=m4a&consent=1&enroll=1", "m4a", true, true, std::nullopt, std::nullopt},
        {"?ext=MP3&consent=true&enroll=yes", "MP3", false, false, std::nullopt, std::nullopt},
        {"?ext=&consent=01", "", false, false, std::nullopt, std::nullopt},
        {"?start=12.5&end=20", "wav", false, false, 12.5, 20.0},
        {"?start=-3&end=%2B2", "wav", false, false, -3.0, 2.0},
        {"?start=abc&end=%205", "wav", false, false, std::nullopt, std::nullopt},
        {"?start=nan&end=inf", "wav", false, false, std::nullopt, std::nullopt},
        {"?start=1e400&end=-infinity", "wav", false, false, std::nullopt, std::nullopt},
        {"?start=&end=5%20", "wav", false, false, std::nullopt, std::nullopt},
        {"?start=%2B-1&end=0x10", "wav", false, false, std::nullopt, std::nullopt},
        {"?start=1e2&end=.5", "wav", false, false, 100.0, 0.5},
    };
    // One byte above the minimum of the audio routes; a smaller body would be refused with 400
    // whatever the query says.
    const std::string audio(1001, 'a');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        SpeakerServer t;
        ASSERT_EQ(t.send("POST", std::string("/api/speakers/anna/clone") + c.query, audio).status, 200);
        ASSERT_EQ(t.send("POST", std::string("/api/speakers/anna/clone-check") + c.query, audio).status, 200);
        ASSERT_EQ(t.send("POST", std::string("/api/speakers/anna/enroll") + c.query, audio).status, 200);
        const auto calls = t.s.controller->speakerCalls();
        // Must stop the test on failure, since the calls are then read by index in the order of
        // the requests: clone, clone-check, enroll.
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].text, c.ext);
        EXPECT_EQ(calls[0].consent, c.consent);
        EXPECT_EQ(calls[0].enroll, c.enroll);
        EXPECT_EQ(calls[0].start, c.start);
        EXPECT_EQ(calls[0].end, c.end);
        // The sample check is compared on extension and time range only, the enrolment on the
        // extension alone.
        EXPECT_EQ(calls[1].text, c.ext);
        EXPECT_EQ(calls[1].start, c.start);
        EXPECT_EQ(calls[1].end, c.end);
        EXPECT_EQ(calls[2].text, c.ext);
    }
}

TEST(SpeakerRoutes, LiveEnrolmentSecondsDefaultTo30AndStopAt600)
{
    // Anything but a positive, finite JSON number falls back to 30: a number in quotes, true,
    // null, 0, a negative value, an overflow, an array or a body that is no JSON. Larger values
    // are cut to 600, so 10000 becomes 600, and small ones such as 0.25 are kept without rounding.
    const std::vector<std::pair<std::string, double>> cases = {
        {"{}", 30},
        {R"({"seconds":"10"})", 30},
        {R"({"seconds":true})", 30},
        {R"({"seconds":null})", 30},
        {R"({"seconds":0})", 30},
        {R"({"seconds":-5})", 30},
        {R"({"seconds":1e400})", 30},
        {"kein json", 30},
        {"", 30},
        {"[5]", 30},
        {R"({"seconds":45.5})", 45.5},
        {R"({"seconds":600})", 600},
        {R"({"seconds":10000})", 600},
        {R"({"seconds":0.25})", 0.25},
    };
    for (const auto& [body, seconds] : cases) {
        SCOPED_TRACE(body);
        SpeakerServer t;
        auto r = t.send("POST", "/api/speakers/anna/enroll-live", body);
        // An unusable body is no error on this route, unlike on the mode route, which answers 400.
        ASSERT_EQ(r.status, 200);
        auto call = t.onlyCall();
        EXPECT_EQ(call.id, "anna");
        EXPECT_EQ(call.seconds, seconds);
    }
}

TEST(SpeakerRoutes, TheModeMustBeAText)
{
    SpeakerServer t;
    for (const char* body : {"{}", R"({"mode":5})", R"({"mode":null})", "kein json", ""}) {
        auto r = t.send("POST", "/api/speakers/mode", body, {technicianAuth});
        EXPECT_EQ(r.status, 400) << body;
        EXPECT_EQ(r.body, R"({"error":{"message":"mode nötig"}})") << body;
    }
    // None of the refused bodies may have reached the session; the loop below then adds its own
    // calls.
    EXPECT_TRUE(t.s.controller->speakerCalls().empty());
    // An empty mode is still a text and passes. The route checks the type only and hands the value
    // on as it is.
    for (const char* mode : {"", "auto", "anna"}) {
        auto r = t.send("POST", "/api/speakers/mode", std::string(R"({"mode":")") + mode + R"("})", {technicianAuth});
        EXPECT_EQ(r.status, 200) << mode;
        // Calls add up over the loop, so the newest one is read.
        EXPECT_EQ(t.s.controller->speakerCalls().back().text, mode);
    }
}

TEST(SpeakerRoutes, SessionAnswersPassThroughAndItsFailuresMapToTheirStatus)
{
    struct Failure {
        // Without an error the session succeeds. `body` then stays empty, because the expected
        // reply is built from the operation's name.
        std::optional<ControllerError> error;
        int status;
        std::string body;
    };
    const Failure failures[] = {
        {std::nullopt, 200, ""},
        {ControllerError::badRequest("Sprecher unbekannt"), 400, R"({"error":{"message":"Sprecher unbekannt"}})"},
        {ControllerError::unavailable("Stimme klonen nicht verfügbar"), 503,
         R"({"error":{"message":"Stimme klonen nicht verfügbar"}})"},
    };
    // Both bodies lie above their route's minimum (1000 for audio, 100 for a photo), so each
    // request gets past the route's own checks and the answer comes from the session.
    const std::string audio(2000, 'a');
    const std::string photo(200, 'p');
    struct Call {
        const char* method;
        const char* target;
        std::string body;
        const char* op;
    };
    const std::string card = R"({"id":"anna","name":"Anna"})";
    // Serves the DELETE requests and also enroll-live, which accepts an empty body.
    const std::string none;
    const Call requests[] = {
        {"POST", "/api/speakers", card, "saveSpeaker"},
        {"POST", "/api/speakers/mode", R"({"mode":"auto"})", "setSpeakerMode"},
        {"DELETE", "/api/speakers/anna", none, "deleteSpeaker"},
        {"POST", "/api/speakers/anna/enroll", audio, "enrollSpeaker"},
        {"POST", "/api/speakers/anna/clone?consent=1", audio, "cloneSpeakerVoice"},
        {"POST", "/api/speakers/anna/clone-check", audio, "checkCloneSample"},
        {"DELETE", "/api/speakers/anna/clone/v1", none, "deleteSpeakerClone"},
        {"POST", "/api/speakers/import", card, "importSpeakers"},
        {"POST", "/api/speakers/anna/photo", photo, "setSpeakerPhoto"},
        {"DELETE", "/api/speakers/anna/photo", none, "deleteSpeakerPhoto"},
        {"POST", "/api/speakers/anna/enroll-live", none, "enrollSpeakerLive"},
    };
    SpeakerServer t;
    for (const auto& f : failures) {
        // The setting lasts until the next call, so the whole list of requests runs against each
        // outcome.
        t.s.controller->failSpeakerCalls(f.error);
        for (const auto& q : requests) {
            SCOPED_TRACE(std::string(q.method) + " " + q.target + " → " + std::to_string(f.status));
            auto r = t.send(q.method, q.target, q.body);
            EXPECT_EQ(r.status, f.status);
            if (f.status == 200) {
                EXPECT_EQ(r.body, std::string(R"({"op":")") + q.op + R"("})");
                EXPECT_EQ(r.header("content-type"), "application/json; charset=utf-8");
                EXPECT_EQ(r.header("cache-control"), "no-store");
            } else {
                EXPECT_EQ(r.body, f.body);
            }
            // The operation is recorded even when it fails, which proves that the error came from
            // the session and not from the route.
            EXPECT_EQ(t.s.controller->speakerCalls().back().op, q.op);
        }
    }
    // The list is checked apart from the table above, since its reply is the session's document
    // and not an operation's name.
    t.s.controller->setSpeakersJSON(R"({"currentID":"anna","profiles":[{"id":"anna"}]})");
    auto list = test::get(t.s.port, "/api/speakers", {technicianAuth});
    EXPECT_EQ(list.status, 200);
    EXPECT_EQ(list.body, R"({"currentID":"anna","profiles":[{"id":"anna"}]})");
    // The card, the clone's ids and the deleted clone reach the session unchanged.
    t.s.controller->failSpeakerCalls(std::nullopt);
    // The failure set in the last round had to be cleared first, or this request would end in 503.
    // Underscore, hyphen and a dot inside an id are allowed; ".hidden" above fails with its dot in
    // front.
    ASSERT_EQ(t.send("DELETE", "/api/speakers/anna_2/clone/voice-9.x", "").status, 200);
    EXPECT_EQ(t.s.controller->speakerCalls().back().id, "anna_2");
    // The clone's id is recorded in `text`, the speaker's in `id`.
    EXPECT_EQ(t.s.controller->speakerCalls().back().text, "voice-9.x");
}

TEST(SpeakerRoutes, TheExportIsTheSessionsCardsAsADownload)
{
    SpeakerServer t;
    const std::string cards = R"([{"elevenVoiceID":"","gender":"female","id":"anna","name":"Anna"}])";
    t.s.controller->setSpeakerCards(cards);
    auto r = t.send("GET", "/api/speakers/export", "");
    EXPECT_EQ(r.status, 200);
    // The cards come back byte for byte, including the empty field.
    EXPECT_EQ(r.body, cards);
    EXPECT_EQ(r.header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(r.header("content-disposition"), R"(attachment; filename="Sprecherkarten.json")");
    EXPECT_EQ(r.header("cache-control"), "no-store");
    // The fingerprints are the admin's.
    const auto technician = t.send("GET", "/api/speakers/export", "", {technicianAuth});
    EXPECT_EQ(technician.status, 403);
    // A request without a token gets 401, not 403, the same split as on the other speaker routes.
    EXPECT_EQ(t.send("GET", "/api/speakers/export", "", {}).status, 401);
}

TEST(SpeakerRoutes, ThePhotoIsServedFromTheFileTheSessionNames)
{
    SpeakerServer t;
    auto missing = test::get(t.s.port, "/api/speakers/anna/photo", {technicianAuth});
    EXPECT_EQ(missing.status, 404);
    // The session names no photo yet, and the route explains this in a JSON error. The 404 at the
    // end of the test has another cause and an empty body.
    EXPECT_EQ(missing.body, R"({"error":{"message":"kein Foto"}})");

    // The server reads a real file, so the test puts one into the folder of this server instance.
    const auto folder = t.s.dir / "speaker-photos";
    std::filesystem::create_directories(folder);
    // The leading bytes are those of a JPEG and are not valid UTF-8, so any treatment as text
    // would change the body. The blank after \xE0 is needed: without it the "e" of "ein" would be
    // read as another hex digit.
    const std::string jpeg = "\xFF\xD8\xFF\xE0 ein Foto";
    test::writeText(folder / "anna.jpg", jpeg);
    t.s.controller->setSpeakerPhoto(folder / "anna.jpg");
    auto r = test::get(t.s.port, "/api/speakers/anna/photo", {technicianAuth});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("content-type"), "image/jpeg");
    // A browser may keep the photo for 86400 seconds, one day, but shared caches may not. The JSON
    // replies above are sent with "no-store".
    EXPECT_EQ(r.header("cache-control"), "private, max-age=86400");
    EXPECT_EQ(r.body, jpeg);
    EXPECT_EQ(t.s.controller->speakerCalls().back().id, "anna");

    // Gone meanwhile: the plain 404 of a missing file.
    std::filesystem::remove(folder / "anna.jpg");
    // The session still names the path while the file is gone, so the file has to be looked up for
    // each request.
    auto gone = test::get(t.s.port, "/api/speakers/anna/photo", {technicianAuth});
    EXPECT_EQ(gone.status, 404);
    EXPECT_EQ(gone.body, "");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
