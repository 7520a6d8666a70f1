/*
 * Runs a real server over fake sessions and checks who may read or start a model download, and
 * what the replies say. Each fake mixes a model interface into the fake live session, and
 * ControllerRoles::of hands it to the server configuration. Requests go out as raw HTTP text; the
 * fake notes accepted names in asked and keeps the latest download in state, so a test can compare
 * the reply with what reached the session.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "core/control/ControllerError.hpp"
#include "core/control/SpeechModelController.hpp"
#include "core/control/TranslationModelController.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeLiveSessionController.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::HTTPReply;
using test::RunningServer;

const std::string adminAuth = "Authorization: Bearer admin-token";
const std::string technicianAuth = "Authorization: Bearer technik-token";

// Stands in for a session that can download speech models. No download runs: state is whatever the
// last accepted install, or the test itself, put there.
class ModelSession final : public FakeLiveSessionController, public SpeechModelController {
public:
    SpeechModelDownload state;
    std::vector<std::string> asked;

    boost::asio::awaitable<SpeechModelDownload> speechModelDownload() override { co_return state; }
    boost::asio::awaitable<SpeechModelDownload> installSpeechModel(std::string name) override
    {
        // Throws before the name is noted, so asked holds accepted names and a refused one leaves
        // state as it was.
        if (name == "huge") throw ControllerError::badRequest("Unbekanntes Sprachmodell: huge");
        asked.push_back(name);
        state = SpeechModelDownload{.name = name, .fraction = 0, .running = true, .installed = false, .error = {}};
        co_return state;
    }
};

// Member order matters: models is built before s, because the configure callback reads it through
// this to fill the roles.
struct ModelServer {
    std::shared_ptr<ModelSession> models = std::make_shared<ModelSession>();
    RunningServer s{RunningServer::Setup{
        .configure = [this](LiveServerConfig& c) { c.roles = ControllerRoles::of(models); }, .prepare = {}}};

    ModelServer() { models->setTokens({{"admin-token", Role::admin}, {"technik-token", Role::technician}}); }
    // Sends one request and returns its reply. An empty auth leaves the Authorization header out
    // altogether, which is how a test plays a client that has not signed in.
    HTTPReply send(const std::string& method, const std::string& body, const std::string& auth = adminAuth)
    {
        std::string raw = method + " /api/speech-model HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
        if (!auth.empty()) raw += auth + "\r\n";
        // The length counts bytes and must match the body exactly: {"name":"base"} gives 15.
        raw += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        return test::sendRaw(s.port, raw);
    }
};

TEST(SpeechModelRoutes, OnlyTheAdminReadsOrStartsADownload)
{
    ModelServer m;
    for (const char* method : {"GET", "POST"}) {
        EXPECT_EQ(m.send(method, R"({"name":"base"})", "").status, 401) << method;
        EXPECT_EQ(m.send(method, R"({"name":"base"})", technicianAuth).status, 403) << method;
    }
    // The POSTs carried a valid name, so an empty list shows that the role check comes before the
    // session is asked.
    EXPECT_TRUE(m.models->asked.empty());
}

TEST(SpeechModelRoutes, TheAdminStartsTheNamedModelAndReadsItsState)
{
    ModelServer m;
    auto before = m.send("GET", "");
    EXPECT_EQ(before.status, 200);
    // Before any install the reply equals a default-constructed download, so an idle state still
    // answers 200 with a full object.
    EXPECT_EQ(JSON::parse(before.body), JSON(SpeechModelDownload{}));

    auto started = m.send("POST", R"({"name":"small"})");
    EXPECT_EQ(started.status, 200);
    EXPECT_EQ(JSON::parse(started.body)["name"], "small");
    EXPECT_EQ(JSON::parse(started.body)["running"], true);
    EXPECT_EQ(m.models->asked, std::vector<std::string>{"small"});

    // Changes the fake directly, between two requests, to play a download that is a quarter done
    // and has failed. The next GET must show both values.
    m.models->state.fraction = 0.25;
    m.models->state.error = "Hugging Face (http://127.0.0.1:9) nicht erreichbar: Verbindung abgelehnt";
    auto read = JSON::parse(m.send("GET", "").body);
    EXPECT_DOUBLE_EQ(read["fraction"].get<double>(), 0.25);
    EXPECT_EQ(read["error"], *m.models->state.error);
}

TEST(SpeechModelRoutes, ABadRequestIsRefusedWithItsText)
{
    ModelServer m;
    // An object without a name and a text that is not JSON are both refused by the route. Had
    // either reached the fake as an empty name, asked would not be empty at the end.
    EXPECT_EQ(m.send("POST", "{}").status, 400);
    EXPECT_EQ(m.send("POST", "nicht json").status, 400);
    auto unknown = m.send("POST", R"({"name":"huge"})");
    EXPECT_EQ(unknown.status, 400);
    EXPECT_NE(unknown.body.find("Unbekanntes Sprachmodell: huge"), std::string::npos) << unknown.body;
    EXPECT_TRUE(m.models->asked.empty());
}

TEST(SpeechModelRoutes, ASessionWithoutModelsAnswers503)
{
    // The default session of the harness brings no speech model role, so even an admin with a
    // valid token gets 503.
    RunningServer s;
    s.controller->setTokens({{"admin-token", Role::admin}});
    auto reply = test::sendRaw(s.port, "GET /api/speech-model HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                                           adminAuth + "\r\n\r\n");
    EXPECT_EQ(reply.status, 503);
}

// The translation counterpart shares the SpeechModelDownload type but accepts an empty name, which
// it turns into hub/offered. asked keeps the name as it came in, so the test can tell an empty one
// from a chosen one.
class TranslationModelSession final : public FakeLiveSessionController, public TranslationModelController {
public:
    SpeechModelDownload state;
    std::vector<std::string> asked;

    boost::asio::awaitable<SpeechModelDownload> translationModelDownload() override { co_return state; }
    boost::asio::awaitable<SpeechModelDownload> installTranslationModel(std::string name) override
    {
        if (name == "nope") throw ControllerError::badRequest("Unbekanntes Übersetzungsmodell: nope");
        asked.push_back(name);
        state = SpeechModelDownload{.name = name.empty() ? "hub/offered" : name,
                                    .fraction = 0,
                                    .running = true,
                                    .installed = false,
                                    .error = {}};
        co_return state;
    }
};

TEST(SpeechModelRoutes, TheTranslationModelBesideItIsTheOfferedOneWithoutAName)
{
    auto models = std::make_shared<TranslationModelSession>();
    // configure captures by reference, so models is declared first and outlives the server.
    RunningServer s{RunningServer::Setup{
        .configure = [&](LiveServerConfig& c) { c.roles = ControllerRoles::of(models); }, .prepare = {}}};
    models->setTokens({{"admin-token", Role::admin}, {"technik-token", Role::technician}});
    auto send = [&](const std::string& method, const std::string& body, const std::string& auth = adminAuth) {
        std::string raw = method + " /api/translation-model HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
        if (!auth.empty()) raw += auth + "\r\n";
        raw += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        return test::sendRaw(s.port, raw);
    };
    EXPECT_EQ(send("POST", "", technicianAuth).status, 403);
    EXPECT_EQ(send("GET", "", "").status, 401);
    EXPECT_EQ(JSON::parse(send("GET", "").body), JSON(SpeechModelDownload{}));

    // No body at all is valid here and reaches the session as an empty name, unlike the speech
    // route, where a missing name is a 400.
    auto offered = send("POST", "");
    EXPECT_EQ(offered.status, 200);
    EXPECT_EQ(JSON::parse(offered.body)["name"], "hub/offered");
    EXPECT_EQ(send("POST", R"({"name":"hub/other"})").status, 200);
    auto refused = send("POST", R"({"name":"nope"})");
    EXPECT_EQ(refused.status, 400);
    EXPECT_NE(refused.body.find("Unbekanntes Übersetzungsmodell: nope"), std::string::npos) << refused.body;
    // Two entries from four POSTs: the technician was stopped by the role check and nope threw
    // before it was noted.
    EXPECT_EQ(models->asked, (std::vector<std::string>{"", "hub/other"}));

    RunningServer without;
    without.controller->setTokens({{"admin-token", Role::admin}});
    EXPECT_EQ(test::sendRaw(without.port, "GET /api/translation-model HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: "
                                          "close\r\n" +
                                              adminAuth + "\r\n\r\n")
                  .status,
              503);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
