// The connections vocabulary: states from the hub and from answers, their explanations, the
// apps, the network rating, and the model's rows, defaults and refresh loop.

#include "app/connections/KelvaneConnection.hpp"

#include "app/connections/KelvaneConnectionsModel.hpp"
#include "app/model/AppModelHarness.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

using Z = KelvaneConnectionPhase;
namespace VZ = ConnectionPhaseTexts;

TEST(KelvaneConnection, StatesFromTheHubsWords)
{
    EXPECT_EQ(VZ::offCouplingHub("gekoppelt"), Z::connected);
    EXPECT_EQ(VZ::offCouplingHub("verbunden"), Z::connected);
    EXPECT_EQ(VZ::offCouplingHub("Verbunden"), Z::becomesChecked);
    EXPECT_EQ(VZ::offCouplingHub("passwort_falsch"), Z::passwordWrong);
    EXPECT_EQ(VZ::offCouplingHub("nicht_erreichbar"), Z::notReachable);
    EXPECT_EQ(VZ::offCouplingHub("weg"), Z::notFound);
    EXPECT_EQ(VZ::offCouplingHub("gefunden"), Z::becomesChecked);
    EXPECT_EQ(VZ::offCouplingHub(""), Z::becomesChecked);
}

TEST(KelvaneConnection, StatesFromAnswersAndTheirDetails)
{
    EXPECT_EQ(VZ::offAnswer(std::nullopt, std::nullopt), Z::notReachable);
    EXPECT_EQ(VZ::offAnswer(204, std::nullopt), Z::connected);
    EXPECT_EQ(VZ::offAnswer(200, false), Z::passwordWrong);
    EXPECT_EQ(VZ::offAnswer(200, true), Z::connected);
    EXPECT_EQ(VZ::offAnswer(402, std::nullopt), Z::notReachable);
    EXPECT_EQ(VZ::offAnswer(403, true), Z::passwordWrong);

    EXPECT_EQ(VZ::detail(401, std::string("ZeitStempel zu alt")), "Uhrzeit der Computer weicht ab (mehr als 1 Minute)");
    EXPECT_EQ(VZ::detail(401, std::string("Kein Passwort gesetzt")), "Dort ist noch kein Passwort eingetragen");
    EXPECT_EQ(VZ::detail(403, std::string("kein Zugang")),
              "Dort ist ein anderes Passwort eingetragen – in allen Apps neu eintragen");
    EXPECT_EQ(VZ::detail(401, std::nullopt), "Dort ist ein anderes Passwort eingetragen – in allen Apps neu eintragen");
    EXPECT_EQ(VZ::detail(404, std::nullopt), "Ältere Version ohne Kopplung – bitte aktualisieren");
    EXPECT_EQ(VZ::detail(500, std::nullopt), std::nullopt);
    EXPECT_EQ(VZ::detail(std::nullopt, std::string("Zeitüberschreitung")), "Zeitüberschreitung");
}

TEST(KelvaneConnection, BadgesTextsAndColours)
{
    EXPECT_EQ(VZ::text(Z::connected), "verbunden");
    EXPECT_EQ(VZ::text(Z::passwordWrong), "Passwort stimmt nicht");
    EXPECT_EQ(VZ::text(Z::notReachable), "nicht erreichbar");
    EXPECT_EQ(VZ::text(Z::becomesChecked), "wird geprüft …");
    EXPECT_EQ(VZ::text(Z::notFound), "nicht gefunden");
    EXPECT_EQ(VZ::colour(Z::connected), Tone::green);
    EXPECT_EQ(VZ::colour(Z::passwordWrong), Tone::red);
    EXPECT_EQ(VZ::colour(Z::notReachable), Tone::orange);
    EXPECT_EQ(VZ::colour(Z::becomesChecked), Tone::grey);
    EXPECT_EQ(VZ::colour(Z::notFound), Tone::grey);
}

TEST(KelvaneConnection, TheFourApps)
{
    EXPECT_FALSE(KelvaneAppInfo::fromRawValue("Show"));
    EXPECT_EQ(KelvaneAppInfo::fromRawValue("show"), KelvaneApp::show);
    EXPECT_EQ(KelvaneAppInfo::name(KelvaneApp::translation), "Übersetzung");
    EXPECT_EQ(KelvaneAppInfo::extra(KelvaneApp::translation), "KI-Brain");
    EXPECT_FALSE(KelvaneAppInfo::extra(KelvaneApp::bridge));
    EXPECT_EQ(KelvaneAppInfo::langName(KelvaneApp::bridge), "Kelvane Bridge");
    EXPECT_EQ(KelvaneAppInfo::role(KelvaneApp::show), "Licht und Bühnenbild passend zum Ablauf.");
}

TEST(KelvaneConnection, TheNetworkRating)
{
    auto ok = KelvaneNetState::simple({{"eth0", "Ethernet", "192.168.1.20"}});
    EXPECT_EQ(ok.score, KelvaneNetState::Score::ok);
    EXPECT_EQ(ok.text, "Alle Kelvane-Apps müssen im selben Netz sein (Produktionsnetz, nicht Gäste-WLAN).");
    EXPECT_EQ(ok.addresses[0].id(), "eth0192.168.1.20");
    auto none = KelvaneNetState::simple({});
    EXPECT_EQ(none.score, KelvaneNetState::Score::error);
    EXPECT_EQ(none.text, "Kein Netzwerk – Kabel oder WLAN prüfen.");
}

KelvaneConnectedApp row(KelvaneApp app, std::optional<std::string> device, Z phase,
                        std::optional<std::string> address = std::nullopt)
{
    return KelvaneConnectedApp{app, std::move(device), std::move(address), phase, std::nullopt, false};
}

TEST(KelvaneConnectionsModel, RowsByKindThenStateThenName)
{
    const std::vector<KelvaneApp> shown{KelvaneApp::presenter, KelvaneApp::show, KelvaneApp::bridge};
    auto placeholders = KelvaneConnectionsModel::rows({}, shown);
    ASSERT_EQ(placeholders.size(), 3u);
    EXPECT_EQ(placeholders[1].app, KelvaneApp::show);
    EXPECT_EQ(placeholders[1].phase, Z::notFound);
    EXPECT_FALSE(placeholders[1].device);

    auto rows = KelvaneConnectionsModel::rows(
        {row(KelvaneApp::show, "B-Mac", Z::notReachable), row(KelvaneApp::show, "Z-Mac", Z::connected),
         row(KelvaneApp::presenter, "B", Z::connected), row(KelvaneApp::presenter, "A", Z::connected),
         row(KelvaneApp::presenter, std::nullopt, Z::connected), row(KelvaneApp::translation, "X", Z::connected)},
        shown);
    std::vector<std::string> ids;
    for (const auto& r : rows) ids.push_back(r.id());
    EXPECT_EQ(ids, (std::vector<std::string>{"presenter|", "presenter|A", "presenter|B", "show|Z-Mac", "show|B-Mac",
                                             "bridge|"}));
    EXPECT_TRUE(KelvaneConnectionsModel::rows({row(KelvaneApp::show, "A", Z::connected)}, {}).empty());
    EXPECT_EQ(row(KelvaneApp::show, std::nullopt, Z::connected, "10.0.0.5:80").id(), "show|10.0.0.5:80");
}

TEST(KelvaneConnectionsModel, AnUnboundModelAnswersAsTiedToNothing)
{
    KelvaneConnectionsModel m(false);
    std::optional<std::string> answer = "x";
    m.applyPassword("geheim1", [&](std::optional<std::string> a) { answer = a; });
    EXPECT_FALSE(answer);
    answer = "x";
    m.keySet("claude", "sk-ant-123456", [&](std::optional<std::string> a) { answer = a; });
    EXPECT_FALSE(answer);
    EXPECT_EQ(m.addressFromHand(KelvaneApp::show), "");
    EXPECT_FALSE(m.addressSet);
    EXPECT_FALSE(m.nowCheck);
    EXPECT_FALSE(m.claudeAction);
    EXPECT_FALSE(m.setupOpen);
    EXPECT_EQ(m.ownName(), "Kelvane Live Translation");
    EXPECT_EQ(m.helpText(), "www.kelvane.invalid/apps/hilfe");
    int published = 0;
    QObject::connect(&m, &KelvaneConnectionsModel::servicesChanged, [&] { ++published; });
    m.testSet("claude", KelvaneServiceTest::ok("gut"));
    EXPECT_EQ(published, 0);
}

TEST(KelvaneRefresh, RefreshesAtOnceThenTwoSecondsAfterEachFinishedOneWhileShown)
{
    auto clock = std::make_shared<ManualClock>(appClockStart);
    KelvaneConnectionsModel m(false);
    int calls = 0;
    KelvaneConnectionsModel::Done pending;
    m.refresh = [&](KelvaneConnectionsModel::Done finished) {
        ++calls;
        pending = std::move(finished);
    };
    KelvaneRefresh loop(m, clock, 2.0);
    loop.start();
    EXPECT_EQ(calls, 1);
    // A slow refresh delays the next: two seconds of rest after it ends.
    clock->advance(5);
    EXPECT_EQ(calls, 1);
    std::exchange(pending, nullptr)();
    clock->advance(1.9);
    EXPECT_EQ(calls, 1);
    clock->advance(0.1);
    EXPECT_EQ(calls, 2);
    std::exchange(pending, nullptr)();
    loop.stop();
    clock->advance(10);
    EXPECT_EQ(calls, 2);
    // Shown again: at once.
    loop.start();
    EXPECT_EQ(calls, 3);
    // The answer of a loop that ended schedules nothing.
    loop.stop();
    loop.start();
    EXPECT_EQ(calls, 4);
    auto second = std::exchange(pending, nullptr);
    clock->advance(3);
    EXPECT_EQ(calls, 4);
    second();
    clock->advance(2);
    EXPECT_EQ(calls, 5);
}

TEST_F(AppModelFixture, TheRefreshFillsTheModelFromTheHubTheMCPStateAndTheAddresses)
{
    AppCouplingHubState state;
    state.serverRunning = true;
    state.bonjour = true;
    state.passwordSet = true;
    state.apps.push_back(AppCouplingHubState::App{"show",
                                                  "Licht-Mac",
                                                  std::string("10.0.0.7:8090"),
                                                  "passwort_falsch",
                                                  std::string("Dort ist ein anderes Passwort eingetragen"),
                                                  {},
                                                  false});
    state.apps.push_back(AppCouplingHubState::App{
        "presenter", "10.0.0.8:9000", std::string("10.0.0.8:9000"), "gekoppelt", {}, {}, true});
    state.apps.push_back(AppCouplingHubState::App{"fremd", "X", {}, "gekoppelt", {}, {}, false});
    state.manualPerKind = {{"presenter", "10.0.0.8:9000"}};
    engine->hub = state;
    // The saved port is 8080; the window runs the server where --port says.
    engine->mcp = AppMCPState{true, 8080};
    auto s = setup();
    s.port = 9123;
    s.ownAddresses = [] { return std::vector<OwnAddress>{{"eth0", "Ethernet", "192.168.7.20"}}; };
    auto& m = make(std::move(s));
    // Claude's state follows the app model's server, not the hub's word for it.
    m.startServer();
    ASSERT_TRUE(until([&] { return m.serverRunning(); }));
    auto& v = m.connections();
    bool done = false;
    v.refresh([&] { done = true; });
    ASSERT_TRUE(until([&] { return done; }));
    ASSERT_EQ(v.apps().size(), 2u);
    EXPECT_EQ(v.apps()[0].phase, Z::passwordWrong);
    EXPECT_EQ(v.apps()[0].device, "Licht-Mac");
    EXPECT_FALSE(v.apps()[1].device);
    EXPECT_TRUE(v.apps()[1].fromHand);
    EXPECT_TRUE(v.passwordProblem());
    EXPECT_EQ(v.addressFromHand(KelvaneApp::presenter), "10.0.0.8:9000");
    EXPECT_FALSE(v.appsHint());
    ASSERT_TRUE(v.claude());
    EXPECT_TRUE(v.claude()->connected);
    EXPECT_EQ(v.claude()->text, "Bereit für Claude");
    EXPECT_EQ(v.claude()->detail, "http://192.168.7.20:9123/mcp · Token „Alles“");
    EXPECT_EQ(v.claude()->link, "http://127.0.0.1:9123/api/v1/docs/mcp");
    ASSERT_TRUE(v.claudeAction);
    v.claudeAction({});
    EXPECT_EQ(platform->copied, (std::vector<std::string>{"http://192.168.7.20:9123/mcp"}));
    EXPECT_EQ(v.net().score, KelvaneNetState::Score::ok);
    EXPECT_EQ(v.net().text, "Im Netz über Ethernet. Die anderen Apps müssen im selben Netz sein.");

    // Server off: the hint above the rows, and Claude waits for the server.
    state.serverRunning = false;
    engine->hub = state;
    engine->mcp = AppMCPState{false, 80};
    m.stopServer();
    ASSERT_TRUE(until([&] { return !m.serverRunning(); }));
    done = false;
    v.refresh([&] { done = true; });
    ASSERT_TRUE(until([&] { return done; }));
    EXPECT_EQ(v.appsHint(), "Server ist aus – die Apps werden gesucht, sobald er läuft.");
    EXPECT_EQ(v.claude()->text, "Server ist aus");
    EXPECT_EQ(v.claude()->detail,
              "Claude erreicht die App über http://192.168.7.20:9123/mcp, sobald der Server läuft.");
    EXPECT_FALSE(v.claudeAction);
}

TEST_F(AppModelFixture, NoAddressRatesTheNetworkAsAFault)
{
    auto s = setup();
    s.ownAddresses = [] { return std::vector<OwnAddress>{}; };
    auto& m = make(std::move(s));
    auto& v = m.connections();
    bool done = false;
    v.refresh([&] { done = true; });
    ASSERT_TRUE(until([&] { return done; }));
    EXPECT_EQ(v.net().score, KelvaneNetState::Score::error);
    EXPECT_EQ(v.net().text, "Kein Netzwerk – Kabel oder WLAN prüfen.");
    EXPECT_FALSE(v.passwordSet());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
