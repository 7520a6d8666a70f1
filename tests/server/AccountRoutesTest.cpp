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
    std::vector<std::string> aufrufe;

    Task<std::string> antwort(std::string was)
    {
        aufrufe.push_back(was);
        co_return JSON{{"aufruf", was}}.dump();
    }
    Task<std::string> accountJSON() override { return antwort("konto"); }
    Task<std::string> signIn() override { return antwort("anmelden"); }
    Task<std::string> signInCancel() override { return antwort("abbrechen"); }
    Task<std::string> signOut() override { return antwort("abmelden"); }
    Task<std::string> check() override { return antwort("pruefen"); }
    Task<std::string> voiceChoose(std::string sprache, std::string wahl) override
    {
        return antwort("stimme " + sprache + " " + wahl);
    }
    Task<std::string> onlineJSON() override { return antwort("online"); }
    Task<std::string> onlineStart() override { return antwort("start"); }
    Task<std::string> onlineStop() override { return antwort("stopp"); }
    Task<std::optional<std::string>> pathSet(std::string weg) override
    {
        aufrufe.push_back("weg " + weg);
        if (weg != "lokal" && weg != "online") co_return std::nullopt;
        co_return JSON{{"weg", weg}}.dump();
    }
    Task<std::string> autostartSet(bool an) override { return antwort(an ? "autostart an" : "autostart aus"); }
};

struct AccountRoutesServer {
    RunningServer s;
    AccountRoutesServer() { s.setTokens({{"technik", Role::technician}, {"lesen", Role::read}}); }
    ~AccountRoutesServer() { AccountControl::install(nullptr); }
};

TEST(AccountRoutes, WithoutTheAccountPartEveryRouteIs404)
{
    AccountRoutesServer k;
    const auto r = test::get(k.s.port, "/api/konto", {technicianHead});
    EXPECT_EQ(r.status, 404);
    EXPECT_NE(r.body.find("Kein Konto in dieser Ausgabe"), std::string::npos);
    EXPECT_EQ(test::post(k.s.port, "/api/online/start", "", {technicianHead}).status, 404);
}

TEST(AccountRoutes, EachRouteCallsItsOperationForTheTechnicianOnly)
{
    AccountRoutesServer k;
    auto control = std::make_shared<RecordedControl>();
    AccountControl::install(control);
    struct Fall {
        std::string method, pfad, body, call;
        int status = 200;
    };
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
        SCOPED_TRACE(fall.method + " " + fall.pfad + " " + fall.body);
        control->aufrufe.clear();
        test::HTTPReply r;
        if (fall.method == "GET") r = test::get(k.s.port, fall.pfad, {technicianHead});
        if (fall.method == "POST") r = test::post(k.s.port, fall.pfad, fall.body, {technicianHead});
        if (fall.method == "PUT") r = test::put(k.s.port, fall.pfad, fall.body, {technicianHead});
        EXPECT_EQ(r.status, fall.status);
        EXPECT_EQ(control->aufrufe,
                  fall.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{fall.call});
        control->aufrufe.clear();
        for (const auto& who : std::vector<std::vector<std::string>>{{}, {"Authorization: Bearer lesen"}}) {
            test::HTTPReply refused;
            if (fall.method == "GET") refused = test::get(k.s.port, fall.pfad, who);
            if (fall.method == "POST") refused = test::post(k.s.port, fall.pfad, fall.body, who);
            if (fall.method == "PUT") refused = test::put(k.s.port, fall.pfad, fall.body, who);
            EXPECT_EQ(refused.status, who.empty() ? 401 : 403);
        }
        EXPECT_TRUE(control->aufrufe.empty());
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
