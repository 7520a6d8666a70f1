/*
 * Checks the routes that list an account's speakers and choose the active one, with a real server
 * and HTTP requests. The routes get their answers from a process-wide bridge whose read and choose
 * functions a test can set; the first test leaves them unset and expects an offline list. The
 * second sets both and checks which ids reach the choose function and which bodies are refused
 * before it. The fixture clears both functions after each test.
 */
#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "core/platform_client/AccountSpeakerBridge.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::RunningServer;

const std::string technician = "Authorization: Bearer technik";

struct AccountSpeakerServer {
    RunningServer s;
    AccountSpeakerServer() { s.setTokens({{"technik", Role::technician}, {"lesen", Role::read}}); }
    // The bridge is the process's; each test leaves it as it found it.
    ~AccountSpeakerServer()
    {
        AccountSpeakerBridge::shared().setRead({});
        AccountSpeakerBridge::shared().setChoose({});
    }
};

// Parses without exceptions: a reply that is no JSON object with an error comes back in angle
// brackets, so a failed comparison shows the real body.
std::string errorText(const test::HTTPReply& r)
{
    const JSON body = JSON::parse(r.body, nullptr, false);
    if (!body.is_object() || !body.contains("error")) return "<" + r.body + ">";
    return body["error"]["message"].get<std::string>();
}

TEST(AccountSpeakerRoutes, WithoutTheOnlinePartTheListIsOfflineAndAChoiceIsAcknowledged)
{
    AccountSpeakerServer k;
    auto r = test::get(k.s.port, "/api/konto/sprecher", {technician});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(r.header("cache-control"), "no-store");
    EXPECT_EQ(r.body, R"({"online":false,"sprecher":[]})");
    // With no choose function set the choice still gets 200 and the usual acknowledgement.
    r = test::put(k.s.port, "/api/konto/sprecher/aktiv", R"({"id":"p1"})", {technician});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"ok":true})");

    // The roles are checked even while the bridge has nothing to offer.
    for (const auto& who : std::vector<std::vector<std::string>>{{}, {"Authorization: Bearer lesen"}}) {
        EXPECT_EQ(test::get(k.s.port, "/api/konto/sprecher", who).status, who.empty() ? 401 : 403);
        EXPECT_EQ(test::put(k.s.port, "/api/konto/sprecher/aktiv", R"({"id":"p1"})", who).status,
                  who.empty() ? 401 : 403);
    }
}

TEST(AccountSpeakerRoutes, TheBridgeAnswersAndChoosesAValidID)
{
    AccountSpeakerServer k;
    // Shared with the function stored in the bridge, so the list stays valid as long as either
    // side holds it.
    auto chosen = std::make_shared<std::vector<std::string>>();
    AccountSpeakerBridge::shared().setRead([]() -> boost::asio::awaitable<std::string> {
        co_return R"({"online":true,"sprecher":[{"id":"p1","name":"Anna"}]})";
    });
    AccountSpeakerBridge::shared().setChoose([chosen](std::string id) -> boost::asio::awaitable<void> {
        chosen->push_back(std::move(id));
        co_return;
    });
    EXPECT_EQ(test::get(k.s.port, "/api/konto/sprecher", {technician}).body,
              R"({"online":true,"sprecher":[{"id":"p1","name":"Anna"}]})");

    // 79 user-perceived characters are an id, 80 are not; "é" written with a combining
    // accent counts once.
    std::string longest;
    // Each round adds three bytes and two code points: 237 bytes and 158 code points in total. A
    // limit of 80 that counted either of these would refuse this id.
    for (int i = 0; i < 79; ++i) longest += "e\xcc\x81";
    const std::string tooLong = std::string(80, 'a');
    // Wrong type, empty, missing, no object, no JSON and too long: all get the same status and
    // message.
    for (const std::string& body : std::vector<std::string>{R"({"id":42})", R"({"id":""})", R"({})", R"(["p1"])",
                                                            "kein JSON", R"({"id":")" + tooLong + R"("})"}) {
        const auto r = test::put(k.s.port, "/api/konto/sprecher/aktiv", body, {technician});
        EXPECT_EQ(r.status, 400) << body;
        EXPECT_EQ(errorText(r), "id fehlt") << body;
    }
    EXPECT_EQ(test::put(k.s.port, "/api/konto/sprecher/aktiv", R"({"id":")" + longest + R"("})", {technician}).status,
              200);
    EXPECT_EQ(test::put(k.s.port, "/api/konto/sprecher/aktiv", R"({"id":"p1"})", {technician}).body, R"({"ok":true})");
    // The same choice as a POST.
    const auto posted = test::post(k.s.port, "/api/konto/sprecher/aktiv", R"({"id":"p3"})", {technician});
    EXPECT_EQ(posted.status, 200);
    EXPECT_EQ(posted.body, R"({"ok":true})");
    EXPECT_EQ(test::post(k.s.port, "/api/konto/sprecher/aktiv", R"({"id":""})", {technician}).status, 400);
    // The refused bodies left nothing here, neither the PUTs nor the empty POST. The two later
    // requests are sent after this check, because the accepted "p2" would add a fourth entry.
    EXPECT_EQ(*chosen, (std::vector<std::string>{longest, "p1", "p3"}));
    EXPECT_EQ(test::put(k.s.port, "/api/konto/sprecher/aktiv", std::string(2049, ' '), {technician}).status, 413);
    // The object is 11 bytes long, so 2037 blanks bring it to 2048. Blanks after the value are
    // valid JSON. The body above, one byte longer, gets 413.
    EXPECT_EQ(test::put(k.s.port, "/api/konto/sprecher/aktiv", R"({"id":"p2"})" + std::string(2037, ' '), {technician})
                  .status,
              200)
        << "a body of exactly the limit is read";
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
