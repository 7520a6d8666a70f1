/*
 * Sends HTTP requests to a running server and compares status, headers and body with fixed
 * expectations for the play position, seeking and video bytes of test files. Each test builds its
 * own MediaServer, so nothing carries over between tests. The session behind the server is a fake
 * shared with the test: a setter called on it changes what the next request sees, and the calls it
 * recorded can be read back afterwards. The sample video's bytes stay in memory as well, so a
 * range reply can be compared byte for byte.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeLiveSessionController.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::RunningServer;

// A complete header line; its token must match the one registered in MediaServer's constructor.
const std::string adminToken = "Authorization: Bearer admin";

struct MediaServer {
    RunningServer s;
    std::string video;
    MediaServer()
    {
        s.setTokens({{"technik", Role::technician}, {"admin", Role::admin}});
        // 7 and 256 share no factor, so the bytes repeat only after 256 positions and a range
        // shifted by less shows up: offset 100 holds 188, offset 101 holds 195.
        for (int i = 0; i < 5000; ++i) video.push_back(static_cast<char>((i * 7) % 256));
        test::writeText(s.dir.path() / "probe.mp4", video);
        s.controller->setTestMedia("video/probe.mp4", {s.dir.path() / "probe.mp4", "video/mp4"});
    }
    FakeLiveSessionController& session() { return *s.controller; }
    // An empty range sends no Range header at all. The id goes into the query unescaped, so it
    // must not need escaping.
    test::HTTPReply media(const std::string& range, const std::string& id = "video/probe.mp4")
    {
        std::vector<std::string> headers{adminToken};
        if (!range.empty()) headers.push_back("Range: " + range);
        return test::get(s.port, "/api/testfiles/media?id=" + id, headers);
    }
};

std::string errorText(const test::HTTPReply& r)
{
    // Parsing without exceptions lets a reply of another shape come back in angle brackets, so the
    // failed comparison prints the body.
    const JSON body = JSON::parse(r.body, nullptr, false);
    if (body.is_discarded() || !body.contains("error")) return "<" + r.body + ">";
    return body["error"]["message"].get<std::string>();
}

TEST(TestFileMediaRoutes, PositionIsLiveAndThePlayerOrNull)
{
    MediaServer m;
    auto r = test::get(m.s.port, "/api/testfiles/position", {adminToken});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"live":false,"player":null})");
    // A known token with too low a role gets 403, not 401.
    EXPECT_EQ(test::get(m.s.port, "/api/testfiles/position", {"Authorization: Bearer technik"}).status, 403);

    SessionInfo status;
    status.live = true;
    m.session().setStatus(status);
    TestPlayerStatus player;
    player.name = "a.wav";
    player.position = 12.5;
    player.video = false;
    m.session().setTestPlayer(player);
    r = test::get(m.s.port, "/api/testfiles/position", {adminToken});
    EXPECT_EQ(r.body, R"({"live":true,"player":{"ended":false,"name":"a.wav","position":12.5,"video":false}})");
    // A player that cannot be written is none.
    player.position = std::nan("");
    // JSON has no NaN. The whole player becomes null, not just its position, and live keeps its
    // value.
    m.session().setTestPlayer(player);
    EXPECT_EQ(test::get(m.s.port, "/api/testfiles/position", {adminToken}).body, R"({"live":true,"player":null})");
}

TEST(TestFileMediaRoutes, SeekTakesOnlyAFiniteNonNegativeNumber)
{
    MediaServer m;
    // Wrong type, negative, missing key, no object, no JSON and null all end in the same message.
    for (const char* body : {R"({"seconds":true})", R"({"seconds":-1})", R"({"seconds":"10"})", R"({})", "[3]",
                             "kein JSON", R"({"seconds":null})"}) {
        SCOPED_TRACE(body);
        auto r = test::post(m.s.port, "/api/testfiles/seek", body, {adminToken});
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(errorText(r), "seconds nötig");
    }
    // 4096 + 1 blanks are no JSON either, yet the answer is 413 and not 400: size is judged before
    // content.
    EXPECT_EQ(test::post(m.s.port, "/api/testfiles/seek", std::string(4097, ' '), {adminToken}).status, 413);
    // Zero is the lowest value accepted, and the reply has the form of the position route.
    auto r = test::post(m.s.port, "/api/testfiles/seek", R"({"seconds":0})", {adminToken});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"live":false,"player":null})");
    r = test::post(m.s.port, "/api/testfiles/seek", R"({"seconds":42.5})", {adminToken});
    EXPECT_EQ(r.status, 200);
    std::vector<std::string> seeks;
    for (const auto& c : m.session().opCalls())
        if (c.op == "seekTestFile") seeks.push_back(c.arguments);
    // Exactly two calls also proves that none of the refused bodies above reached the session.
    EXPECT_EQ(seeks, (std::vector<std::string>{"0", "42.5"}));

    // The body is valid here, so the request reaches the session and its own error decides status
    // and text.
    m.session().setOpFailure("seekTestFile", std::make_exception_ptr(ControllerError::badRequest(
                                                 "Keine Testdatei läuft – erst „Abspielen“")));
    r = test::post(m.s.port, "/api/testfiles/seek", R"({"seconds":3})", {adminToken});
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(errorText(r), "Keine Testdatei läuft – erst „Abspielen“");
    m.session().setOpFailure("seekTestFile",
                             std::make_exception_ptr(ControllerError::unavailable("Testdateien nicht verfügbar")));
    r = test::post(m.s.port, "/api/testfiles/seek", R"({"seconds":3})", {adminToken});
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(errorText(r), "Testdateien nicht verfügbar");
}

TEST(TestFileMediaRoutes, MediaAnswersByteRanges)
{
    MediaServer m;
    struct Case {
        std::string range;
        int status;
        // Both ends are inclusive, as in a Range header, so the length is last - first + 1: 0 to
        // 99 is 100 bytes.
        std::uint64_t first;
        std::uint64_t last;
    };
    // A suffix counts from the end: 5000 - 100 = 4900. Too long a suffix starts at 0, and an end
    // past the file stops at 4999. Reversed, multiple, unreadable or upper-case ranges are ignored
    // and give the whole file with 200.
    const std::vector<Case> cases{
        {"", 200, 0, 4999},
        {"bytes=0-99", 206, 0, 99},
        {"bytes=4900-", 206, 4900, 4999},
        {"bytes=-100", 206, 4900, 4999},
        {"bytes=-6000", 206, 0, 4999},
        {"bytes=10-99999", 206, 10, 4999},
        {"bytes=100-50", 200, 0, 4999},
        {"bytes=0-1,5-6", 200, 0, 4999},
        {"bytes=abc", 200, 0, 4999},
        {"BYTES=0-1", 200, 0, 4999},
        {"bytes= 7 - 9 ", 206, 7, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        auto r = m.media(c.range);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.header("content-type"), "video/mp4");
        EXPECT_EQ(r.header("cache-control"), "private, no-store");
        EXPECT_EQ(r.header("accept-ranges"), "bytes");
        EXPECT_EQ(r.header("content-length"), std::to_string(c.last - c.first + 1));
        EXPECT_EQ(r.body, m.video.substr(c.first, c.last - c.first + 1));
        if (c.status == 206)
            EXPECT_EQ(r.header("content-range"),
                      "bytes " + std::to_string(c.first) + "-" + std::to_string(c.last) + "/5000");
        else
            EXPECT_FALSE(r.has("content-range"));
    }
    // The last byte is 4999, so a start at 5000 is well formed but cannot be met: 416 with the
    // size, not the whole file.
    auto r = m.media("bytes=5000-");
    EXPECT_EQ(r.status, 416);
    EXPECT_EQ(r.header("content-range"), "bytes */5000");
    EXPECT_EQ(r.header("content-length"), "0");
    EXPECT_EQ(r.body, "");

    // HEAD: the same status and headers, no body.
    auto h = test::sendRaw(m.s.port,
                           "HEAD /api/testfiles/media?id=video/probe.mp4 HTTP/1.1\r\nHost: 127.0.0.1\r\n" + adminToken +
                               "\r\nRange: bytes=0-99\r\n\r\n",
                           true);
    EXPECT_EQ(h.status, 206);
    // The length is that of the bytes a GET would carry, though none follow.
    EXPECT_EQ(h.header("content-length"), "100");
    EXPECT_EQ(h.header("content-range"), "bytes 0-99/5000");
    EXPECT_EQ(h.body, "");
}

TEST(TestFileMediaRoutes, MediaRefusesTunnelUnknownIDsAndEmptyFiles)
{
    MediaServer m;
    // Through the tunnel the route is not there, also without a login.
    auto r = test::get(m.s.port, "/api/testfiles/media?id=video/probe.mp4", {"Cf-Ray: 1234"});
    // No token is sent, yet this is 404 and not the 401 of the next request: the tunnel is checked
    // before the login.
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(test::get(m.s.port, "/api/testfiles/media?id=video/probe.mp4").status, 401);
    EXPECT_EQ(test::get(m.s.port, "/api/testfiles/media?id=video/probe.mp4", {"Authorization: Bearer technik"}).status,
              403);
    for (const char* query : {"", "?id=", "?id=video/andere.mp4"}) {
        SCOPED_TRACE(query);
        r = test::get(m.s.port, std::string("/api/testfiles/media") + query, {adminToken});
        EXPECT_EQ(r.status, 404);
        EXPECT_EQ(errorText(r), "Video nicht in der Testdatei-Liste");
    }
    // These ids are registered but lead to an empty file, a file never written and a directory.
    // Their 404 has no body, unlike the one for unknown ids.
    test::writeText(m.s.dir.path() / "leer.mp4", "");
    m.session().setTestMedia("video/leer.mp4", {m.s.dir.path() / "leer.mp4", "video/mp4"});
    m.session().setTestMedia("video/weg.mp4", {m.s.dir.path() / "weg.mp4", "video/mp4"});
    m.session().setTestMedia("video/ordner", {m.s.dir.path(), "video/mp4"});
    for (const char* id : {"video/leer.mp4", "video/weg.mp4", "video/ordner"}) {
        SCOPED_TRACE(id);
        r = m.media("", id);
        EXPECT_EQ(r.status, 404);
        EXPECT_EQ(r.body, "");
    }
}

TEST(TestFileMediaRoutes, MediaDoesNotFollowALinkOutOfItsFolder)
{
    MediaServer m;
    const auto folder = m.s.dir.path() / "testdateien";
    std::filesystem::create_directories(folder);
    // The target exists and plays under its own id, so the 404 below can only come from the link.
    std::filesystem::create_symlink(m.s.dir.path() / "probe.mp4", folder / "verweis.mp4");
    m.session().setTestMedia("video/verweis.mp4", {folder / "verweis.mp4", "video/mp4"});
    const auto r = m.media("", "video/verweis.mp4");
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "");
    // The file itself still plays.
    EXPECT_EQ(m.media("").status, 200);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
