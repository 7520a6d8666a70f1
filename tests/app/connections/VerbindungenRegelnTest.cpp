// The connections rules as tables: hub words to states, the rows of the apps group and their
// order, the order of the own addresses; and what a refresh makes of the engine's answers: the
// apps hint, the rows, the MCP address, Claude's state, the network state and the service rows,
// with the calm of an unchanged answer and the cost of one refresh.

#include "app/connections/KelvaneVerbindung.hpp"
#include "app/connections/KelvaneVerbindungenModell.hpp"
#include "app/connections/VerbindungenPageModel.hpp"
#include "app/model/AppModelHarness.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

using Z = KelvaneVerbindungsZustand;
using M = KelvaneVerbindungenModell;

KelvaneVerbundeneApp regelZeile(KelvaneApp app, std::optional<std::string> geraet, Z zustand,
                                std::optional<std::string> adresse = std::nullopt,
                                std::optional<std::string> detail = {})
{
    return {app, std::move(geraet), std::move(adresse), zustand, std::move(detail), false};
}

std::vector<std::string> regelNamen(const std::vector<KelvaneVerbundeneApp>& rows)
{
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.geraet ? *r.geraet : r.adresse ? "@" + *r.adresse : "-");
    return out;
}

TEST(VerbindungenRegeln, OnlyTheExactHubWordsMatch)
{
    const std::pair<const char*, Z> table[] = {{"gekoppelt", Z::verbunden},
                                               {"verbunden", Z::verbunden},
                                               {"passwort_falsch", Z::passwortFalsch},
                                               {"nicht_erreichbar", Z::nichtErreichbar},
                                               {"weg", Z::nichtGefunden},
                                               {"gefunden", Z::wirdGeprueft},
                                               {"", Z::wirdGeprueft},
                                               {"Gekoppelt", Z::wirdGeprueft},
                                               {" gekoppelt", Z::wirdGeprueft},
                                               {"gekoppelt ", Z::wirdGeprueft},
                                               {"WEG", Z::wirdGeprueft}};
    for (const auto& [wort, zustand] : table) EXPECT_EQ(Verbindungszustand::ausZentrale(wort), zustand) << wort;
}

TEST(VerbindungenRegeln, TheSpecifiedExample)
{
    const auto rows = M::zeilen({regelZeile(KelvaneApp::presenter, "Saal", Z::wirdGeprueft),
                                 regelZeile(KelvaneApp::presenter, std::nullopt, Z::verbunden, "10.0.0.7:8765"),
                                 regelZeile(KelvaneApp::presenter, "Empore", Z::verbunden)},
                                {KelvaneApp::presenter, KelvaneApp::show});
    EXPECT_EQ(regelNamen(rows), (std::vector<std::string>{"@10.0.0.7:8765", "Empore", "Saal", "-"}));
    EXPECT_EQ(rows[3].app, KelvaneApp::show);
    EXPECT_EQ(rows[3].zustand, Z::nichtGefunden);
    EXPECT_FALSE(rows[3].vonHand);
}

TEST(VerbindungenRegeln, RowsAndPlaceholders)
{
    const std::vector<KelvaneApp> alle(KelvaneAppInfo::allCases.begin(), KelvaneAppInfo::allCases.end());
    EXPECT_TRUE(M::zeilen({regelZeile(KelvaneApp::show, "A", Z::verbunden)}, {}).empty());
    const auto leer = M::zeilen({}, alle);
    ASSERT_EQ(leer.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(leer[i].app, alle[i]);
        EXPECT_EQ(leer[i].zustand, Z::nichtGefunden);
    }
    // Not on show: left out; on show: always listed, whatever its state.
    const auto rows = M::zeilen(
        {regelZeile(KelvaneApp::bridge, "B", Z::verbunden), regelZeile(KelvaneApp::show, "S", Z::nichtGefunden)},
        {KelvaneApp::show});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].geraet, "S");
    // A kind shown twice yields its block twice.
    EXPECT_EQ(M::zeilen({regelZeile(KelvaneApp::show, "S", Z::verbunden)}, {KelvaneApp::show, KelvaneApp::show}).size(),
              2u);
}

TEST(VerbindungenRegeln, WithinAKindByStateThenByTheRowKeysScalarOrder)
{
    // Capitals before small letters; an empty key (no name, no address) first.
    auto rows = M::zeilen(
        {regelZeile(KelvaneApp::show, "Zelt", Z::verbunden), regelZeile(KelvaneApp::show, "saal", Z::verbunden),
         regelZeile(KelvaneApp::show, "Saal", Z::verbunden), regelZeile(KelvaneApp::show, std::nullopt, Z::verbunden),
         regelZeile(KelvaneApp::show, "10", Z::verbunden)},
        {KelvaneApp::show});
    EXPECT_EQ(regelNamen(rows), (std::vector<std::string>{"-", "10", "Saal", "Zelt", "saal"}));
    // A present but empty device name is the empty key, whatever the address.
    rows = M::zeilen({regelZeile(KelvaneApp::show, "A", Z::verbunden),
                      regelZeile(KelvaneApp::show, std::string(), Z::verbunden, "zzz:1")},
                     {KelvaneApp::show});
    EXPECT_EQ(rows[0].adresse, "zzz:1");
    // Equal in state and key: the order of the list.
    rows = M::zeilen({regelZeile(KelvaneApp::show, "X", Z::verbunden, "a:1"),
                      regelZeile(KelvaneApp::show, "X", Z::verbunden, "b:1")},
                     {KelvaneApp::show});
    EXPECT_EQ(rows[0].adresse, "a:1");
    EXPECT_EQ(rows[1].adresse, "b:1");
    // Canonical composition first: a decomposed Ä sorts as the composed one, before "B" it does not.
    EXPECT_FALSE(kelvaneTextVor("A\xcc\x88", "B"));
    EXPECT_TRUE(kelvaneTextVor("A\xcc\x88", "\xc3\x84x"));
    EXPECT_TRUE(kelvaneTextVor("", "a"));
    EXPECT_TRUE(kelvaneTextVor("Saal", "Saal 2"));
}

TEST(VerbindungenRegeln, AddressesByInterfaceWithTheLeadingOneFirst)
{
    const auto namen = [](const std::vector<KelvaneNetzAdresse>& list) {
        std::vector<std::string> out;
        for (const auto& a : list) out.push_back(a.schnittstelle + "/" + a.ip);
        return out;
    };
    EXPECT_EQ(namen(KelvaneNetzAdresse::ordnen(
                  {{"en5", "en5", "1"}, {"en10", "en10", "2"}, {"vlan0", "vlan0", "3"}, {"en0", "en0", "4"}})),
              (std::vector<std::string>{"en0/4", "en10/2", "en5/1", "vlan0/3"}));
    EXPECT_EQ(namen(KelvaneNetzAdresse::ordnen(
                  {{"en1", "en1", "1"}, {"en0", "en0", "2"}, {"bond0", "bond0", "3"}, {"en0", "en0", "4"}})),
              (std::vector<std::string>{"en0/2", "en0/4", "bond0/3", "en1/1"}));
    // This system's leading interface is the default route's.
    EXPECT_EQ(namen(KelvaneNetzAdresse::ordnen({{"eth0", "eth0", "1"}, {"wlp2s0", "wlp2s0", "2"}}, "wlp2s0")),
              (std::vector<std::string>{"wlp2s0/2", "eth0/1"}));
}

AppZentraleStand regelStand(bool server, bool bonjour)
{
    AppZentraleStand s;
    s.serverLaeuft = server;
    s.bonjour = bonjour;
    return s;
}

TEST(VerbindungenRegeln, TheAppsHintFirstMatchWins)
{
    EXPECT_EQ(M::appsHinweisAus(std::nullopt), std::nullopt);
    EXPECT_EQ(M::appsHinweisAus(regelStand(false, false)),
              "Server ist aus – die Apps werden gesucht, sobald er läuft.");
    EXPECT_EQ(M::appsHinweisAus(regelStand(false, true)), "Server ist aus – die Apps werden gesucht, sobald er läuft.");
    EXPECT_EQ(M::appsHinweisAus(regelStand(true, true)), std::nullopt);
    EXPECT_EQ(M::appsHinweisAus(regelStand(true, false)), "Bonjour ist aus – nur Adressen von Hand.");
}

TEST(VerbindungenRegeln, TheHubsEntriesBecomeRows)
{
    auto s = regelStand(true, true);
    s.apps = {{"presenter", "10.0.0.8:9000", std::string("10.0.0.8:9000"), "gekoppelt", {}, {}, true},
              {"show", "Licht", std::string("10.0.0.7:8090"), "passwort_falsch", std::string("anderes"), {}, false},
              {"bridge", "Pult", std::nullopt, "komisch", {}, {}, false},
              {"Show", "X", {}, "gekoppelt", {}, {}, false},
              {"fremd", "Y", {}, "gekoppelt", {}, {}, false}};
    const auto apps = M::appsAus(s);
    ASSERT_EQ(apps.size(), 3u);
    EXPECT_FALSE(apps[0].geraet);
    EXPECT_TRUE(apps[0].vonHand);
    EXPECT_EQ(apps[0].zustand, Z::verbunden);
    EXPECT_EQ(apps[1].geraet, "Licht");
    EXPECT_EQ(apps[1].detail, "anderes");
    EXPECT_EQ(apps[2].geraet, "Pult");
    EXPECT_EQ(apps[2].zustand, Z::wirdGeprueft);
    EXPECT_TRUE(M::appsAus(std::nullopt).empty());
}

TEST(VerbindungenRegeln, TheMCPAddressAndClaudesState)
{
    EXPECT_EQ(M::mcpAdresse({}, 8080), "http://127.0.0.1:8080/mcp");
    EXPECT_EQ(M::mcpAdresse({{"eth0", "Ethernet", "192.168.1.20"}, {"wlan0", "WLAN", "10.0.0.3"}}, 8080),
              "http://192.168.1.20:8080/mcp");
    EXPECT_EQ(M::mcpAdresse({{"eth0", "Ethernet", "192.168.1.20"}}, 80), "http://192.168.1.20/mcp");

    const std::string a = "http://192.168.1.20/mcp";
    auto aus = M::claudeStand(false, {true, 80}, a, false);
    EXPECT_EQ(aus, (KelvaneClaudeStand{false, "Server ist aus",
                                       "Claude erreicht die App über http://192.168.1.20/mcp, sobald der Server läuft.",
                                       std::nullopt, std::nullopt, std::nullopt}));
    auto ohneToken = M::claudeStand(true, {false, 80}, a, false);
    EXPECT_EQ(ohneToken.text, "Noch nicht eingerichtet");
    EXPECT_EQ(ohneToken.knopf, "Admin öffnen");
    EXPECT_FALSE(ohneToken.link);
    auto bereit = M::claudeStand(true, {true, 80}, a, false);
    EXPECT_TRUE(bereit.verbunden);
    EXPECT_EQ(bereit.detail, "http://192.168.1.20/mcp · Token „Alles“");
    EXPECT_EQ(bereit.knopf, "Adresse kopieren");
    // The guide always names the port, 80 too, on the loopback address.
    EXPECT_EQ(bereit.link, "http://127.0.0.1:80/api/v1/docs/mcp");
    EXPECT_EQ(bereit.linkTitel, "Anleitung für Claude (MCP)");
    EXPECT_EQ(M::claudeStand(true, {true, 80}, a, true).detail,
              "http://192.168.1.20/mcp · Token „Alles“ · für Claude Desktop, ohne API-Schlüssel");
}

TEST(VerbindungenRegeln, TheNetworkStateMonitorBeforeHub)
{
    using B = KelvaneNetzStand::Bewertung;
    const std::vector<OwnAddress> own{{"eth0", "Ethernet", "192.168.1.20"}};
    auto kein = M::netzStand({}, AddressHint{AddressHint::Severity::warning, "x", {}}, "y");
    EXPECT_EQ(kein.bewertung, B::fehler);
    EXPECT_EQ(kein.text, "Kein Netzwerk – Kabel oder WLAN prüfen.");
    EXPECT_TRUE(kein.adressen.empty());
    EXPECT_EQ(
        M::netzStand(own, AddressHint{AddressHint::Severity::error, "Domain zeigt woanders hin", {}}, "y").bewertung,
        B::fehler);
    auto warnung = M::netzStand(own, AddressHint{AddressHint::Severity::warning, "Gäste-Netz", {}}, "y");
    EXPECT_EQ(warnung.bewertung, B::warnung);
    EXPECT_EQ(warnung.text, "Gäste-Netz");
    auto hub = M::netzStand(own, std::nullopt, std::string("Mehrere Netze"));
    EXPECT_EQ(hub.bewertung, B::warnung);
    EXPECT_EQ(hub.text, "Mehrere Netze");
    auto ok = M::netzStand(own, std::nullopt, std::nullopt);
    EXPECT_EQ(ok.bewertung, B::ok);
    EXPECT_EQ(ok.text, "Im Netz über Ethernet. Die anderen Apps müssen im selben Netz sein.");
    ASSERT_EQ(ok.adressen.size(), 1u);
    EXPECT_EQ(ok.adressen[0], (KelvaneNetzAdresse{"eth0", "Ethernet", "192.168.1.20"}));
}

TEST(VerbindungenRegeln, AServiceRowNamesWhereItsKeyComesFrom)
{
    auto claude = M::dienst(Dienste::Art::claude, true, Dienste::Quelle::schluesselbund, KelvaneDienstTest::ok("gut"));
    EXPECT_EQ(claude.id, "claude");
    EXPECT_EQ(claude.symbol, "text.bubble.fill");
    EXPECT_EQ(claude.farbe, "#cc7854");
    EXPECT_EQ(claude.hinweis, "Schlüssel: im Schlüsselbund");
    EXPECT_EQ(claude.test, KelvaneDienstTest::ok("gut"));
    auto eleven = M::dienst(Dienste::Art::elevenlabs, false, Dienste::Quelle::fehlt, {});
    EXPECT_EQ(eleven.symbol, "waveform");
    EXPECT_EQ(eleven.hinweis, "Schlüssel: fehlt");
    EXPECT_TRUE(eleven.aenderbar);
}

struct Zaehler {
    int apps = 0, dienste = 0, claude = 0, netz = 0;
};

TEST_F(AppModelFixture, OneRefreshIsTwoEngineCallsAndOneAddressReadAndTheSameAnswerChangesNothing)
{
    AppZentraleStand stand = regelStand(true, true);
    stand.passwortGesetzt = true;
    stand.apps.push_back({"show", "Licht", std::string("10.0.0.7:8090"), "gekoppelt", {}, {}, false});
    engine->zentrale = stand;
    engine->mcp = AppMCPStand{true, 8080};
    auto s = setup();
    int gelesen = 0;
    s.ownAddresses = [&gelesen] {
        ++gelesen;
        return std::vector<OwnAddress>{{"eth0", "Ethernet", "192.168.7.20"}};
    };
    auto& m = make(std::move(s));
    auto& v = m.verbindungen();
    v.dienstQuelle = [](Dienste::Art) { return Dienste::Quelle::schluesselbund; };
    Zaehler z;
    QObject::connect(&v, &M::appsChanged, [&] { ++z.apps; });
    QObject::connect(&v, &M::diensteChanged, [&] { ++z.dienste; });
    QObject::connect(&v, &M::claudeChanged, [&] { ++z.claude; });
    QObject::connect(&v, &M::netzChanged, [&] { ++z.netz; });
    const auto refresh = [&] {
        bool done = false;
        v.aktualisieren([&] { done = true; });
        return until([&] { return done; });
    };
    settle();
    engine->clearCalls();
    const int vorher = gelesen;
    ASSERT_TRUE(refresh());
    EXPECT_EQ(engine->count("zentraleStand"), 1u);
    EXPECT_EQ(engine->count("mcpStand"), 1u);
    EXPECT_EQ(engine->calls().size(), 2u) << ::testing::PrintToString(engine->calls());
    EXPECT_EQ(gelesen - vorher, 1);
    const Zaehler erste = z;
    EXPECT_EQ(erste.apps, 1);
    EXPECT_EQ(erste.claude, 1);
    EXPECT_EQ(erste.netz, 1);
    ASSERT_TRUE(refresh());
    EXPECT_EQ(z.apps, erste.apps);
    EXPECT_EQ(z.dienste, erste.dienste);
    EXPECT_EQ(z.claude, erste.claude);
    EXPECT_EQ(z.netz, erste.netz);
    // The server is the app model's: not running, Claude waits whatever the hub says.
    ASSERT_FALSE(m.serverRunning());
    EXPECT_EQ(v.claude()->text, "Server ist aus");
    EXPECT_FALSE(v.claudeAktion);
}

TEST_F(AppModelFixture, TheProductEditionKeepsNoServiceRowsThroughRefreshes)
{
    auto s = setup();
    s.kanzelfunk = true;
    auto& m = make(std::move(s));
    auto& v = m.verbindungen();
    for (int i = 0; i < 2; ++i) {
        bool done = false;
        v.aktualisieren([&] { done = true; });
        ASSERT_TRUE(until([&] { return done; }));
        EXPECT_TRUE(v.dienste().empty());
    }
}

TEST_F(AppModelFixture, WithoutAHubThePageShowsNothingKnownAndBonjourOn)
{
    engine->zentrale = std::nullopt;
    auto& m = make();
    auto& v = m.verbindungen();
    bool done = false;
    v.aktualisieren([&] { done = true; });
    ASSERT_TRUE(until([&] { return done; }));
    EXPECT_FALSE(v.passwortGesetzt());
    EXPECT_FALSE(v.appsHinweis());
    EXPECT_TRUE(v.apps().empty());
    EXPECT_EQ(v.adresseVonHand(KelvaneApp::presenter), "");
    VerbindungenPageModel page(m, m.verbindungen(), m.kontoObject());
    auto* seite = &page;
    seite->bonjourSetzen(false);
    EXPECT_FALSE(seite->bonjour());
    seite->bonjourLesen();
    ASSERT_TRUE(until([&] { return seite->bonjour(); }));
    EXPECT_FALSE(seite->erweitert().value("bonjourAn").toBool());
}

TEST_F(AppModelFixture, TheBonjourSwitchShowsTheHubsValueAndSendsTheUsersChoice)
{
    auto stand = regelStand(true, false);
    engine->zentrale = stand;
    auto& m = make();
    VerbindungenPageModel page(m, m.verbindungen(), m.kontoObject());
    auto* seite = &page;
    seite->bonjourLesen();
    ASSERT_TRUE(until([&] { return !seite->bonjour(); }));
    seite->bonjourSetzen(true);
    EXPECT_TRUE(seite->bonjour());
    ASSERT_TRUE(until([&] { return engine->count("zentraleBonjour an") == 1; }));
}

TEST_F(AppModelFixture, AfterTheAppModelIsGoneEveryActionAnswersNothing)
{
    auto& m = make();
    auto& v = m.verbindungen();
    M ohne(false);
    // Tied to a model that goes: the actions keep only a weak hold on it.
    {
        auto weg = std::make_unique<AppModel>(setup());
        ohne.anbinden(*weg);
    }
    int antworten = 0;
    ohne.passwortSetzen("geheim123", [&](std::optional<std::string> f) {
        EXPECT_FALSE(f);
        ++antworten;
    });
    ohne.adresseSetzen(KelvaneApp::show, "10.0.0.1:1", [&](std::optional<std::string> f) {
        EXPECT_FALSE(f);
        ++antworten;
    });
    ohne.jetztPruefen([&] { ++antworten; });
    ohne.aktualisieren([&] { ++antworten; });
    ohne.einrichtungOeffnen();
    EXPECT_EQ(antworten, 4);
    EXPECT_FALSE(m.einrichtungZeigen());
    (void)v;
}

TEST_F(AppModelFixture, TheNetworkStepChecksTheAddressesOnlyWhenAskedAndRestartsOnAChange)
{
    auto& m = make();
    VerbindungenPageModel page(m, m.verbindungen(), m.kontoObject());
    auto* seite = &page;
    seite->netzwerkGezeigt(true, false);
    EXPECT_FALSE(m.addresses().looping());
    seite->netzwerkGezeigt(true, true);
    EXPECT_TRUE(seite->netzwerkPrueft());
    EXPECT_TRUE(m.addresses().looping());
    const auto erste = m.addressConfig();
    m.setPort(9123);
    EXPECT_NE(m.addressConfig(), erste);
    EXPECT_TRUE(m.addresses().looping());
    seite->netzwerkGezeigt(false, true);
    EXPECT_FALSE(m.addresses().looping());
}

TEST_F(AppModelFixture, TheAccountStepFollowsTheAccount)
{
    auto s = setup();
    s.kanzelfunk = true;
    auto& m = make(std::move(s));
    VerbindungenPageModel page(m, m.verbindungen(), m.kontoObject());
    auto* seite = &page;
    auto konto = seite->konto();
    EXPECT_FALSE(konto.value("angemeldet").toBool());
    EXPECT_EQ(konto.value("zeile").toString(), "Noch nicht angemeldet");
    EXPECT_EQ(konto.value("farbton").toString(), "orange");
    seite->kundenbereichOeffnen();
    EXPECT_TRUE(platform->opened.empty());
    seite->setKonto(true, std::nullopt);
    EXPECT_EQ(seite->konto().value("zeile").toString(), "Angemeldet: –");
    seite->setKonto(true, "Gemeinde am Markt");
    EXPECT_EQ(seite->konto().value("zeile").toString(), "Angemeldet: Gemeinde am Markt");
    std::vector<std::string> pfade;
    seite->kontoOeffnen = [&](const std::string& p) { pfade.push_back(p); };
    seite->kundenbereichOeffnen();
    EXPECT_EQ(pfade, (std::vector<std::string>{"bereich"}));
    seite->einrichtungBegonnen();
    seite->schrittGehen(1);
    seite->schrittGehen(1);
    seite->schrittGehen(1);
    seite->schrittGehen(1);
    EXPECT_EQ(seite->einrichtung().value("titel").toString(), "Konto");
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
