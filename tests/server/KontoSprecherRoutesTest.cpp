/*
 * Checks the speaker list and the speaker choice under /api/konto/sprecher, which the server
 * answers through the handlers set on the shared KontoSprecherBruecke. One test leaves the bridge
 * without handlers and expects fixed offline replies; the other sets both and follows valid and
 * refused ids through to the handler. The fixture clears the handlers afterwards, since they would
 * otherwise carry over into the next test.
 */
#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "core/platform_client/KontoSprecherBruecke.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::RunningServer;

const std::string technik = "Authorization: Bearer technik";

struct KontoServer {
    RunningServer s;
    KontoServer() { s.setTokens({{"technik", Role::technik}, {"lesen", Role::read}}); }
    // The bridge is the process's; each test leaves it as it found it.
    ~KontoServer()
    {
        KontoSprecherBruecke::shared().setLesen({});
        KontoSprecherBruecke::shared().setWaehlen({});
    }
};

// Parses without exceptions, so a body that is not JSON is simply not an object. Such a body comes
// back in angle brackets, which makes the comparison fail and shows what was really sent.
std::string errorText(const test::HTTPReply& r)
{
    const JSON body = JSON::parse(r.body, nullptr, false);
    if (!body.is_object() || !body.contains("error")) return "<" + r.body + ">";
    return body["error"]["message"].get<std::string>();
}

TEST(KontoSprecherRoutes, WithoutTheOnlinePartTheListIsOfflineAndAChoiceIsAcknowledged)
{
    KontoServer k;
    auto r = test::get(k.s.port, "/api/konto/sprecher", {technik});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(r.header("cache-control"), "no-store");
    EXPECT_EQ(r.body, R"({"online":false,"sprecher":[]})");
    // With no handler to take the choice, the reply is still ok, so a client need not tell the two
    // situations apart.
    r = test::put(k.s.port, "/api/konto/sprecher/aktiv", R"({"id":"p1"})", {technik});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"ok":true})");

    for (const auto& who : std::vector<std::vector<std::string>>{{}, {"Authorization: Bearer lesen"}}) {
        EXPECT_EQ(test::get(k.s.port, "/api/konto/sprecher", who).status, who.empty() ? 401 : 403);
        EXPECT_EQ(test::put(k.s.port, "/api/konto/sprecher/aktiv", R"({"id":"p1"})", who).status,
                  who.empty() ? 401 : 403);
    }
}

TEST(KontoSprecherRoutes, TheBridgeAnswersAndChoosesAValidID)
{
    KontoServer k;
    // Shared between the test and the handler. The capture lives in the lambda object rather than
    // in the coroutine frame, so the handler must exist until its coroutine has finished.
    auto chosen = std::make_shared<std::vector<std::string>>();
    KontoSprecherBruecke::shared().setLesen([]() -> boost::asio::awaitable<std::string> {
        co_return R"({"online":true,"sprecher":[{"id":"p1","name":"Anna"}]})";
    });
    KontoSprecherBruecke::shared().setWaehlen([chosen](std::string id) -> boost::asio::awaitable<void> {
        chosen->push_back(std::move(id));
        co_return;
    });
    EXPECT_EQ(test::get(k.s.port, "/api/konto/sprecher", {technik}).body,
              R"({"online":true,"sprecher":[{"id":"p1","name":"Anna"}]})");

    // 79 user-perceived characters are an id, 80 are not; "é" written with a combining
    // accent counts once.
    std::string longest;
    // Three bytes and two code points each: 237 bytes and 158 code points in all, so a limit
    // counted in either unit would wrongly refuse this id.
    for (int i = 0; i < 79; ++i) longest += "e\xcc\x81";
    const std::string tooLong = std::string(80, 'a');
    // Wrong type, empty, absent, not an object, not JSON, too long: all six end in the same 400
    // and the same text.
    for (const std::string& body : std::vector<std::string>{R"({"id":42})", R"({"id":""})", R"({})", R"(["p1"])",
                                                            "kein JSON", R"({"id":")" + tooLong + R"("})"}) {
        const auto r = test::put(k.s.port, "/api/konto/sprecher/aktiv", body, {technik});
        EXPECT_EQ(r.status, 400) << body;
        EXPECT_EQ(errorText(r), "id fehlt") << body;
    }
    EXPECT_EQ(test::put(k.s.port, "/api/konto/sprecher/aktiv", R"({"id":")" + longest + R"("})", {technik}).status,
              200);
    EXPECT_EQ(test::put(k.s.port, "/api/konto/sprecher/aktiv", R"({"id":"p1"})", {technik}).body, R"({"ok":true})");
    // The same choice as a POST.
    const auto posted = test::post(k.s.port, "/api/konto/sprecher/aktiv", R"({"id":"p3"})", {technik});
    EXPECT_EQ(posted.status, 200);
    EXPECT_EQ(posted.body, R"({"ok":true})");
    EXPECT_EQ(test::post(k.s.port, "/api/konto/sprecher/aktiv", R"({"id":""})", {technik}).status, 400);
    // Exactly the three accepted ids, in order of arrival; none of the refused bodies reached the
    // handler.
    EXPECT_EQ(*chosen, (std::vector<std::string>{longest, "p1", "p3"}));
    // Spaces alone are not JSON either, so 413 instead of 400 shows that the size is judged before
    // the content. The next body is 11 + 2037 = 2048 bytes, and its trailing spaces are valid JSON
    // whitespace.
    EXPECT_EQ(test::put(k.s.port, "/api/konto/sprecher/aktiv", std::string(2049, ' '), {technik}).status, 413);
    EXPECT_EQ(
        test::put(k.s.port, "/api/konto/sprecher/aktiv", R"({"id":"p2"})" + std::string(2037, ' '), {technik}).status,
        200)
        << "a body of exactly the limit is read";
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
