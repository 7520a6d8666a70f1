/*
 * Sends HTTP requests to a running server whose session is a fake controller, and checks both the
 * replies and what reached that controller. The same functions are reachable under
 * /api/v1/video-sprecher and /api/voices/video, so the tests cover both paths. Each test builds
 * its own server, so recorded calls, change history and preview picture do not carry over from one
 * test to the next.
 */
#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeLiveSessionController.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::RunningServer;

const std::string reader = "Authorization: Bearer lesen";
const std::string technician = "Authorization: Bearer technik";

struct VideoServer {
    RunningServer s;
    // Gives the two bearer headers above their roles; it has to happen before the first request
    // that carries one.
    VideoServer() { s.controller->setTokens({{"technik", Role::technician}, {"lesen", Role::read}}); }
    int port() const { return s.port; }
    // The areas of the change history that hold an entry.
    std::vector<std::string> historyAreas()
    {
        // The reader's token is enough for the history, and fetching it adds no entry, so it can
        // be called between the steps of a test.
        const auto reply = test::get(port(), "/api/v1/verlauf", {reader});
        std::vector<std::string> out;
        const JSON history = JSON::parse(reply.body);
        for (const auto& e : history["eintraege"]) out.push_back(e["bereich"].get<std::string>());
        return out;
    }
};

TEST(VideoSpeakerRoutes, RolesOfTheSixRoutes)
{
    VideoServer v;
    // Without a picture the preview paths answer 404, and the technician's rows expecting 200
    // would fail.
    v.s.controller->setVideoPreview(VideoPreviewFrame{"jpeg", 4, 3, {}});
    struct Case {
        const char* method;
        const char* path;
        std::string who;
        int status;
    };
    const std::vector<Case> cases{
        {"GET", "/api/v1/video-sprecher", "", 401},
        {"GET", "/api/v1/video-sprecher", reader, 200},
        {"PUT", "/api/v1/video-sprecher", reader, 403},
        {"GET", "/api/v1/video-sprecher/vorschau", reader, 403},
        {"GET", "/api/v1/video-sprecher/vorschau", technician, 200},
        {"GET", "/api/voices/video", reader, 403},
        {"GET", "/api/voices/video", technician, 200},
        {"POST", "/api/voices/video", reader, 403},
        {"GET", "/api/voices/video/vorschau", reader, 403},
        {"GET", "/api/voices/video/vorschau", technician, 200},
    };
    for (const auto& c : cases) {
        std::vector<std::string> headers;
        // An empty name sends no Authorization header at all, which gives 401; a known token with
        // too low a role gives 403.
        if (!c.who.empty()) headers.push_back(c.who);
        const std::string method = c.method;
        const auto reply = method == "GET"   ? test::get(v.port(), c.path, headers)
                           : method == "PUT" ? test::put(v.port(), c.path, "{}", headers)
                                             : test::post(v.port(), c.path, "{}", headers);
        EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path << " " << c.who;
    }
    // The table's PUT and POST rows all use the reader's token, so a recorded call would mean the
    // role was checked too late.
    EXPECT_TRUE(v.s.controller->opCalls().empty()) << "a refused change never reaches the session";
}

TEST(VideoSpeakerRoutes, ChangesPassThroughAndAreRecordedOnlyOnSuccess)
{
    VideoServer v;
    auto r = test::get(v.port(), "/api/v1/video-sprecher", {reader});
    EXPECT_EQ(r.body, R"({"ndiAvailable":false,"settings":null,"status":null})");
    EXPECT_EQ(r.header("cache-control"), "no-store");

    // The blanks inside this JSON matter: a body parsed and written out again would lose them, and
    // the byte comparison with the recorded call would fail. The reply's settings do come back
    // without them.
    const std::string body = R"({ "enabled" : true })";
    r = test::put(v.port(), "/api/v1/video-sprecher", body, {technician});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"ndiAvailable":false,"settings":{"enabled":true},"status":null})");
    EXPECT_EQ(v.historyAreas(), std::vector<std::string>{"video"});
    r = test::post(v.port(), "/api/voices/video", R"({"enabled":false})", {technician});
    ASSERT_EQ(r.status, 200);
    ASSERT_EQ(v.s.controller->opCalls().size(), 2u);
    EXPECT_EQ(v.s.controller->opCalls()[0].arguments, body) << "the body reaches the session byte for byte";
    // Taken after both successful changes, so the comparison after the loop shows only what the
    // refused ones would add.
    const auto recorded = v.historyAreas();

    struct Case {
        ControllerError error;
        int status;
    };
    for (const auto& c : {Case{ControllerError::badRequest("Quelle fehlt"), 400},
                          Case{ControllerError::unavailable("Sprecher über das Bild nicht verfügbar"), 503}}) {
        // The exception pointer keeps the error's type and content, from which the reply takes its
        // status, 400 or 503, and its message.
        v.s.controller->setOpFailure("setVideoSprecher", std::make_exception_ptr(c.error));
        r = test::put(v.port(), "/api/v1/video-sprecher", R"({"enabled":true})", {technician});
        EXPECT_EQ(r.status, c.status);
        // The text is pasted in unescaped, which works because neither message holds a quote or
        // backslash; the umlaut is expected as plain UTF-8.
        EXPECT_EQ(r.body, R"({"error":{"message":")" + c.error.text() + R"("}})");
    }
    EXPECT_EQ(v.historyAreas(), recorded) << "a refused change is not recorded";
    // Counted afresh here, so the check on the oversized body does not depend on whether the
    // failed calls above were recorded too.
    const auto calls = v.s.controller->opCalls().size();
    // The 4097 blanks are not JSON either, but the size is judged first: the answer is 413 and not
    // 400.
    EXPECT_EQ(test::put(v.port(), "/api/v1/video-sprecher", std::string(4097, ' '), {technician}).status, 413);
    EXPECT_EQ(v.s.controller->opCalls().size(), calls);
}

TEST(VideoSpeakerRoutes, PreviewCarriesSizeAndFacesInItsHeaders)
{
    VideoServer v;
    for (const char* path : {"/api/v1/video-sprecher/vorschau", "/api/voices/video/vorschau"}) {
        SCOPED_TRACE(path);
        // On the second pass the picture from the first is still set, so it has to be cleared
        // before the 404 can be expected.
        v.s.controller->setVideoPreview(std::nullopt);
        auto r = test::get(v.port(), path, {technician});
        EXPECT_EQ(r.status, 404);
        EXPECT_EQ(r.body, R"({"error":{"message":"kein Bild"}})");

        // The length is given because the fifth byte is NUL: built from the pointer alone, the
        // string would end after 4 bytes. With it there are 4 + 1 + 4 + 2 = 11, the content-length
        // expected below.
        const std::string jpeg("\xff\xd8\xff\xe0\0JFIF\xff\xd9", 11);
        v.s.controller->setVideoPreview(VideoPreviewFrame{jpeg, 1920, 1080, {}});
        r = test::get(v.port(), path, {technician});
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(r.header("content-type"), "image/jpeg");
        EXPECT_EQ(r.header("cache-control"), "no-store");
        EXPECT_EQ(r.header("x-quelle-breite"), "1920");
        EXPECT_EQ(r.header("x-quelle-hoehe"), "1080");
        EXPECT_EQ(r.header("x-gesichter"), "[]");
        EXPECT_EQ(r.header("content-length"), "11");
        EXPECT_EQ(r.body, jpeg);

        // Each request gets the picture the session holds at that moment.
        v.s.controller->setVideoPreview(VideoPreviewFrame{"b", 640, 360, {{12.5, 30, 20, 40}, {0, 0.1, 100, 99.9}}});
        r = test::get(v.port(), path, {technician});
        // One inner array per face, in the order set, with whole numbers written without a decimal
        // point: 30 stays 30, not 30.0.
        EXPECT_EQ(r.header("x-gesichter"), "[[12.5,30,20,40],[0,0.1,100,99.9]]");
        EXPECT_EQ(r.body, "b");
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
