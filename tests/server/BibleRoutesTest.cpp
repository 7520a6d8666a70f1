/*
 * Sends raw HTTP requests to the Bible routes of a running server and checks status, headers and
 * body against what a scripted session answers. BibleServer starts the server with or without a
 * Bible-capable controller, and the tests set the session's public fields to choose success or
 * failure. The list of recorded imports shows whether an upload got as far as the session, which
 * is how the tests prove that a refusal came earlier.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "core/control/BibleController.hpp"
#include "core/control/ControllerError.hpp"
#include "fakes/FakeLiveSessionController.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::HTTPReply;
using test::RunningServer;

// Complete header lines, since the requests are assembled as raw text.
const std::string adminAuth = "Authorization: Bearer admin-token";
const std::string technicianAuth = "Authorization: Bearer technik-token";

// The scriptable session with Bible support: it answers what the test set.
class BibleSession final : public FakeLiveSessionController, public BibleController {
public:
    std::string list = R"([{"bundled":true,"language":"de","license":"","source":"","translation":"LUT"}])";
    // Language and body size of the uploads that succeeded; a failed import leaves no entry.
    std::vector<std::pair<std::string, std::size_t>> imports;
    std::optional<ControllerError> refusal;
    bool failHard = false;

    boost::asio::awaitable<std::string> biblesJSON() override { co_return list; }
    // The refusal is tested first and so wins over failHard. Success returns the list with the
    // language appended, so a test can tell this answer from that of biblesJSON: an upload for
    // "UK" ends in "UK".
    boost::asio::awaitable<std::string> importBible(std::string language, std::string data) override
    {
        if (refusal) throw *refusal;
        if (failHard) throw std::runtime_error("Platte voll");
        imports.emplace_back(language, data.size());
        co_return list + language;
    }
};

struct BibleServer {
    // Must stay above s: members are initialised in declaration order, and the callback handed to
    // s reads this pointer.
    std::shared_ptr<BibleSession> bibles;
    RunningServer s;

    explicit BibleServer(bool withBibles = true)
        : bibles(withBibles ? std::make_shared<BibleSession>() : nullptr),
          s(RunningServer::Setup{.configure =
                                     [this](LiveServerConfig& c) {
                                         // Without Bibles the roles stay as the harness set them,
                                         // and the session is the harness's own fake controller.
                                         if (bibles) c.roles = ControllerRoles::of(bibles);
                                     },
                                 .prepare = {}})
    {
        // The tokens have to go to the controller that the server really uses, which is a
        // different object in each of the two setups.
        FakeLiveSessionController& fake = bibles ? static_cast<FakeLiveSessionController&>(*bibles) : *s.controller;
        fake.setTokens({{"admin-token", Role::admin}, {"technik-token", Role::technician}});
    }
    HTTPReply send(const std::string& method, const std::string& target, const std::string& body,
                   const std::string& auth = adminAuth)
    {
        std::string raw = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
        // An empty auth leaves the header out, which makes the request anonymous.
        if (!auth.empty()) raw += auth + "\r\n";
        raw += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        return test::sendRaw(s.port, raw);
    }
    // Announces a body and sends none of it: only a reply that needs no body byte comes back.
    HTTPReply announce(const std::string& target, std::size_t length, const std::string& auth = adminAuth)
    {
        return test::sendRaw(s.port, "PUT " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + auth +
                                         "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n");
    }
};

TEST(BibleRoutes, TheListIsPassedThroughForTechnicianAndAdmin)
{
    BibleServer b;
    for (const auto& auth : {technicianAuth, adminAuth}) {
        auto reply = b.send("GET", "/api/bibles", "", auth);
        EXPECT_EQ(reply.status, 200);
        // The body must equal the session's text exactly; parsing and writing it again could
        // change it.
        EXPECT_EQ(reply.body, b.bibles->list);
        EXPECT_EQ(reply.header("content-type"), "application/json; charset=utf-8");
        EXPECT_EQ(reply.header("cache-control"), "no-store");
    }
    auto anonymous = b.send("GET", "/api/bibles", "", "");
    EXPECT_EQ(anonymous.status, 401);
    EXPECT_NE(anonymous.body.find("Anmeldung nötig"), std::string::npos);
}

TEST(BibleRoutes, AnUploadAnswersTheNewListAndNeedsAdmin)
{
    BibleServer b;
    auto reply = b.send("PUT", "/api/bibles/UK", "{\"_meta\":{}}");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, b.bibles->list + "UK");
    ASSERT_EQ(b.bibles->imports.size(), 1u);
    // The code arrives in its original case, and 12 is the length of {"_meta":{}} in bytes.
    EXPECT_EQ(b.bibles->imports[0], (std::pair<std::string, std::size_t>{"UK", 12}));

    auto technician = b.send("PUT", "/api/bibles/uk", "{}", technicianAuth);
    EXPECT_EQ(technician.status, 403);
    EXPECT_NE(technician.body.find("Rolle admin nötig"), std::string::npos);
    // Still the one import from above, so the technician's upload was turned away before the
    // session saw it.
    EXPECT_EQ(b.bibles->imports.size(), 1u);
}

TEST(BibleRoutes, UnsafeCodesAndTooLargeBodiesAreRefusedBeforeTheImport)
{
    BibleServer b;
    // A parent folder, an encoded space, a leading dot and an encoded slash; the codes are judged
    // after decoding or as they stand, but none may reach the import.
    for (const std::string target : {"/api/bibles/..", "/api/bibles/u%20k", "/api/bibles/.uk", "/api/bibles/u%2Fk"}) {
        auto reply = b.send("PUT", target, "{}");
        EXPECT_EQ(reply.status, 400) << target;
        EXPECT_EQ(reply.body, "") << target;
    }
    // One byte more than 20 MiB (20 * 1024 * 1024 = 20,971,520). As no body follows, the 413 has
    // to come from the announced length alone.
    auto big = b.announce("/api/bibles/uk", 20'971'521);
    EXPECT_EQ(big.status, 413);
    EXPECT_EQ(big.body, R"x({"error":{"message":"Anfrage zu groß (höchstens 20 MiB)"}})x");
    EXPECT_TRUE(b.bibles->imports.empty());
}

TEST(BibleRoutes, ImportFailuresBecomeTheirStatus)
{
    struct Case {
        std::optional<ControllerError> refusal;
        bool hard;
        int status;
        std::string body;
    };
    // A ControllerError carries its own status and its message reaches the client. Any other
    // exception becomes a 500 with an empty body, so the text "Platte voll" stays inside the
    // server.
    const std::vector<Case> cases{
        {ControllerError::badRequest("Johannes 3,16 fehlt"), false, 400, "Johannes 3,16 fehlt"},
        {ControllerError::unavailable("Speicher voll"), false, 503, "Speicher voll"},
        {std::nullopt, true, 500, ""},
    };
    for (const auto& c : cases) {
        // A new server for each case, so that a refusal set for one cannot carry over into the
        // next.
        BibleServer b;
        b.bibles->refusal = c.refusal;
        b.bibles->failHard = c.hard;
        auto reply = b.send("PUT", "/api/bibles/uk", "{}");
        EXPECT_EQ(reply.status, c.status);
        if (c.body.empty())
            EXPECT_EQ(reply.body, "");
        else
            EXPECT_NE(reply.body.find(c.body), std::string::npos) << reply.body;
    }
}

TEST(BibleRoutes, ASessionWithoutBiblesListsNoneAndRefusesUploadsUnread)
{
    BibleServer b(false);
    // Reading degrades to an empty list with 200, so a client needs no special case; only the
    // upload reports that Bibles are unavailable.
    auto list = b.send("GET", "/api/bibles", "", technicianAuth);
    EXPECT_EQ(list.status, 200);
    EXPECT_EQ(list.body, "[]");
    EXPECT_EQ(list.header("cache-control"), "no-store");
    // Sent as admin and without the 1000 announced bytes: the 503 must come without waiting for
    // them.
    auto upload = b.announce("/api/bibles/uk", 1000);
    EXPECT_EQ(upload.status, 503);
    EXPECT_NE(upload.body.find("Bibeln nicht verfügbar"), std::string::npos);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
