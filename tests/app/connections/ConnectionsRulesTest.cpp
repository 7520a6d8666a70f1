// The connections rules as tables: hub words to states, the rows of the apps group and their
// order, the order of the own addresses; and what a refresh makes of the engine's answers: the
// apps hint, the rows, the MCP address, Claude's state, the network state and the service rows,
// with the calm of an unchanged answer and the cost of one refresh.

#include "app/connections/ConnectionsPageModel.hpp"
#include "app/connections/KelvaneConnection.hpp"
#include "app/connections/KelvaneConnectionsModel.hpp"
#include "app/model/AppModelHarness.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

using Z = KelvaneConnectionPhase;
using M = KelvaneConnectionsModel;

KelvaneConnectedApp ruleRow(KelvaneApp app, std::optional<std::string> device, Z phase,
                            std::optional<std::string> address = std::nullopt, std::optional<std::string> detail = {})
{
    return {app, std::move(device), std::move(address), phase, std::move(detail), false};
}

std::vector<std::string> ruleNames(const std::vector<KelvaneConnectedApp>& rows)
{
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.device ? *r.device : r.address ? "@" + *r.address : "-");
    return out;
}

TEST(ConnectionsRules, OnlyTheExactHubWordsMatch)
{
    const std::pair<const char*, Z> table[] = {{"gekoppelt", Z::connected},
                                               {"verbunden", Z::connected},
                                               {"passwort_falsch", Z::passwordWrong},
                                               {"nicht_erreichbar", Z::notReachable},
                                               {"weg", Z::notFound},
                                               {"gefunden", Z::becomesChecked},
                                               {"", Z::becomesChecked},
                                               {"Gekoppelt", Z::becomesChecked},
                                               {" gekoppelt", Z::becomesChecked},
                                               {"gekoppelt ", Z::becomesChecked},
                                               {"WEG", Z::becomesChecked}};
    for (const auto& [word, phase] : table) EXPECT_EQ(ConnectionPhaseTexts::offCouplingHub(word), phase) << word;
}

TEST(ConnectionsRules, TheSpecifiedExample)
{
    const auto rows = M::rows({ruleRow(KelvaneApp::presenter, "Saal", Z::becomesChecked),
                               ruleRow(KelvaneApp::presenter, std::nullopt, Z::connected, "10.0.0.7:8765"),
                               ruleRow(KelvaneApp::presenter, "Empore", Z::connected)},
                              {KelvaneApp::presenter, KelvaneApp::show});
    EXPECT_EQ(ruleNames(rows), (std::vector<std::string>{"@10.0.0.7:8765", "Empore", "Saal", "-"}));
    EXPECT_EQ(rows[3].app, KelvaneApp::show);
    EXPECT_EQ(rows[3].phase, Z::notFound);
    EXPECT_FALSE(rows[3].fromHand);
}

TEST(ConnectionsRules, RowsAndPlaceholders)
{
    const std::vector<KelvaneApp> all(KelvaneAppInfo::allCases.begin(), KelvaneAppInfo::allCases.end());
    EXPECT_TRUE(M::rows({ruleRow(KelvaneApp::show, "A", Z::connected)}, {}).empty());
    const auto leer = M::rows({}, all);
    ASSERT_EQ(leer.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(leer[i].app, all[i]);
        EXPECT_EQ(leer[i].phase, Z::notFound);
    }
    // Not on show: left out; on show: always listed, whatever its state.
    const auto rows =
        M::rows({ruleRow(KelvaneApp::bridge, "B", Z::connected), ruleRow(KelvaneApp::show, "S", Z::notFound)},
                {KelvaneApp::show});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].device, "S");
    // A kind shown twice yields its block twice.
    EXPECT_EQ(M::rows({ruleRow(KelvaneApp::show, "S", Z::connected)}, {KelvaneApp::show, KelvaneApp::show}).size(), 2u);
}

TEST(ConnectionsRules, WithinAKindByStateThenByTheRowKeysScalarOrder)
{
    // Capitals before small letters; an empty key (no name, no address) first.
    auto rows =
        M::rows({ruleRow(KelvaneApp::show, "Zelt", Z::connected), ruleRow(KelvaneApp::show, "saal", Z::connected),
                 ruleRow(KelvaneApp::show, "Saal", Z::connected), ruleRow(KelvaneApp::show, std::nullopt, Z::connected),
                 ruleRow(KelvaneApp::show, "10", Z::connected)},
                {KelvaneApp::show});
    EXPECT_EQ(ruleNames(rows), (std::vector<std::string>{"-", "10", "Saal", "Zelt", "saal"}));
    // A present but empty device name is the empty key, whatever the address.
    rows = M::rows(
        {ruleRow(KelvaneApp::show, "A", Z::connected), ruleRow(KelvaneApp::show, std::string(), Z::connected, "zzz:1")},
        {KelvaneApp::show});
    EXPECT_EQ(rows[0].address, "zzz:1");
    // Equal in state and key: the order of the list.
    rows = M::rows(
        {ruleRow(KelvaneApp::show, "X", Z::connected, "a:1"), ruleRow(KelvaneApp::show, "X", Z::connected, "b:1")},
        {KelvaneApp::show});
    EXPECT_EQ(rows[0].address, "a:1");
    EXPECT_EQ(rows[1].address, "b:1");
    // Canonical composition first: a decomposed Ä sorts as the composed one, before "B" it does not.
    EXPECT_FALSE(kelvaneTextBefore("A\xcc\x88", "B"));
    EXPECT_TRUE(kelvaneTextBefore("A\xcc\x88", "\xc3\x84x"));
    EXPECT_TRUE(kelvaneTextBefore("", "a"));
    EXPECT_TRUE(kelvaneTextBefore("Saal", "Saal 2"));
}

TEST(ConnectionsRules, AddressesByInterfaceWithTheLeadingOneFirst)
{
    const auto names = [](const std::vector<KelvaneNetAddress>& list) {
        std::vector<std::string> out;
        for (const auto& a : list) out.push_back(a.networkInterface + "/" + a.ip);
        return out;
    };
    EXPECT_EQ(names(KelvaneNetAddress::order(
                  {{"en5", "en5", "1"}, {"en10", "en10", "2"}, {"vlan0", "vlan0", "3"}, {"en0", "en0", "4"}})),
              (std::vector<std::string>{"en0/4", "en10/2", "en5/1", "vlan0/3"}));
    EXPECT_EQ(names(KelvaneNetAddress::order(
                  {{"en1", "en1", "1"}, {"en0", "en0", "2"}, {"bond0", "bond0", "3"}, {"en0", "en0", "4"}})),
              (std::vector<std::string>{"en0/2", "en0/4", "bond0/3", "en1/1"}));
    // This system's leading interface is the default route's.
    EXPECT_EQ(names(KelvaneNetAddress::order({{"eth0", "eth0", "1"}, {"wlp2s0", "wlp2s0", "2"}}, "wlp2s0")),
              (std::vector<std::string>{"wlp2s0/2", "eth0/1"}));
}

AppCouplingHubState ruleState(bool server, bool bonjour)
{
    AppCouplingHubState s;
    s.serverRunning = server;
    s.bonjour = bonjour;
    return s;
}

TEST(ConnectionsRules, TheAppsHintFirstMatchWins)
{
    EXPECT_EQ(M::appsHintOff(std::nullopt), std::nullopt);
    EXPECT_EQ(M::appsHintOff(ruleState(false, false)), "Server ist aus – die Apps werden gesucht, sobald er läuft.");
    EXPECT_EQ(M::appsHintOff(ruleState(false, true)), "Server ist aus – die Apps werden gesucht, sobald er läuft.");
    EXPECT_EQ(M::appsHintOff(ruleState(true, true)), std::nullopt);
    EXPECT_EQ(M::appsHintOff(ruleState(true, false)), "Bonjour ist aus – nur Adressen von Hand.");
}

TEST(ConnectionsRules, TheHubsEntriesBecomeRows)
{
    auto s = ruleState(true, true);
    s.apps = {{"presenter", "10.0.0.8:9000", std::string("10.0.0.8:9000"), "gekoppelt", {}, {}, true},
              {"show", "Licht", std::string("10.0.0.7:8090"), "passwort_falsch", std::string("anderes"), {}, false},
              {"bridge", "Pult", std::nullopt, "komisch", {}, {}, false},
              {"Show", "X", {}, "gekoppelt", {}, {}, false},
              {"fremd", "Y", {}, "gekoppelt", {}, {}, false}};
    const auto apps = M::appsOff(s);
    ASSERT_EQ(apps.size(), 3u);
    EXPECT_FALSE(apps[0].device);
    EXPECT_TRUE(apps[0].fromHand);
    EXPECT_EQ(apps[0].phase, Z::connected);
    EXPECT_EQ(apps[1].device, "Licht");
    EXPECT_EQ(apps[1].detail, "anderes");
    EXPECT_EQ(apps[2].device, "Pult");
    EXPECT_EQ(apps[2].phase, Z::becomesChecked);
    EXPECT_TRUE(M::appsOff(std::nullopt).empty());
}

TEST(ConnectionsRules, TheMCPAddressAndClaudesState)
{
    EXPECT_EQ(M::mcpAddress({}, 8080), "http://127.0.0.1:8080/mcp");
    EXPECT_EQ(M::mcpAddress({{"eth0", "Ethernet", "192.168.1.20"}, {"wlan0", "WLAN", "10.0.0.3"}}, 8080),
              "http://192.168.1.20:8080/mcp");
    EXPECT_EQ(M::mcpAddress({{"eth0", "Ethernet", "192.168.1.20"}}, 80), "http://192.168.1.20/mcp");

    const std::string a = "http://192.168.1.20/mcp";
    auto off = M::claudeState(false, {true, 80}, a, false);
    EXPECT_EQ(off, (KelvaneClaudeState{false, "Server ist aus",
                                       "Claude erreicht die App über http://192.168.1.20/mcp, sobald der Server läuft.",
                                       std::nullopt, std::nullopt, std::nullopt}));
    auto withoutToken = M::claudeState(true, {false, 80}, a, false);
    EXPECT_EQ(withoutToken.text, "Noch nicht eingerichtet");
    EXPECT_EQ(withoutToken.button, "Admin öffnen");
    EXPECT_FALSE(withoutToken.link);
    auto ready = M::claudeState(true, {true, 80}, a, false);
    EXPECT_TRUE(ready.connected);
    EXPECT_EQ(ready.detail, "http://192.168.1.20/mcp · Token „Alles“");
    EXPECT_EQ(ready.button, "Adresse kopieren");
    // The guide always names the port, 80 too, on the loopback address.
    EXPECT_EQ(ready.link, "http://127.0.0.1:80/api/v1/docs/mcp");
    EXPECT_EQ(ready.linkTitle, "Anleitung für Claude (MCP)");
    EXPECT_EQ(M::claudeState(true, {true, 80}, a, true).detail,
              "http://192.168.1.20/mcp · Token „Alles“ · für Claude Desktop, ohne API-Schlüssel");
}

TEST(ConnectionsRules, TheNetworkStateMonitorBeforeHub)
{
    using B = KelvaneNetState::Score;
    const std::vector<OwnAddress> own{{"eth0", "Ethernet", "192.168.1.20"}};
    auto no = M::netState({}, AddressHint{AddressHint::Severity::warning, "x", {}}, "y");
    EXPECT_EQ(no.score, B::error);
    EXPECT_EQ(no.text, "Kein Netzwerk – Kabel oder WLAN prüfen.");
    EXPECT_TRUE(no.addresses.empty());
    EXPECT_EQ(M::netState(own, AddressHint{AddressHint::Severity::error, "Domain zeigt woanders hin", {}}, "y").score,
              B::error);
    auto warning = M::netState(own, AddressHint{AddressHint::Severity::warning, "Gäste-Netz", {}}, "y");
    EXPECT_EQ(warning.score, B::warning);
    EXPECT_EQ(warning.text, "Gäste-Netz");
    auto hub = M::netState(own, std::nullopt, std::string("Mehrere Netze"));
    EXPECT_EQ(hub.score, B::warning);
    EXPECT_EQ(hub.text, "Mehrere Netze");
    auto ok = M::netState(own, std::nullopt, std::nullopt);
    EXPECT_EQ(ok.score, B::ok);
    EXPECT_EQ(ok.text, "Im Netz über Ethernet. Die anderen Apps müssen im selben Netz sein.");
    ASSERT_EQ(ok.addresses.size(), 1u);
    EXPECT_EQ(ok.addresses[0], (KelvaneNetAddress{"eth0", "Ethernet", "192.168.1.20"}));
}

TEST(ConnectionsRules, AServiceRowNamesWhereItsKeyComesFrom)
{
    auto claude =
        M::service(ServiceKeys::Kind::claude, true, ServiceKeys::Source::inKeychain, KelvaneServiceTest::ok("gut"));
    EXPECT_EQ(claude.id, "claude");
    EXPECT_EQ(claude.symbol, "text.bubble.fill");
    EXPECT_EQ(claude.colour, "#cc7854");
    EXPECT_EQ(claude.hint, "Schlüssel: im Schlüsselbund");
    EXPECT_EQ(claude.test, KelvaneServiceTest::ok("gut"));
    auto eleven = M::service(ServiceKeys::Kind::elevenlabs, false, ServiceKeys::Source::missing, {});
    EXPECT_EQ(eleven.symbol, "waveform");
    EXPECT_EQ(eleven.hint, "Schlüssel: fehlt");
    EXPECT_TRUE(eleven.changeable);
}

struct Counter {
    int apps = 0, services = 0, claude = 0, net = 0;
};

TEST_F(AppModelFixture, OneRefreshIsTwoEngineCallsAndOneAddressReadAndTheSameAnswerChangesNothing)
{
    AppCouplingHubState state = ruleState(true, true);
    state.passwordSet = true;
    state.apps.push_back({"show", "Licht", std::string("10.0.0.7:8090"), "gekoppelt", {}, {}, false});
    engine->hub = state;
    engine->mcp = AppMCPState{true, 8080};
    auto s = setup();
    int wasRead = 0;
    s.ownAddresses = [&wasRead] {
        ++wasRead;
        return std::vector<OwnAddress>{{"eth0", "Ethernet", "192.168.7.20"}};
    };
    auto& m = make(std::move(s));
    auto& v = m.connections();
    v.serviceSource = [](ServiceKeys::Kind) { return ServiceKeys::Source::inKeychain; };
    Counter z;
    QObject::connect(&v, &M::appsChanged, [&] { ++z.apps; });
    QObject::connect(&v, &M::servicesChanged, [&] { ++z.services; });
    QObject::connect(&v, &M::claudeChanged, [&] { ++z.claude; });
    QObject::connect(&v, &M::netChanged, [&] { ++z.net; });
    const auto refresh = [&] {
        bool done = false;
        v.refresh([&] { done = true; });
        return until([&] { return done; });
    };
    settle();
    engine->clearCalls();
    const int before = wasRead;
    ASSERT_TRUE(refresh());
    EXPECT_EQ(engine->count("zentraleStand"), 1u);
    EXPECT_EQ(engine->count("mcpStand"), 1u);
    EXPECT_EQ(engine->calls().size(), 2u) << ::testing::PrintToString(engine->calls());
    EXPECT_EQ(wasRead - before, 1);
    const Counter first = z;
    EXPECT_EQ(first.apps, 1);
    EXPECT_EQ(first.claude, 1);
    EXPECT_EQ(first.net, 1);
    ASSERT_TRUE(refresh());
    EXPECT_EQ(z.apps, first.apps);
    EXPECT_EQ(z.services, first.services);
    EXPECT_EQ(z.claude, first.claude);
    EXPECT_EQ(z.net, first.net);
    // The server is the app model's: not running, Claude waits whatever the hub says.
    ASSERT_FALSE(m.serverRunning());
    EXPECT_EQ(v.claude()->text, "Server ist aus");
    EXPECT_FALSE(v.claudeAction);
}

TEST_F(AppModelFixture, TheProductEditionKeepsNoServiceRowsThroughRefreshes)
{
    auto s = setup();
    s.kanzelfunk = true;
    auto& m = make(std::move(s));
    auto& v = m.connections();
    for (int i = 0; i < 2; ++i) {
        bool done = false;
        v.refresh([&] { done = true; });
        ASSERT_TRUE(until([&] { return done; }));
        EXPECT_TRUE(v.services().empty());
    }
}

TEST_F(AppModelFixture, WithoutAHubThePageShowsNothingKnownAndBonjourOn)
{
    engine->hub = std::nullopt;
    auto& m = make();
    auto& v = m.connections();
    bool done = false;
    v.refresh([&] { done = true; });
    ASSERT_TRUE(until([&] { return done; }));
    EXPECT_FALSE(v.passwordSet());
    EXPECT_FALSE(v.appsHint());
    EXPECT_TRUE(v.apps().empty());
    EXPECT_EQ(v.addressFromHand(KelvaneApp::presenter), "");
    ConnectionsPageModel page(m, m.connections(), m.accountObject());
    auto* pageModel = &page;
    pageModel->bonjourSet(false);
    EXPECT_FALSE(pageModel->bonjour());
    pageModel->bonjourRead();
    ASSERT_TRUE(until([&] { return pageModel->bonjour(); }));
    EXPECT_FALSE(pageModel->advanced().value("bonjourEnabled").toBool());
}

TEST_F(AppModelFixture, TheBonjourSwitchShowsTheHubsValueAndSendsTheUsersChoice)
{
    auto state = ruleState(true, false);
    engine->hub = state;
    auto& m = make();
    ConnectionsPageModel page(m, m.connections(), m.accountObject());
    auto* pageModel = &page;
    pageModel->bonjourRead();
    ASSERT_TRUE(until([&] { return !pageModel->bonjour(); }));
    pageModel->bonjourSet(true);
    EXPECT_TRUE(pageModel->bonjour());
    ASSERT_TRUE(until([&] { return engine->count("zentraleBonjour an") == 1; }));
}

TEST_F(AppModelFixture, AfterTheAppModelIsGoneEveryActionAnswersNothing)
{
    auto& m = make();
    auto& v = m.connections();
    M without(false);
    // Tied to a model that goes: the actions keep only a weak hold on it.
    {
        auto path = std::make_unique<AppModel>(setup());
        without.bind(*path);
    }
    int answers = 0;
    without.applyPassword("geheim123", [&](std::optional<std::string> f) {
        EXPECT_FALSE(f);
        ++answers;
    });
    without.addressSet(KelvaneApp::show, "10.0.0.1:1", [&](std::optional<std::string> f) {
        EXPECT_FALSE(f);
        ++answers;
    });
    without.nowCheck([&] { ++answers; });
    without.refresh([&] { ++answers; });
    without.setupOpen();
    EXPECT_EQ(answers, 4);
    EXPECT_FALSE(m.setupShow());
    (void)v;
}

TEST_F(AppModelFixture, TheNetworkStepChecksTheAddressesOnlyWhenAskedAndRestartsOnAChange)
{
    auto& m = make();
    ConnectionsPageModel page(m, m.connections(), m.accountObject());
    auto* pageModel = &page;
    pageModel->networkShown(true, false);
    EXPECT_FALSE(m.addresses().looping());
    pageModel->networkShown(true, true);
    EXPECT_TRUE(pageModel->networkChecks());
    EXPECT_TRUE(m.addresses().looping());
    const auto first = m.addressConfig();
    m.setPort(9123);
    EXPECT_NE(m.addressConfig(), first);
    EXPECT_TRUE(m.addresses().looping());
    pageModel->networkShown(false, true);
    EXPECT_FALSE(m.addresses().looping());
}

TEST_F(AppModelFixture, TheAccountStepFollowsTheAccount)
{
    auto s = setup();
    s.kanzelfunk = true;
    auto& m = make(std::move(s));
    ConnectionsPageModel page(m, m.connections(), m.accountObject());
    auto* pageModel = &page;
    auto account = pageModel->account();
    EXPECT_FALSE(account.value("signedIn").toBool());
    EXPECT_EQ(account.value("line").toString(), "Noch nicht angemeldet");
    EXPECT_EQ(account.value("tone").toString(), "orange");
    pageModel->customerAreaOpen();
    EXPECT_TRUE(platform->opened.empty());
    pageModel->setAccount(true, std::nullopt);
    EXPECT_EQ(pageModel->account().value("line").toString(), "Angemeldet: –");
    pageModel->setAccount(true, "Gemeinde am Markt");
    EXPECT_EQ(pageModel->account().value("line").toString(), "Angemeldet: Gemeinde am Markt");
    std::vector<std::string> paths;
    pageModel->accountOpen = [&](const std::string& p) { paths.push_back(p); };
    pageModel->customerAreaOpen();
    EXPECT_EQ(paths, (std::vector<std::string>{"bereich"}));
    pageModel->setupBegun();
    pageModel->stepGo(1);
    pageModel->stepGo(1);
    pageModel->stepGo(1);
    pageModel->stepGo(1);
    EXPECT_EQ(pageModel->assistantView().value("title").toString(), "Konto");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
