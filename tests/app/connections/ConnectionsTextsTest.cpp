// The connections groups' and the setup assistant's decisions, as tables; and the page model's
// flows over the app model and the scripted engine.

#include "app/connections/ConnectionsTexts.hpp"

#include <cstdlib>

#include "app/connections/ConnectionsPageModel.hpp"
#include "app/model/AppModelHarness.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

namespace T = ConnectionsTexts;
using Z = KelvaneConnectionPhase;
using S = T::Step;

TEST(ConnectionsTexts, ThePasswordsLengthRuleCountsCharactersAfterTrimming)
{
    EXPECT_FALSE(T::passwordFits(" abcde"));
    EXPECT_TRUE(T::passwordFits(" abcdef "));
    EXPECT_TRUE(T::passwordFits(std::string(200, 'x')));
    EXPECT_FALSE(T::passwordFits(std::string(201, 'x')));
    // Six letters with umlauts are six characters, not their bytes.
    EXPECT_TRUE(T::passwordFits("äöüäöü"));
    EXPECT_FALSE(T::passwordFits("äöüäö"));
}

TEST(ConnectionsTexts, ThePasswordsStatusLineFirstMatchWins)
{
    EXPECT_EQ(T::passwordStatus(std::string("Schlüsselbund gesperrt"), true, true, true),
              (T::Status{"Schlüsselbund gesperrt", Tone::orange, "exclamationmark.triangle.fill"}));
    EXPECT_EQ(T::passwordStatus(std::nullopt, true, true, true).text, "Gespeichert");
    EXPECT_EQ(T::passwordStatus(std::nullopt, false, true, true).tone, Tone::red);
    EXPECT_EQ(T::passwordStatus(std::nullopt, false, false, true), (T::Status{"eingetragen", Tone::green, ""}));
    EXPECT_EQ(T::passwordStatus(std::nullopt, false, false, false),
              (T::Status{"noch nicht eingetragen", Tone::orange, ""}));
    EXPECT_EQ(T::passwordPlaceholder(true), "eingetragen – zum Ändern neu eingeben");
    EXPECT_EQ(T::passwordPlaceholder(false), "mindestens 6 Zeichen");
}

TEST(ConnectionsTexts, AnAppRowsLinesAndBadge)
{
    KelvaneConnectedApp a{KelvaneApp::show, std::string("Licht-Mac"),        std::string("10.0.0.7:8090"),
                          Z::passwordWrong, std::string("anderes Passwort"), true};
    auto z = T::appRow(a);
    EXPECT_EQ(z.addressLine, "Licht-Mac · 10.0.0.7:8090 · von Hand");
    EXPECT_EQ(z.detailLine, "anderes Passwort");
    EXPECT_EQ(z.brand, "Passwort stimmt nicht");
    EXPECT_EQ(z.brandTone, Tone::red);
    EXPECT_TRUE(z.emphasised);
    EXPECT_EQ(z.tooltip, "anderes Passwort");

    a.phase = Z::becomesChecked;
    a.device.reset();
    a.fromHand = false;
    z = T::appRow(a);
    EXPECT_EQ(z.addressLine, "10.0.0.7:8090");
    EXPECT_FALSE(z.detailLine);
    EXPECT_EQ(z.tooltip, "anderes Passwort");
    EXPECT_FALSE(z.emphasised);

    KelvaneConnectedApp none{KelvaneApp::bridge, std::nullopt, std::nullopt, Z::notFound, std::nullopt, false};
    EXPECT_EQ(T::appRow(none).addressLine, "");
    EXPECT_EQ(T::appRow(none).tooltip, "nicht gefunden");
    EXPECT_EQ(T::appRow(KelvaneConnectedApp{KelvaneApp::translation, {}, {}, Z::connected, {}, false}).extra,
              "KI-Brain");
    EXPECT_EQ(T::appsFooter(false),
              "Erst das gemeinsame Passwort eintragen – dann verbinden sich die Apps von selbst.");
}

KelvaneService service(bool set, KelvaneServiceTest test = {}, bool changeable = true)
{
    KelvaneService d;
    d.id = "claude";
    d.name = "Claude";
    d.purpose = "Übersetzung";
    d.isSet = set;
    d.test = std::move(test);
    d.changeable = changeable;
    d.link = "https://console.anthropic.com/settings/keys";
    return d;
}

TEST(ConnectionsTexts, AServiceRowsStateAndControls)
{
    auto missing = T::serviceRow(service(false), false);
    EXPECT_EQ(missing.brand, "fehlt");
    EXPECT_EQ(missing.brandTone, Tone::orange);
    EXPECT_FALSE(missing.test);
    EXPECT_FALSE(missing.changeButton);
    EXPECT_TRUE(missing.editor);
    EXPECT_EQ(missing.linkText, "Schlüssel holen: console.anthropic.com");

    auto shown = T::serviceRow(service(true), false);
    EXPECT_EQ(shown.brand, "hinterlegt");
    EXPECT_EQ(shown.brandTone, Tone::grey);
    EXPECT_TRUE(shown.test);
    EXPECT_TRUE(shown.changeButton);
    EXPECT_FALSE(shown.editor);
    EXPECT_TRUE(T::serviceRow(service(true), true).editor);
    EXPECT_FALSE(T::serviceRow(service(true), true).changeButton);

    EXPECT_EQ(T::serviceRow(service(true, KelvaneServiceTest{KelvaneServiceTest::Kind::running, ""}), false).phaseKind,
              "laeuft");
    auto ok = T::serviceRow(service(true, KelvaneServiceTest::ok("Schlüssel gültig")), false);
    EXPECT_EQ(ok.brand, "Schlüssel gültig");
    EXPECT_EQ(ok.brandTone, Tone::green);
    EXPECT_TRUE(ok.emphasised);
    auto bad = T::serviceRow(service(true, KelvaneServiceTest::error("Schlüssel ungültig")), false);
    EXPECT_EQ(bad.brandTone, Tone::red);
    EXPECT_EQ(bad.tooltip, "Schlüssel ungültig");

    auto fixed = T::serviceRow(service(false, {}, false), false);
    EXPECT_FALSE(fixed.editor);
    EXPECT_FALSE(fixed.test);
    auto fixedWithKey = T::serviceRow(service(true, {}, false), false);
    EXPECT_TRUE(fixedWithKey.test);
    EXPECT_FALSE(fixedWithKey.changeButton);

    auto hostless = service(false);
    hostless.link = "keys";
    EXPECT_EQ(T::serviceRow(hostless, false).linkText, "Schlüssel holen: keys");
    EXPECT_FALSE(T::keyFits(" 1234567 "));
    EXPECT_TRUE(T::keyFits(" 12345678 "));
}

TEST(ConnectionsTexts, TheAssistantsSixStepsAndTheirNavigation)
{
    EXPECT_EQ(T::title(S::welcome), "Willkommen");
    EXPECT_EQ(T::title(S::apps), "Apps finden");
    EXPECT_EQ(T::title(S::own), "Diese App");
    EXPECT_FALSE(T::stepOff(6));
    EXPECT_FALSE(T::stepOff(-1));
    EXPECT_EQ(T::visibleSteps(true).size(), 6u);
    EXPECT_EQ(T::visibleSteps(false).size(), 5u);
    EXPECT_EQ(T::next(S::password, 1, true), S::apps);
    EXPECT_EQ(T::next(S::password, 1, false), S::own);
    EXPECT_EQ(T::next(S::own, -1, false), S::password);
    // Started at the hidden apps step: on to own, back to password.
    EXPECT_EQ(T::next(S::apps, 1, false), S::own);
    EXPECT_EQ(T::next(S::apps, -1, false), S::password);
    EXPECT_FALSE(T::next(S::welcome, -1, true));
    EXPECT_FALSE(T::next(S::done, 1, true));
    EXPECT_EQ(T::stepAccess(S::own, false), "Schritt 5 von 6: Diese App");
    EXPECT_EQ(T::stepAccess(S::password, true), "Schritt 3 von 6: Passwort, aktuell");
}

TEST(ConnectionsTexts, TheStartTable)
{
    EXPECT_EQ(T::startStep({}), S::welcome);
    EXPECT_EQ(T::startStep({"--einrichtung-schritt", "4"}), S::apps);
    EXPECT_EQ(T::startStep({"--einrichtung-schritt", "6"}), S::done);
    EXPECT_EQ(T::startStep({"--einrichtung-schritt", "7"}), S::welcome);
    EXPECT_EQ(T::startStep({"--einrichtung-schritt", "0"}), S::welcome);
    EXPECT_EQ(T::startStep({"--einrichtung-schritt", "2x"}), S::welcome);
    EXPECT_EQ(T::startStep({"--einrichtung-schritt", "3"}), S::password);
    EXPECT_EQ(T::startStep({"--einrichtung-schritt", "+3"}), S::password);
    EXPECT_EQ(T::startStep({"--einrichtung-schritt", "-1"}), S::welcome);
    EXPECT_EQ(T::startStep({"--einrichtung-schritt", "x"}), S::welcome);
    EXPECT_EQ(T::startStep({"--einrichtung-schritt", ""}), S::welcome);
    EXPECT_EQ(T::startStep({"--einrichtung-schritt", "+"}), S::welcome);
    EXPECT_EQ(T::startStep({"--einrichtung-schritt", "++3"}), S::welcome);
    EXPECT_EQ(T::startStep({"--einrichtung-schritt", "99999999999999999999"}), S::welcome);
    EXPECT_EQ(T::startStep({"--einrichtung-schritt", "9223372036854775807"}), S::welcome);
    EXPECT_EQ(T::startStep({"--einrichtung-schritt"}), S::welcome);
}

TEST(ConnectionsTexts, HeadingsFollowTheBrand)
{
    KelvaneConnectionsModel m(false);
    auto w = T::head(S::welcome, m, "", "");
    EXPECT_EQ(w.title, "Kelvane Live Translation");
    EXPECT_EQ(w.text, "Das KI-Brain: übersetzt die Predigt live, über sie laufen Übersetzung und KI-Stimmen. Die vier "
                      "Kelvane-Apps arbeiten zusammen – in drei Minuten ist alles verbunden.");
    m.brand = KelvaneBrand{std::string("Kanzelfunk"), std::nullopt, std::string("Übersetzt."), false};
    EXPECT_EQ(T::head(S::welcome, m, "", "").text, "Übersetzt. In drei Minuten ist alles eingerichtet.");
    EXPECT_EQ(T::head(S::own, m, "Konto", "Anmelden").title, "Konto");
    EXPECT_TRUE(T::head(S::password, m, "", "").text.starts_with("Ein Passwort für alle verbundenen Apps."));
}

TEST(ConnectionsTexts, TheSummary)
{
    KelvaneConnectionsModel m(false);
    auto lines = T::summary(m, {{"Extra", true, "vom Gastgeber"}});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], (T::Point{"Netzwerk", true, "keine Adresse"}));
    EXPECT_EQ(lines[1], (T::Point{"Gemeinsames Passwort", false, "noch nicht eingetragen"}));
    EXPECT_EQ(lines[2], (T::Point{"Verbundene Apps", false, "noch keine – später erneut prüfen"}));
    EXPECT_EQ(lines[3].title, "Extra");

    m.setNet(KelvaneNetState{{{"eth0", "Ethernet", "192.168.7.20"}}, KelvaneNetState::Score::warning, "x"});
    m.setPasswordSet(true);
    m.setApps({{KelvaneApp::show, std::string("A"), {}, Z::connected, {}, false},
               {KelvaneApp::show, std::string("B"), {}, Z::connected, {}, false},
               {KelvaneApp::presenter, std::string("C"), {}, Z::passwordWrong, {}, false},
               {KelvaneApp::bridge, std::string("D"), {}, Z::connected, {}, false}});
    KelvaneService running;
    running.id = "claude";
    running.name = "Claude";
    running.isSet = true;
    running.test = KelvaneServiceTest{KelvaneServiceTest::Kind::running, ""};
    KelvaneService bad;
    bad.id = "elevenlabs";
    bad.name = "ElevenLabs";
    bad.isSet = true;
    bad.test = KelvaneServiceTest::error("Schlüssel ungültig");
    m.setServiceKeys({running, bad});
    m.setClaude(KelvaneClaudeState{true, "Bereit für Claude", {}, {}, {}, {}});
    lines = T::summary(m);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], (T::Point{"Netzwerk", false, "Ethernet · 192.168.7.20"}));
    EXPECT_EQ(lines[1], (T::Point{"Gemeinsames Passwort", false, "eine App meldet „Passwort stimmt nicht“"}));
    EXPECT_EQ(lines[2], (T::Point{"Verbundene Apps", true, "Show, Bridge"}));
    EXPECT_EQ(lines[3], (T::Point{"Claude", true, "hinterlegt"}));
    EXPECT_EQ(lines[4], (T::Point{"ElevenLabs", false, "Schlüssel ungültig"}));
    EXPECT_EQ(lines[5], (T::Point{"Claude & MCP", true, "Bereit für Claude"}));

    m.shownApps.clear();
    EXPECT_EQ(T::summary(m).size(), 5u);
}

TEST_F(AppModelFixture, SavingThePasswordShowsSavedForThreeSecondsAfterTheRefresh)
{
    AppCouplingHubState state;
    state.passwordSet = true;
    state.serverRunning = true;
    state.bonjour = true;
    engine->hub = state;
    auto& m = make();
    ConnectionsPageModel pageModel(m, m.connections());
    int emptied = 0;
    QObject::connect(&pageModel, &ConnectionsPageModel::passwordSaved, [&] { ++emptied; });
    pageModel.passwordSave("  kurz ");
    EXPECT_FALSE(pageModel.saving());
    pageModel.passwordSave(" geheim1 ");
    EXPECT_TRUE(pageModel.saving());
    ASSERT_TRUE(until([&] { return emptied == 1; }));
    // Passed on with its blanks.
    EXPECT_EQ(engine->count("kopplungsPasswortSetzen  geheim1 "), 1u);
    ASSERT_TRUE(until([&] { return m.connections().passwordSet(); }));
    settle();
    EXPECT_EQ(pageModel.password()["statusText"].toString(), "Gespeichert");
    clock->advance(3);
    EXPECT_EQ(pageModel.password()["statusText"].toString(), "eingetragen");

    engine->passwordError = "Passwort konnte nicht im Schlüsselbund gespeichert werden";
    pageModel.passwordDelete();
    ASSERT_TRUE(until([&] { return !pageModel.saving(); }));
    EXPECT_EQ(engine->count("kopplungsPasswortSetzen -"), 1u);
    EXPECT_EQ(pageModel.password()["statusText"].toString(),
              "Passwort konnte nicht im Schlüsselbund gespeichert werden");
    EXPECT_EQ(emptied, 1);
}

TEST_F(AppModelFixture, TheConnectionsPageRefreshesOnlyWhileShown)
{
    auto& m = make();
    ConnectionsPageModel pageModel(m, m.connections());
    settle();
    const auto before = engine->count("zentraleStand");
    pageModel.shown(true);
    ASSERT_TRUE(until([&] { return engine->count("mcpStand") == 1; }));
    settle();
    clock->advance(2);
    ASSERT_TRUE(until([&] { return engine->count("mcpStand") == 2; }));
    EXPECT_EQ(engine->count("zentraleStand"), before + 2);
    pageModel.shown(false);
    settle();
    clock->advance(10);
    settle();
    EXPECT_EQ(engine->count("mcpStand"), 2u);
}

TEST_F(AppModelFixture, AStoredKeyNeverTestedIsTestedWhenItsRowShows)
{
    // The key test's state-in: no request leaves the machine.
    ::setenv("KELVANELIVE_FAKE_DIENST_TEST", "ok", 1);
    auto& m = make();
    ConnectionsPageModel pageModel(m, m.connections());
    pageModel.serviceShown("claude");
    EXPECT_EQ(m.connections().services()[0].test.art, KelvaneServiceTest::Kind::running);
    ASSERT_TRUE(until([&] { return m.connections().services()[0].test.art != KelvaneServiceTest::Kind::running; }));
    EXPECT_EQ(m.connections().services()[0].test, KelvaneServiceTest::ok("Schlüssel gültig"));
    // Tested once: showing the row again asks nothing.
    pageModel.serviceShown("claude");
    EXPECT_EQ(m.connections().services()[0].test, KelvaneServiceTest::ok("Schlüssel gültig"));
    ::unsetenv("KELVANELIVE_FAKE_DIENST_TEST");
}

TEST_F(AppModelFixture, TheAssistantStartsAtTheCommandLinesStepAndClosingMarksItDone)
{
    auto& m = make({"--no-start", "--einrichtung-schritt", "4"});
    ConnectionsPageModel pageModel(m, m.connections());
    m.setSetupShow(true);
    pageModel.setupBegun();
    EXPECT_EQ(pageModel.step(), S::apps);
    pageModel.stepGo(1);
    EXPECT_EQ(pageModel.step(), S::own);
    pageModel.stepGo(1);
    EXPECT_EQ(pageModel.step(), S::done);
    EXPECT_EQ(pageModel.assistantView()["primary"].toString(), "Fertig");
    EXPECT_FALSE(pageModel.assistantView()["laterShown"].toBool());
    pageModel.setupEnd(true);
    EXPECT_FALSE(m.setupShow());
    EXPECT_TRUE(defaults->contains(KelvaneSetupMarker::doneKey));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
