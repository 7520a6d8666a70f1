/*
 * Sends HTTP requests to a running server whose session controller is a FakeLiveSessionController,
 * and checks both the reply and what reached the fake. RemoteServer gives the controller a remote
 * token and two role tokens; the remote token opens the paths under /api/remote/, while renewing
 * it takes an admin login. Accepted actions are recorded by the fake and echoed as JSON, so a test
 * can tell a request refused by the routes from one the session has seen. Tests change the
 * controller while the server runs, and the next request must follow the change.
 */
#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "fakes/FakeLiveSessionController.hpp"
#include "server/PhotoFixtures.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::RunningServer;

constexpr const char* token = "0123456789abcdef01234567";

struct RemoteServer {
    RunningServer s;
    // The server member is already running when this body sets the tokens, so the routes must ask
    // the controller at request time and not keep a copy from their start.
    RemoteServer()
    {
        s.controller->setRemoteToken(token);
        s.controller->setTokens({{"admin-token", Role::admin}, {"technik-token", Role::technician}});
    }
    int port() const { return s.port; }
};

// Starts the query string itself, so path must not contain one; further parameters are appended to
// the result with "&".
std::string withToken(const std::string& path, const std::string& t = token) { return path + "?token=" + t; }

TEST(RemoteRoutes, TheTokenComesFromTheQueryOrElseTheAuthorizationHeader)
{
    RemoteServer r;
    // A std::string is needed here because a literal and a const char* cannot be joined with +.
    const std::string right = token;
    struct Case {
        std::string target;
        std::vector<std::string> headers;
        int status;
    };
    // The near misses differ from the right token by one character, "x" added or the last of 24
    // cut off, so a comparison by prefix would fail here in either direction.
    const std::vector<Case> cases{
        {"/api/remote/status?token=" + right, {}, 200},
        {"/api/remote/status", {"Authorization: Bearer " + right}, 200},
        {"/api/remote/status", {"Authorization: " + right}, 200},
        // Every "Bearer " is taken out, the word in lower case is not.
        {"/api/remote/status", {"Authorization: Bearer Bearer " + right}, 200},
        {"/api/remote/status", {"Authorization: bearer " + right}, 401},
        {"/api/remote/status", {"Authorization: Bearer " + right + "x"}, 401},
        {"/api/remote/status?token=" + right.substr(0, 23), {}, 401},
        // The query parameter wins whenever it is there, also empty.
        {"/api/remote/status?token=", {"Authorization: Bearer " + right}, 401},
        {"/api/remote/status?token=falsch", {"Authorization: Bearer " + right}, 401},
        {"/api/remote/status", {}, 401},
        // No role counts here, not even admin.
        {"/api/remote/status", {"Authorization: Bearer admin-token"}, 401},
    };
    for (const auto& c : cases) {
        const auto reply = test::get(r.port(), c.target, c.headers);
        EXPECT_EQ(reply.status, c.status) << c.target << (c.headers.empty() ? "" : " " + c.headers[0]);
        if (c.status == 401) {
            EXPECT_EQ(reply.reason, "Unauthorized");
            EXPECT_EQ(reply.body, R"({"error":{"message":"Token fehlt oder falsch"}})");
        }
    }
    // Matches the four cases with status 200: a refused request must not reach the session at all.
    EXPECT_EQ(r.s.controller->remoteCalls().size(), 4u);
}

// With an empty session token, the empty token in these queries would pass a plain equality test.
// An unset token has to mean that the remote is closed, not open.
TEST(RemoteRoutes, ASessionWithoutATokenRefusesEveryRequest)
{
    RemoteServer r;
    r.s.controller->setRemoteToken("");
    for (const std::string target : {"/api/remote/status?token=", "/api/remote/cards?token=",
                                     "/api/remote/speaker/a?token=", "/api/remote/photo/a?token="}) {
        EXPECT_EQ(test::get(r.port(), target).status, 401) << target;
        EXPECT_EQ(test::get(r.port(), target, {"Authorization: "}).status, 401) << target;
    }
    EXPECT_EQ(test::post(r.port(), "/api/remote/pause?token=", "").status, 401);
    // The status, speaker and pause requests would have left a record here had they been let
    // through.
    EXPECT_TRUE(r.s.controller->remoteCalls().empty());
}

TEST(RemoteRoutes, ActionsGoToTheSessionUnchangedWithGetAndPostAlike)
{
    RemoteServer r;
    auto reply = test::get(r.port(), withToken("/api/remote/toggle-pause"));
    ASSERT_EQ(reply.status, 200);
    // The fake's echo shows how the path is split: one segment is the action with a null argument,
    // and after "speaker" the next segment is the argument.
    EXPECT_EQ(reply.body, R"({"action":"toggle-pause","argument":null})");
    EXPECT_EQ(reply.header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(reply.header("cache-control"), "no-store");
    EXPECT_EQ(reply.header("content-length"), std::to_string(reply.body.size()));
    // The capital letter must survive, since judging action names is left to the session, and the
    // body of the POST plays no part.
    EXPECT_EQ(test::post(r.port(), withToken("/api/remote/Pause"), "ignoriert").body,
              R"({"action":"Pause","argument":null})");
    EXPECT_EQ(test::get(r.port(), withToken("/api/remote/speaker/karte-1")).body,
              R"({"action":"speaker","argument":"karte-1"})");
    EXPECT_EQ(test::post(r.port(), withToken("/api/remote/speaker/karte-2"), "").body,
              R"({"action":"speaker","argument":"karte-2"})");
    // Calls are compared in request order. An action without an argument carries nullopt, which is
    // different from an empty text.
    const std::vector<FakeLiveSessionController::RemoteCall> expected{
        {"toggle-pause", std::nullopt}, {"Pause", std::nullopt}, {"speaker", "karte-1"}, {"speaker", "karte-2"}};
    EXPECT_EQ(r.s.controller->remoteCalls(), expected);
}

TEST(RemoteRoutes, CardsComeFromTheSpeakerCards)
{
    RemoteServer r;
    auto reply = test::post(r.port(), withToken("/api/remote/cards"), "");
    ASSERT_EQ(reply.status, 200);
    // Before any speaker data is set the reply is still a complete object, so a client can read
    // cards without a special case.
    EXPECT_EQ(reply.body, R"({"cards":[],"currentID":null})");
    // Fields such as mode and enrolled must not appear in the reply, and the photo's file name is
    // reduced to true.
    r.s.controller->setSpeakersJSON(
        R"({"mode":"auto","profiles":[{"id":"p","name":"Pfarrer","gender":"male","photo":"x.jpg","enrolled":true}],"currentID":"p"})");
    reply = test::get(r.port(), withToken("/api/remote/cards"));
    EXPECT_EQ(reply.body, R"({"cards":[{"gender":"male","id":"p","name":"Pfarrer","photo":true}],"currentID":"p"})");
    EXPECT_EQ(reply.header("content-type"), "application/json; charset=utf-8");
    // "cards" is answered by the server itself and must not be forwarded as an action of that
    // name.
    EXPECT_TRUE(r.s.controller->remoteCalls().empty());
}

TEST(RemoteRoutes, SessionRefusalsKeepTheirText)
{
    RemoteServer r;
    // The kind of ControllerError decides the status, badRequest 400 and unavailable 503, while
    // its message goes into the body word for word, with the German quotation marks as plain
    // UTF-8.
    r.s.controller->failRemote(ControllerError::badRequest("Unbekannte Aktion „tanzen“"));
    auto reply = test::get(r.port(), withToken("/api/remote/tanzen"));
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.reason, "Bad Request");
    EXPECT_EQ(reply.body, R"({"error":{"message":"Unbekannte Aktion „tanzen“"}})");
    r.s.controller->failRemote(ControllerError::unavailable("Vuvezivir-Steuerung nicht verfügbar"));
    reply = test::post(r.port(), withToken("/api/remote/speaker/x"), "");
    EXPECT_EQ(reply.status, 503);
    EXPECT_EQ(reply.body, R"({"error":{"message":"Vuvezivir-Steuerung nicht verfügbar"}})");
}

TEST(RemoteRoutes, UnsafeParametersAreRefusedBeforeTheTokenExceptForPhotos)
{
    RemoteServer r;
    // None of these requests carries a token, so 400 instead of 401 proves that the parameter
    // check comes first. The encoded ones show that the check sees the decoded text: %2E%2E is
    // "..", a%2Fb is "a/b" and a%20b holds a space.
    for (const std::string target :
         {"/api/remote/.status", "/api/remote/a%20b", "/api/remote/..", "/api/remote/speaker/..",
          "/api/remote/speaker/%2E%2E", "/api/remote/speaker/a%2Fb"}) {
        const auto get = test::get(r.port(), target);
        EXPECT_EQ(get.status, 400) << target;
        // This refusal has no body, unlike the JSON errors given for tokens and by the session.
        EXPECT_EQ(get.body, "") << target;
        EXPECT_EQ(test::post(r.port(), target, "").status, 400) << target;
    }
    // For photos the order is reversed: the same bad id gives 401 without a token and 400 with
    // one.
    EXPECT_EQ(test::get(r.port(), "/api/remote/photo/..").status, 401);
    EXPECT_EQ(test::get(r.port(), withToken("/api/remote/photo/..")).status, 400);
    EXPECT_EQ(test::get(r.port(), withToken("/api/remote/photo/%2Eversteckt")).status, 400);
    EXPECT_TRUE(r.s.controller->remoteCalls().empty());
}

TEST(RemoteRoutes, PhotosAreSquarePNGButtonsOfTheAskedSize)
{
    RemoteServer r;
    const auto photo = r.s.dir / "karte.jpg";
    test::writeText(photo, test::encodeJPEG(test::paint(300, 200, [](int, int) { return test::red; })));
    r.s.controller->setSpeakerPhotoFile("karte", photo);
    // A size that is missing or no 64-bit integer gives the default 72: 12.5 is not cut to 12, and
    // the twenty-digit number is not clamped to 400. A size that can be read is clamped to 16
    // through 400, so 5 and -3 both give 16. The plus sign is sent as %2B because a bare one in a
    // query can be decoded as a space.
    const std::vector<std::pair<std::string, int>> sizes{{"", 72},
                                                         {"&size=", 72},
                                                         {"&size=abc", 72},
                                                         {"&size=12.5", 72},
                                                         {"&size=99999999999999999999", 72},
                                                         {"&size=5", 16},
                                                         {"&size=-3", 16},
                                                         {"&size=%2B100", 100},
                                                         {"&size=1000", 400}};
    for (const auto& [query, edge] : sizes) {
        const auto reply = test::get(r.port(), withToken("/api/remote/photo/karte") + query);
        // ASSERT ends the test here, so an error body is not passed on to the PNG decoder.
        ASSERT_EQ(reply.status, 200) << query;
        EXPECT_EQ(reply.header("content-type"), "image/png");
        EXPECT_EQ(reply.header("cache-control"), "no-store");
        EXPECT_EQ(reply.header("content-length"), std::to_string(reply.body.size()));
        const auto png = test::decodePNG(reply.body);
        ASSERT_TRUE(png) << query;
        EXPECT_EQ(png->image.width, edge) << query;
        // The photo is 300 by 200, so the edge of 400 also shows that small photos are enlarged
        // instead of limiting the button.
        EXPECT_EQ(png->image.height, edge) << query;
    }
    // Only GET: a POST matches no route.
    EXPECT_EQ(test::post(r.port(), withToken("/api/remote/photo/karte"), "").status, 404);
}

TEST(RemoteRoutes, MissingOrUnreadablePhotos)
{
    RemoteServer r;
    // Starts with the JPEG marker bytes but goes on as text, so the file is found and fails only
    // when it is decoded.
    test::writeText(r.s.dir / "kaputt.jpg", "\xFF\xD8\xFF kein Bild");
    r.s.controller->setSpeakerPhotoFile("kaputt", r.s.dir / "kaputt.jpg");
    r.s.controller->setSpeakerPhotoFile("weg", r.s.dir / "weg.jpg");
    struct Case {
        std::string id, text;
    };
    // An id without a photo and an id whose file is gone give the same text; a file that exists
    // but cannot be decoded gets its own. The status is 404 in each case.
    for (const auto& c :
         std::vector<Case>{{"ohne", "kein Foto"}, {"weg", "kein Foto"}, {"kaputt", "Foto nicht lesbar"}}) {
        const auto reply = test::get(r.port(), withToken("/api/remote/photo/" + c.id));
        EXPECT_EQ(reply.status, 404) << c.id;
        EXPECT_EQ(reply.reason, "Not Found");
        EXPECT_EQ(reply.body, R"({"error":{"message":")" + c.text + R"("}})") << c.id;
    }
}

TEST(RemoteRoutes, APhotoLinkedFromOutsideItsFolderIsNoPhoto)
{
    RemoteServer r;
    const auto outside = r.s.dir / "aussen.jpg";
    // A valid picture is used so that the 404 below can come only from the link and not from
    // decoding.
    test::writeText(outside, test::encodeJPEG(test::paint(40, 40, [](int, int) { return test::red; })));
    const auto folder = r.s.dir / "speaker-photos";
    // The folder has to exist before the link can be created in it.
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(outside, folder / "verweis.jpg");
    r.s.controller->setSpeakerPhotoFile("verweis", folder / "verweis.jpg");
    const auto reply = test::get(r.port(), withToken("/api/remote/photo/verweis"));
    EXPECT_EQ(reply.status, 404);
    // The reply is the same as for a missing photo, so it does not reveal that a link is there.
    EXPECT_EQ(reply.body, R"({"error":{"message":"kein Foto"}})");
    // The same file named directly is served.
    r.s.controller->setSpeakerPhotoFile("aussen", outside);
    EXPECT_EQ(test::get(r.port(), withToken("/api/remote/photo/aussen")).status, 200);
}

TEST(RemoteRoutes, AnAdminRenewsTheTokenAndTheOldOneStopsWorking)
{
    RemoteServer r;
    auto reply = test::post(r.port(), "/api/remote-token", "");
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(reply.body, R"({"error":{"message":"Anmeldung nötig"}})");
    // A valid login with too low a role gives 403, while no login gives 401.
    reply = test::post(r.port(), "/api/remote-token", "", {"Authorization: Bearer technik-token"});
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(reply.body, R"({"error":{"message":"Rolle admin nötig"}})");
    // The remote token itself is no login.
    EXPECT_EQ(test::post(r.port(), withToken("/api/remote-token"), "").status, 401);
    // Checked after the three refusals and before the renewal, so a refused request that still
    // changed the token would be noticed.
    EXPECT_EQ(r.s.controller->currentRemoteToken(), token);

    reply = test::post(r.port(), "/api/remote-token", "", {"Authorization: Bearer admin-token"});
    ASSERT_EQ(reply.status, 200);
    // The new value is made by the fake; the route has to pass on what the controller returns, as
    // this reply is how the client learns the token.
    EXPECT_EQ(reply.body, R"({"token":"erneuert1"})");
    EXPECT_EQ(reply.header("cache-control"), "no-store");
    // The old token must fail on the very next request, with no grace period and no restart.
    EXPECT_EQ(test::get(r.port(), withToken("/api/remote/status")).status, 401);
    EXPECT_EQ(test::get(r.port(), withToken("/api/remote/status", "erneuert1")).status, 200);
    // Even an admin gets 404 for a GET: the route exists for POST alone, so merely opening the
    // address cannot renew the token.
    EXPECT_EQ(test::get(r.port(), "/api/remote-token", {"Authorization: Bearer admin-token"}).status, 404);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
