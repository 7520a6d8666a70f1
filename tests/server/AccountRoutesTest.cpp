#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "core/platform_client/AccountControl.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::RunningServer;

const std::string technicianHead = "Authorization: Bearer technik";

// Records each call and answers with its name.
class RecordedControl final : public AccountControl {
public:
    // In order of arrival. The table test empties it between requests, so a comparison sees the
    // calls of one request.
    std::vector<std::string> calls;

    // The text is taken by value and so lives in the coroutine's own frame; the callers pass
    // temporaries that would be gone if it were a reference and the coroutine ran later.
    Task<std::string> answer(std::string was)
    {
        calls.push_back(was);
        co_return JSON{{"aufruf", was}}.dump();
    }
    Task<std::string> accountJSON() override { return answer("konto"); }
    Task<std::string> signIn() override { return answer("anmelden"); }
    Task<std::string> signInCancel() override { return answer("abbrechen"); }
    Task<std::string> signOut() override { return answer("abmelden"); }
    Task<std::string> check() override { return answer("pruefen"); }
    Task<std::string> voiceChoose(std::string language, std::string choice) override
    {
        return answer("stimme " + language + " " + choice);
    }
    Task<std::string> onlineJSON() override { return answer("online"); }
    Task<std::string> onlineStart() override { return answer("start"); }
    Task<std::string> onlineStop() override { return answer("stopp"); }
    Task<std::optional<std::string>> pathSet(std::string path) override
    {
        // Noted before the path is checked, so a refused path still shows up as a call: "Online"
        // with a capital leaves "weg Online" and returns nullopt, which the route answers with
        // 400.
        calls.push_back("weg " + path);
        if (path != "lokal" && path != "online") co_return std::nullopt;
        co_return JSON{{"weg", path}}.dump();
    }
    Task<std::string> autostartSet(bool an) override { return answer(an ? "autostart an" : "autostart aus"); }
};

struct AccountRoutesServer {
    RunningServer s;
    AccountRoutesServer() { s.setTokens({{"technik", Role::technician}, {"lesen", Role::read}}); }
    // Without this the next test in the process would still find a control, and the 404 test below
    // depends on there being none.
    ~AccountRoutesServer() { AccountControl::install(nullptr); }
};

TEST(AccountRoutes, WithoutTheAccountPartEveryRouteIs404)
{
    AccountRoutesServer k;
    // Sent with a valid technician token, so the 404 comes from the absent control and not from a
    // refused role.
    const auto r = test::get(k.s.port, "/api/konto", {technicianHead});
    EXPECT_EQ(r.status, 404);
    EXPECT_NE(r.body.find("Kein Konto in dieser Ausgabe"), std::string::npos);
    EXPECT_EQ(test::post(k.s.port, "/api/online/start", "", {technicianHead}).status, 404);
}

TEST(AccountRoutes, EachRouteCallsItsOperationForTheTechnicianOnly)
{
    AccountRoutesServer k;
    // The test keeps its own share of the control in order to read the calls that the server's
    // side records.
    auto control = std::make_shared<RecordedControl>();
    AccountControl::install(control);
    // An empty call means that the control must not be reached; a row without a status expects
    // 200.
    struct Fall {
        std::string method, path, body, call;
        int status = 200;
    };
    // The 400 rows are of two kinds. A value of the wrong type, such as 3 for "wahl" or "nein" for
    // "an", is turned away before the control is called. "Online" has the right type, reaches the
    // control and is refused there.
    const std::vector<Fall> cases = {
        {"GET", "/api/konto", "", "konto"},
        {"POST", "/api/konto/anmelden", "", "anmelden"},
        {"POST", "/api/konto/abbrechen", "", "abbrechen"},
        {"POST", "/api/konto/abmelden", "", "abmelden"},
        {"POST", "/api/konto/pruefen", "", "pruefen"},
        {"PUT", "/api/konto/stimmen/en", R"({"wahl":"klon:1"})", "stimme en klon:1"},
        {"PUT", "/api/konto/stimmen/en", R"({"wahl":3})", "", 400},
        {"GET", "/api/online", "", "online"},
        {"POST", "/api/online/start", "", "start"},
        {"POST", "/api/online/stopp", "", "stopp"},
        {"PUT", "/api/online/weg", R"({"weg":"online"})", "weg online"},
        {"PUT", "/api/online/weg", R"({"weg":"Online"})", "weg Online", 400},
        {"PUT", "/api/online/autostart", R"({"an":false})", "autostart aus"},
        {"PUT", "/api/online/autostart", R"({"an":"nein"})", "", 400},
    };
    for (const auto& fall : cases) {
        SCOPED_TRACE(fall.method + " " + fall.path + " " + fall.body);
        control->calls.clear();
        test::HTTPReply r;
        if (fall.method == "GET") r = test::get(k.s.port, fall.path, {technicianHead});
        if (fall.method == "POST") r = test::post(k.s.port, fall.path, fall.body, {technicianHead});
        if (fall.method == "PUT") r = test::put(k.s.port, fall.path, fall.body, {technicianHead});
        EXPECT_EQ(r.status, fall.status);
        // Compares the whole list, so a second call or an additional one fails as well as a
        // missing one.
        EXPECT_EQ(control->calls, fall.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{fall.call});
        control->calls.clear();
        // No header must give 401 and the read role 403. This also holds for the rows with an
        // unusable body, so the role is decided before the body is judged.
        for (const auto& who : std::vector<std::vector<std::string>>{{}, {"Authorization: Bearer lesen"}}) {
            test::HTTPReply refused;
            if (fall.method == "GET") refused = test::get(k.s.port, fall.path, who);
            if (fall.method == "POST") refused = test::post(k.s.port, fall.path, fall.body, who);
            if (fall.method == "PUT") refused = test::put(k.s.port, fall.path, fall.body, who);
            EXPECT_EQ(refused.status, who.empty() ? 401 : 403);
        }
        // Neither refused request may have reached the control.
        EXPECT_TRUE(control->calls.empty());
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
