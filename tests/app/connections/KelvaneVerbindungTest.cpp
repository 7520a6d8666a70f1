// The connections vocabulary: states from the hub and from answers, their explanations, the
// apps, the network rating, and the model's rows, defaults and refresh loop.

#include "app/connections/KelvaneVerbindung.hpp"

#include "app/connections/KelvaneVerbindungenModell.hpp"
#include "app/model/AppModelHarness.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

using Z = KelvaneVerbindungsZustand;
namespace VZ = Verbindungszustand;

TEST(KelvaneVerbindung, StatesFromTheHubsWords)
{
    EXPECT_EQ(VZ::ausZentrale("gekoppelt"), Z::verbunden);
    EXPECT_EQ(VZ::ausZentrale("verbunden"), Z::verbunden);
    EXPECT_EQ(VZ::ausZentrale("Verbunden"), Z::wirdGeprueft);
    EXPECT_EQ(VZ::ausZentrale("passwort_falsch"), Z::passwortFalsch);
    EXPECT_EQ(VZ::ausZentrale("nicht_erreichbar"), Z::nichtErreichbar);
    EXPECT_EQ(VZ::ausZentrale("weg"), Z::nichtGefunden);
    EXPECT_EQ(VZ::ausZentrale("gefunden"), Z::wirdGeprueft);
    EXPECT_EQ(VZ::ausZentrale(""), Z::wirdGeprueft);
}

TEST(KelvaneVerbindung, StatesFromAnswersAndTheirDetails)
{
    EXPECT_EQ(VZ::ausAntwort(std::nullopt, std::nullopt), Z::nichtErreichbar);
    EXPECT_EQ(VZ::ausAntwort(204, std::nullopt), Z::verbunden);
    EXPECT_EQ(VZ::ausAntwort(200, false), Z::passwortFalsch);
    EXPECT_EQ(VZ::ausAntwort(200, true), Z::verbunden);
    EXPECT_EQ(VZ::ausAntwort(402, std::nullopt), Z::nichtErreichbar);
    EXPECT_EQ(VZ::ausAntwort(403, true), Z::passwortFalsch);

    EXPECT_EQ(VZ::detail(401, std::string("ZeitStempel zu alt")), "Uhrzeit der Computer weicht ab (mehr als 1 Minute)");
    EXPECT_EQ(VZ::detail(401, std::string("Kein Passwort gesetzt")), "Dort ist noch kein Passwort eingetragen");
    EXPECT_EQ(VZ::detail(403, std::string("kein Zugang")),
              "Dort ist ein anderes Passwort eingetragen – in allen Apps neu eintragen");
    EXPECT_EQ(VZ::detail(401, std::nullopt), "Dort ist ein anderes Passwort eingetragen – in allen Apps neu eintragen");
    EXPECT_EQ(VZ::detail(404, std::nullopt), "Ältere Version ohne Kopplung – bitte aktualisieren");
    EXPECT_EQ(VZ::detail(500, std::nullopt), std::nullopt);
    EXPECT_EQ(VZ::detail(std::nullopt, std::string("Zeitüberschreitung")), "Zeitüberschreitung");
}

TEST(KelvaneVerbindung, BadgesTextsAndColours)
{
    EXPECT_EQ(VZ::text(Z::verbunden), "verbunden");
    EXPECT_EQ(VZ::text(Z::passwortFalsch), "Passwort stimmt nicht");
    EXPECT_EQ(VZ::text(Z::nichtErreichbar), "nicht erreichbar");
    EXPECT_EQ(VZ::text(Z::wirdGeprueft), "wird geprüft …");
    EXPECT_EQ(VZ::text(Z::nichtGefunden), "nicht gefunden");
    EXPECT_EQ(VZ::farbe(Z::verbunden), Farbton::green);
    EXPECT_EQ(VZ::farbe(Z::passwortFalsch), Farbton::red);
    EXPECT_EQ(VZ::farbe(Z::nichtErreichbar), Farbton::orange);
    EXPECT_EQ(VZ::farbe(Z::wirdGeprueft), Farbton::grey);
    EXPECT_EQ(VZ::farbe(Z::nichtGefunden), Farbton::grey);
}

TEST(KelvaneVerbindung, TheFourApps)
{
    EXPECT_FALSE(KelvaneAppInfo::fromRawValue("Show"));
    EXPECT_EQ(KelvaneAppInfo::fromRawValue("show"), KelvaneApp::show);
    EXPECT_EQ(KelvaneAppInfo::name(KelvaneApp::translation), "Übersetzung");
    EXPECT_EQ(KelvaneAppInfo::zusatz(KelvaneApp::translation), "KI-Brain");
    EXPECT_FALSE(KelvaneAppInfo::zusatz(KelvaneApp::bridge));
    EXPECT_EQ(KelvaneAppInfo::langName(KelvaneApp::bridge), "Kelvane Bridge");
    EXPECT_EQ(KelvaneAppInfo::rolle(KelvaneApp::show), "Licht und Bühnenbild passend zum Ablauf.");
}

TEST(KelvaneVerbindung, TheNetworkRating)
{
    auto ok = KelvaneNetzStand::einfach({{"eth0", "Ethernet", "192.168.1.20"}});
    EXPECT_EQ(ok.bewertung, KelvaneNetzStand::Bewertung::ok);
    EXPECT_EQ(ok.text, "Alle Kelvane-Apps müssen im selben Netz sein (Produktionsnetz, nicht Gäste-WLAN).");
    EXPECT_EQ(ok.adressen[0].id(), "eth0192.168.1.20");
    auto none = KelvaneNetzStand::einfach({});
    EXPECT_EQ(none.bewertung, KelvaneNetzStand::Bewertung::fehler);
    EXPECT_EQ(none.text, "Kein Netzwerk – Kabel oder WLAN prüfen.");
}

KelvaneVerbundeneApp row(KelvaneApp app, std::optional<std::string> geraet, Z zustand,
                         std::optional<std::string> adresse = std::nullopt)
{
    return KelvaneVerbundeneApp{app, std::move(geraet), std::move(adresse), zustand, std::nullopt, false};
}

TEST(KelvaneVerbindungenModell, RowsByKindThenStateThenName)
{
    const std::vector<KelvaneApp> shown{KelvaneApp::presenter, KelvaneApp::show, KelvaneApp::bridge};
    auto placeholders = KelvaneVerbindungenModell::zeilen({}, shown);
    ASSERT_EQ(placeholders.size(), 3u);
    EXPECT_EQ(placeholders[1].app, KelvaneApp::show);
    EXPECT_EQ(placeholders[1].zustand, Z::nichtGefunden);
    EXPECT_FALSE(placeholders[1].geraet);

    auto rows = KelvaneVerbindungenModell::zeilen(
        {row(KelvaneApp::show, "B-Mac", Z::nichtErreichbar), row(KelvaneApp::show, "Z-Mac", Z::verbunden),
         row(KelvaneApp::presenter, "B", Z::verbunden), row(KelvaneApp::presenter, "A", Z::verbunden),
         row(KelvaneApp::presenter, std::nullopt, Z::verbunden), row(KelvaneApp::translation, "X", Z::verbunden)},
        shown);
    std::vector<std::string> ids;
    for (const auto& r : rows) ids.push_back(r.id());
    EXPECT_EQ(ids, (std::vector<std::string>{"presenter|", "presenter|A", "presenter|B", "show|Z-Mac", "show|B-Mac",
                                             "bridge|"}));
    EXPECT_TRUE(KelvaneVerbindungenModell::zeilen({row(KelvaneApp::show, "A", Z::verbunden)}, {}).empty());
    EXPECT_EQ(row(KelvaneApp::show, std::nullopt, Z::verbunden, "10.0.0.5:80").id(), "show|10.0.0.5:80");
}

TEST(KelvaneVerbindungenModell, AnUnboundModelAnswersAsTiedToNothing)
{
    KelvaneVerbindungenModell m(false);
    std::optional<std::string> answer = "x";
    m.passwortSetzen("geheim1", [&](std::optional<std::string> a) { answer = a; });
    EXPECT_FALSE(answer);
    answer = "x";
    m.schluesselSetzen("claude", "sk-ant-123456", [&](std::optional<std::string> a) { answer = a; });
    EXPECT_FALSE(answer);
    EXPECT_EQ(m.adresseVonHand(KelvaneApp::show), "");
    EXPECT_FALSE(m.adresseSetzen);
    EXPECT_FALSE(m.jetztPruefen);
    EXPECT_FALSE(m.claudeAktion);
    EXPECT_FALSE(m.einrichtungOeffnen);
    EXPECT_EQ(m.eigenerName(), "Kelvane Live Translation");
    EXPECT_EQ(m.hilfeText(), "www.kelvane.invalid/apps/hilfe");
    int published = 0;
    QObject::connect(&m, &KelvaneVerbindungenModell::diensteChanged, [&] { ++published; });
    m.testSetzen("claude", KelvaneDienstTest::ok("gut"));
    EXPECT_EQ(published, 0);
}

TEST(KelvaneAktualisierung, RefreshesAtOnceThenTwoSecondsAfterEachFinishedOneWhileShown)
{
    auto clock = std::make_shared<ManualClock>(appClockStart);
    KelvaneVerbindungenModell m(false);
    int calls = 0;
    KelvaneVerbindungenModell::Fertig pending;
    m.aktualisieren = [&](KelvaneVerbindungenModell::Fertig fertig) {
        ++calls;
        pending = std::move(fertig);
    };
    KelvaneAktualisierung loop(m, clock, 2.0);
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
    AppZentraleStand stand;
    stand.serverLaeuft = true;
    stand.bonjour = true;
    stand.passwortGesetzt = true;
    stand.apps.push_back(AppZentraleStand::App{"show",
                                               "Licht-Mac",
                                               std::string("10.0.0.7:8090"),
                                               "passwort_falsch",
                                               std::string("Dort ist ein anderes Passwort eingetragen"),
                                               {},
                                               false});
    stand.apps.push_back(
        AppZentraleStand::App{"presenter", "10.0.0.8:9000", std::string("10.0.0.8:9000"), "gekoppelt", {}, {}, true});
    stand.apps.push_back(AppZentraleStand::App{"fremd", "X", {}, "gekoppelt", {}, {}, false});
    stand.manuellJeArt = {{"presenter", "10.0.0.8:9000"}};
    engine->zentrale = stand;
    // The saved port is 8080; the window runs the server where --port says.
    engine->mcp = AppMCPStand{true, 8080};
    auto s = setup();
    s.port = 9123;
    s.ownAddresses = [] { return std::vector<OwnAddress>{{"eth0", "Ethernet", "192.168.7.20"}}; };
    auto& m = make(std::move(s));
    // Claude's state follows the app model's server, not the hub's word for it.
    m.startServer();
    ASSERT_TRUE(until([&] { return m.serverRunning(); }));
    auto& v = m.verbindungen();
    bool done = false;
    v.aktualisieren([&] { done = true; });
    ASSERT_TRUE(until([&] { return done; }));
    ASSERT_EQ(v.apps().size(), 2u);
    EXPECT_EQ(v.apps()[0].zustand, Z::passwortFalsch);
    EXPECT_EQ(v.apps()[0].geraet, "Licht-Mac");
    EXPECT_FALSE(v.apps()[1].geraet);
    EXPECT_TRUE(v.apps()[1].vonHand);
    EXPECT_TRUE(v.passwortProblem());
    EXPECT_EQ(v.adresseVonHand(KelvaneApp::presenter), "10.0.0.8:9000");
    EXPECT_FALSE(v.appsHinweis());
    ASSERT_TRUE(v.claude());
    EXPECT_TRUE(v.claude()->verbunden);
    EXPECT_EQ(v.claude()->text, "Bereit für Claude");
    EXPECT_EQ(v.claude()->detail, "http://192.168.7.20:9123/mcp · Token „Alles“");
    EXPECT_EQ(v.claude()->link, "http://127.0.0.1:9123/api/v1/docs/mcp");
    ASSERT_TRUE(v.claudeAktion);
    v.claudeAktion({});
    EXPECT_EQ(platform->copied, (std::vector<std::string>{"http://192.168.7.20:9123/mcp"}));
    EXPECT_EQ(v.netz().bewertung, KelvaneNetzStand::Bewertung::ok);
    EXPECT_EQ(v.netz().text, "Im Netz über Ethernet. Die anderen Apps müssen im selben Netz sein.");

    // Server off: the hint above the rows, and Claude waits for the server.
    stand.serverLaeuft = false;
    engine->zentrale = stand;
    engine->mcp = AppMCPStand{false, 80};
    m.stopServer();
    ASSERT_TRUE(until([&] { return !m.serverRunning(); }));
    done = false;
    v.aktualisieren([&] { done = true; });
    ASSERT_TRUE(until([&] { return done; }));
    EXPECT_EQ(v.appsHinweis(), "Server ist aus – die Apps werden gesucht, sobald er läuft.");
    EXPECT_EQ(v.claude()->text, "Server ist aus");
    EXPECT_EQ(v.claude()->detail,
              "Claude erreicht die App über http://192.168.7.20:9123/mcp, sobald der Server läuft.");
    EXPECT_FALSE(v.claudeAktion);
}

TEST_F(AppModelFixture, NoAddressRatesTheNetworkAsAFault)
{
    auto s = setup();
    s.ownAddresses = [] { return std::vector<OwnAddress>{}; };
    auto& m = make(std::move(s));
    auto& v = m.verbindungen();
    bool done = false;
    v.aktualisieren([&] { done = true; });
    ASSERT_TRUE(until([&] { return done; }));
    EXPECT_EQ(v.netz().bewertung, KelvaneNetzStand::Bewertung::fehler);
    EXPECT_EQ(v.netz().text, "Kein Netzwerk – Kabel oder WLAN prüfen.");
    EXPECT_FALSE(v.passwortGesetzt());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
