/*
 * Sends HTTP requests to a running server and checks which KontoSteuerung operation each one
 * reaches, with what argument, and who may ask. A recording implementation is installed through a
 * static call, the routes call it, and the tests compare its log with a table of expected calls.
 * The installed object outlives a single server, so the fixture removes it at the end; the first
 * test depends on none being installed.
 */
#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "core/platform_client/KontoSteuerung.hpp"
#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using test::RunningServer;

// The token after Bearer must match the one that KontoRoutenServer registers for Role::technik.
const std::string technikKopf = "Authorization: Bearer technik";

// Records each call and answers with its name.
class AufgezeichneteSteuerung final : public KontoSteuerung {
public:
    std::vector<std::string> aufrufe;

    // Taken by value, so the coroutine frame owns the text however late the body runs; the callers
    // pass temporaries. The call is logged when the body runs, not when the Task is made.
    Task<std::string> antwort(std::string was)
    {
        aufrufe.push_back(was);
        co_return JSON{{"aufruf", was}}.dump();
    }
    Task<std::string> kontoJSON() override { return antwort("konto"); }
    Task<std::string> anmelden() override { return antwort("anmelden"); }
    Task<std::string> anmeldungAbbrechen() override { return antwort("abbrechen"); }
    Task<std::string> abmelden() override { return antwort("abmelden"); }
    Task<std::string> pruefen() override { return antwort("pruefen"); }
    Task<std::string> stimmeWaehlen(std::string sprache, std::string wahl) override
    {
        // Both arguments go into the log entry, so a mixed-up language and choice would show: en
        // and klon:1 give "stimme en klon:1".
        return antwort("stimme " + sprache + " " + wahl);
    }
    Task<std::string> onlineJSON() override { return antwort("online"); }
    Task<std::string> onlineStarten() override { return antwort("start"); }
    Task<std::string> onlineStoppen() override { return antwort("stopp"); }
    Task<std::optional<std::string>> wegSetzen(std::string weg) override
    {
        // Logged before the check, so a refused value is on record too: "Online" leaves "weg
        // Online" and yields nullopt, which the route must turn into 400.
        aufrufe.push_back("weg " + weg);
        if (weg != "lokal" && weg != "online") co_return std::nullopt;
        co_return JSON{{"weg", weg}}.dump();
    }
    Task<std::string> autostartSetzen(bool an) override { return antwort(an ? "autostart an" : "autostart aus"); }
};

struct KontoRoutenServer {
    RunningServer s;
    KontoRoutenServer() { s.setTokens({{"technik", Role::technik}, {"lesen", Role::read}}); }
    // Runs before the member s is destroyed, so the object is uninstalled while the server still
    // exists.
    ~KontoRoutenServer() { KontoSteuerung::installieren(nullptr); }
};

TEST(KontoRoutes, WithoutTheAccountPartEveryRouteIs404)
{
    KontoRoutenServer k;
    const auto r = test::get(k.s.port, "/api/konto", {technikKopf});
    EXPECT_EQ(r.status, 404);
    // The text tells this 404 from the one for an unknown path, which has an empty body.
    EXPECT_NE(r.body.find("Kein Konto in dieser Ausgabe"), std::string::npos);
    EXPECT_EQ(test::post(k.s.port, "/api/online/start", "", {technikKopf}).status, 404);
}

TEST(KontoRoutes, EachRouteCallsItsOperationForTheTechnicianOnly)
{
    KontoRoutenServer k;
    auto steuerung = std::make_shared<AufgezeichneteSteuerung>();
    KontoSteuerung::installieren(steuerung);
    struct Fall {
        // An empty aufruf means the route must refuse the body itself, without calling the
        // operation.
        std::string methode, pfad, body, aufruf;
        int status = 200;
    };
    const std::vector<Fall> faelle = {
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
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.methode + " " + fall.pfad + " " + fall.body);
        steuerung->aufrufe.clear();
        test::HTTPReply r;
        if (fall.methode == "GET") r = test::get(k.s.port, fall.pfad, {technikKopf});
        if (fall.methode == "POST") r = test::post(k.s.port, fall.pfad, fall.body, {technikKopf});
        if (fall.methode == "PUT") r = test::put(k.s.port, fall.pfad, fall.body, {technikKopf});
        EXPECT_EQ(r.status, fall.status);
        // Compares the whole log, so a second call or an extra one fails as well as a missing one.
        EXPECT_EQ(steuerung->aufrufe,
                  fall.aufruf.empty() ? std::vector<std::string>{} : std::vector<std::string>{fall.aufruf});
        steuerung->aufrufe.clear();
        // No header at all must give 401, a valid token with too low a role 403.
        for (const auto& wer : std::vector<std::vector<std::string>>{{}, {"Authorization: Bearer lesen"}}) {
            test::HTTPReply abgelehnt;
            if (fall.methode == "GET") abgelehnt = test::get(k.s.port, fall.pfad, wer);
            if (fall.methode == "POST") abgelehnt = test::post(k.s.port, fall.pfad, fall.body, wer);
            if (fall.methode == "PUT") abgelehnt = test::put(k.s.port, fall.pfad, fall.body, wer);
            EXPECT_EQ(abgelehnt.status, wer.empty() ? 401 : 403);
        }
        // Refusal has to come before the operation: a route that called it and then answered 403
        // would fail here.
        EXPECT_TRUE(steuerung->aufrufe.empty());
    }
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
