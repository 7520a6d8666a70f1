// The connections groups' and the setup assistant's decisions, as tables; and the page model's
// flows over the app model and the scripted engine.

#include "app/connections/VerbindungenTexte.hpp"

#include <cstdlib>

#include "app/connections/VerbindungenPageModel.hpp"
#include "app/model/AppModelHarness.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

namespace T = VerbindungenTexte;
using Z = KelvaneVerbindungsZustand;
using S = T::Schritt;

// The accepted length runs from 6 to 200 characters, both ends included. " abcde" is six
// characters long with its blank, so it fails only because the blank is trimmed before counting.
TEST(VerbindungenTexte, ThePasswordsLengthRuleCountsCharactersAfterTrimming)
{
    EXPECT_FALSE(T::passwortPasst(" abcde"));
    EXPECT_TRUE(T::passwortPasst(" abcdef "));
    EXPECT_TRUE(T::passwortPasst(std::string(200, 'x')));
    EXPECT_FALSE(T::passwortPasst(std::string(201, 'x')));
    // Six letters with umlauts are six characters, not their bytes.
    EXPECT_TRUE(T::passwortPasst("äöüäöü"));
    // Five umlauts take ten bytes in UTF-8, so a rule that counted bytes would accept this one;
    // the six-letter case above alone would not show the difference.
    EXPECT_FALSE(T::passwortPasst("äöüäö"));
}

// The first case sets every input at once, and each later one drops the input that won before.
// That proves the order: the error message, then "Gespeichert", then the red state, then whether a
// password is entered. Swapping two checks in passwortStatus fails one of these lines.
TEST(VerbindungenTexte, ThePasswordsStatusLineFirstMatchWins)
{
    EXPECT_EQ(T::passwortStatus(std::string("Schlüsselbund gesperrt"), true, true, true),
              (T::Status{"Schlüsselbund gesperrt", Farbton::orange, "exclamationmark.triangle.fill"}));
    EXPECT_EQ(T::passwortStatus(std::nullopt, true, true, true).text, "Gespeichert");
    EXPECT_EQ(T::passwortStatus(std::nullopt, false, true, true).farbton, Farbton::red);
    EXPECT_EQ(T::passwortStatus(std::nullopt, false, false, true), (T::Status{"eingetragen", Farbton::green, ""}));
    EXPECT_EQ(T::passwortStatus(std::nullopt, false, false, false),
              (T::Status{"noch nicht eingetragen", Farbton::orange, ""}));
    EXPECT_EQ(T::passwortPlatzhalter(true), "eingetragen – zum Ändern neu eingeben");
    EXPECT_EQ(T::passwortPlatzhalter(false), "mindestens 6 Zeichen");
}

TEST(VerbindungenTexte, AnAppRowsLinesAndBadge)
{
    // The last field marks an address entered by hand. Device, address and that mark are joined
    // with " · " in this order, and the hint fills both the detail line and the tooltip.
    KelvaneVerbundeneApp a{KelvaneApp::show,  std::string("Licht-Mac"),        std::string("10.0.0.7:8090"),
                           Z::passwortFalsch, std::string("anderes Passwort"), true};
    auto z = T::appZeile(a);
    EXPECT_EQ(z.adresszeile, "Licht-Mac · 10.0.0.7:8090 · von Hand");
    EXPECT_EQ(z.detailzeile, "anderes Passwort");
    EXPECT_EQ(z.marke, "Passwort stimmt nicht");
    EXPECT_EQ(z.markeFarbton, Farbton::red);
    EXPECT_TRUE(z.betont);
    EXPECT_EQ(z.tooltip, "anderes Passwort");

    // Only state, device and the by-hand mark change here; the hint "anderes Passwort" stays in
    // the row on purpose. While the app is being checked the hint leaves the detail line but is
    // still the tooltip, so the two must not be taken from one value.
    a.zustand = Z::wirdGeprueft;
    a.geraet.reset();
    a.vonHand = false;
    z = T::appZeile(a);
    EXPECT_EQ(z.adresszeile, "10.0.0.7:8090");
    EXPECT_FALSE(z.detailzeile);
    EXPECT_EQ(z.tooltip, "anderes Passwort");
    EXPECT_FALSE(z.betont);

    // With neither device nor address the parts leave no stray separator behind, and without a
    // hint the tooltip falls back to the wording of the state.
    KelvaneVerbundeneApp none{KelvaneApp::bridge, std::nullopt, std::nullopt, Z::nichtGefunden, std::nullopt, false};
    EXPECT_EQ(T::appZeile(none).adresszeile, "");
    EXPECT_EQ(T::appZeile(none).tooltip, "nicht gefunden");
    EXPECT_EQ(T::appZeile(KelvaneVerbundeneApp{KelvaneApp::translation, {}, {}, Z::verbunden, {}, false}).zusatz,
              "KI-Brain");
    EXPECT_EQ(T::appsFuss(false), "Erst das gemeinsame Passwort eintragen – dann verbinden sich die Apps von selbst.");
}

// Builds one service row's input; by default it has no test result and its key can be changed. The
// link has a full path so that the tests can see that only its host is shown.
KelvaneDienst dienst(bool gesetzt, KelvaneDienstTest test = {}, bool aenderbar = true)
{
    KelvaneDienst d;
    d.id = "claude";
    d.name = "Claude";
    d.zweck = "Übersetzung";
    d.gesetzt = gesetzt;
    d.test = std::move(test);
    d.aenderbar = aenderbar;
    d.link = "https://console.anthropic.com/settings/keys";
    return d;
}

TEST(VerbindungenTexte, AServiceRowsStateAndControls)
{
    // The second argument says whether the user has opened the editor. It is false here, yet the
    // editor shows, because without a key there is nothing else the row could offer; the test and
    // change buttons stay away for the same reason.
    auto fehlt = T::dienstZeile(dienst(false), false);
    EXPECT_EQ(fehlt.marke, "fehlt");
    EXPECT_EQ(fehlt.markeFarbton, Farbton::orange);
    EXPECT_FALSE(fehlt.testen);
    EXPECT_FALSE(fehlt.aendernKnopf);
    EXPECT_TRUE(fehlt.editor);
    EXPECT_EQ(fehlt.linkText, "Schlüssel holen: console.anthropic.com");

    auto da = T::dienstZeile(dienst(true), false);
    EXPECT_EQ(da.marke, "hinterlegt");
    EXPECT_EQ(da.markeFarbton, Farbton::grey);
    EXPECT_TRUE(da.testen);
    EXPECT_TRUE(da.aendernKnopf);
    EXPECT_FALSE(da.editor);
    // An opened editor takes the place of the change button, so the two are never expected
    // together.
    EXPECT_TRUE(T::dienstZeile(dienst(true), true).editor);
    EXPECT_FALSE(T::dienstZeile(dienst(true), true).aendernKnopf);

    EXPECT_EQ(T::dienstZeile(dienst(true, KelvaneDienstTest{KelvaneDienstTest::Art::laeuft, ""}), false).zustandArt,
              "laeuft");
    // A finished test replaces the "hinterlegt" badge with its own message, green for success and
    // red for failure. The failure's text is also expected as the tooltip.
    auto ok = T::dienstZeile(dienst(true, KelvaneDienstTest::ok("Schlüssel gültig")), false);
    EXPECT_EQ(ok.marke, "Schlüssel gültig");
    EXPECT_EQ(ok.markeFarbton, Farbton::green);
    EXPECT_TRUE(ok.betont);
    auto bad = T::dienstZeile(dienst(true, KelvaneDienstTest::fehler("Schlüssel ungültig")), false);
    EXPECT_EQ(bad.markeFarbton, Farbton::red);
    EXPECT_EQ(bad.tooltip, "Schlüssel ungültig");

    // A service that cannot be changed gets no editor even when its key is missing. Testing
    // depends on the key alone, so the same service with a key can be tested but still has no
    // change button.
    auto fixed = T::dienstZeile(dienst(false, {}, false), false);
    EXPECT_FALSE(fixed.editor);
    EXPECT_FALSE(fixed.testen);
    auto fixedWithKey = T::dienstZeile(dienst(true, {}, false), false);
    EXPECT_TRUE(fixedWithKey.testen);
    EXPECT_FALSE(fixedWithKey.aendernKnopf);

    // A link from which no host can be taken is shown as it stands instead of leaving the label
    // empty.
    auto hostless = dienst(false);
    hostless.link = "keys";
    EXPECT_EQ(T::dienstZeile(hostless, false).linkText, "Schlüssel holen: keys");
    // The key needs eight characters after trimming. " 1234567 " is nine long with its blanks, so
    // counting before trimming would let it through.
    EXPECT_FALSE(T::schluesselPasst(" 1234567 "));
    EXPECT_TRUE(T::schluesselPasst(" 12345678 "));
}

TEST(VerbindungenTexte, TheAssistantsSixStepsAndTheirNavigation)
{
    EXPECT_EQ(T::titel(S::willkommen), "Willkommen");
    EXPECT_EQ(T::titel(S::apps), "Apps finden");
    EXPECT_EQ(T::titel(S::eigenes), "Diese App");
    // Here the steps count from zero, so 5 is the last valid index and 6 is already outside. The
    // command line counts from one, as the start table below shows; mixing the two shifts every
    // step by one.
    EXPECT_FALSE(T::schrittAus(6));
    EXPECT_FALSE(T::schrittAus(-1));
    EXPECT_EQ(T::sichtbareSchritte(true).size(), 6u);
    EXPECT_EQ(T::sichtbareSchritte(false).size(), 5u);
    // The last argument says whether the apps step is visible. With it the step after passwort is
    // apps, without it apps is skipped in both directions.
    EXPECT_EQ(T::weiter(S::passwort, 1, true), S::apps);
    EXPECT_EQ(T::weiter(S::passwort, 1, false), S::eigenes);
    EXPECT_EQ(T::weiter(S::eigenes, -1, false), S::passwort);
    // Started at the hidden apps step: on to eigenes, back to passwort.
    EXPECT_EQ(T::weiter(S::apps, 1, false), S::eigenes);
    EXPECT_EQ(T::weiter(S::apps, -1, false), S::passwort);
    // There is no step before the first or after the last, and the answer is empty rather than
    // wrapping round or staying put.
    EXPECT_FALSE(T::weiter(S::willkommen, -1, true));
    EXPECT_FALSE(T::weiter(S::fertig, 1, true));
    // The spoken position uses the fixed numbering of all six steps; it takes no account of a
    // hidden apps step, so eigenes is always the fifth.
    EXPECT_EQ(T::schrittZugang(S::eigenes, false), "Schritt 5 von 6: Diese App");
    EXPECT_EQ(T::schrittZugang(S::passwort, true), "Schritt 3 von 6: Passwort, aktuell");
}

TEST(VerbindungenTexte, TheStartTable)
{
    EXPECT_EQ(T::startSchritt({}), S::willkommen);
    EXPECT_EQ(T::startSchritt({"--einrichtung-schritt", "4"}), S::apps);
    EXPECT_EQ(T::startSchritt({"--einrichtung-schritt", "6"}), S::fertig);
    EXPECT_EQ(T::startSchritt({"--einrichtung-schritt", "7"}), S::willkommen);
    EXPECT_EQ(T::startSchritt({"--einrichtung-schritt", "0"}), S::willkommen);
    // The whole value must be a number: "2x" is not read as 2. A single leading plus is accepted,
    // a second one or a plus alone is not.
    EXPECT_EQ(T::startSchritt({"--einrichtung-schritt", "2x"}), S::willkommen);
    EXPECT_EQ(T::startSchritt({"--einrichtung-schritt", "3"}), S::passwort);
    EXPECT_EQ(T::startSchritt({"--einrichtung-schritt", "+3"}), S::passwort);
    EXPECT_EQ(T::startSchritt({"--einrichtung-schritt", "-1"}), S::willkommen);
    EXPECT_EQ(T::startSchritt({"--einrichtung-schritt", "x"}), S::willkommen);
    EXPECT_EQ(T::startSchritt({"--einrichtung-schritt", ""}), S::willkommen);
    EXPECT_EQ(T::startSchritt({"--einrichtung-schritt", "+"}), S::willkommen);
    EXPECT_EQ(T::startSchritt({"--einrichtung-schritt", "++3"}), S::willkommen);
    // Twenty digits do not fit into 64 bits, so this value fails while being read. The next one is
    // the largest signed 64-bit number: it can be read, and must then be turned away by the range
    // from 1 to 6.
    EXPECT_EQ(T::startSchritt({"--einrichtung-schritt", "99999999999999999999"}), S::willkommen);
    EXPECT_EQ(T::startSchritt({"--einrichtung-schritt", "9223372036854775807"}), S::willkommen);
    // The option stands last with no value after it, so the lookup must not read past the end of
    // the arguments.
    EXPECT_EQ(T::startSchritt({"--einrichtung-schritt"}), S::willkommen);
}

TEST(VerbindungenTexte, HeadingsFollowTheBrand)
{
    KelvaneVerbindungenModell m(false);
    auto w = T::kopf(S::willkommen, m, "", "");
    EXPECT_EQ(w.titel, "Kelvane Live Translation");
    EXPECT_EQ(w.text, "Das KI-Brain: übersetzt die Predigt live, über sie laufen Übersetzung und KI-Stimmen. Die vier "
                      "Kelvane-Apps arbeiten zusammen – in drei Minuten ist alles verbunden.");
    // A brand with its own sentence replaces the long introduction: its sentence comes first,
    // followed by the general line about the three minutes.
    m.marke = KelvaneMarke{std::string("Kanzelfunk"), std::nullopt, std::string("Übersetzt."), false};
    EXPECT_EQ(T::kopf(S::willkommen, m, "", "").text, "Übersetzt. In drei Minuten ist alles eingerichtet.");
    // The title of this step comes from the caller, since the host app supplies its content.
    EXPECT_EQ(T::kopf(S::eigenes, m, "Konto", "Anmelden").titel, "Konto");
    EXPECT_TRUE(T::kopf(S::passwort, m, "", "").text.starts_with("Ein Passwort für alle verbundenen Apps."));
}

TEST(VerbindungenTexte, TheSummary)
{
    KelvaneVerbindungenModell m(false);
    // An untouched model gives three lines and no service lines. The host's own points are
    // appended after them, in fourth place here.
    auto lines = T::zusammenfassung(m, {{"Extra", true, "vom Gastgeber"}});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], (T::Punkt{"Netzwerk", true, "keine Adresse"}));
    EXPECT_EQ(lines[1], (T::Punkt{"Gemeinsames Passwort", false, "noch nicht eingetragen"}));
    EXPECT_EQ(lines[2], (T::Punkt{"Verbundene Apps", false, "noch keine – später erneut prüfen"}));
    EXPECT_EQ(lines[3].titel, "Extra");

    // An address alone does not make the network line good; the rating decides, so a warning turns
    // it to false although the address is shown.
    m.setNetz(KelvaneNetzStand{{{"eth0", "Ethernet", "192.168.7.20"}}, KelvaneNetzStand::Bewertung::warnung, "x"});
    m.setPasswortGesetzt(true);
    // Show is connected twice but is named once, in first-seen order. Presenter is not connected
    // and is left out, yet its wrong password turns the password line to false even though a
    // password is set.
    m.setApps({{KelvaneApp::show, std::string("A"), {}, Z::verbunden, {}, false},
               {KelvaneApp::show, std::string("B"), {}, Z::verbunden, {}, false},
               {KelvaneApp::presenter, std::string("C"), {}, Z::passwortFalsch, {}, false},
               {KelvaneApp::bridge, std::string("D"), {}, Z::verbunden, {}, false}});
    KelvaneDienst running;
    running.id = "claude";
    running.name = "Claude";
    running.gesetzt = true;
    // A test still running does not count against the service: its line stays positive and says
    // "hinterlegt". Only the failed test of the second service makes a line negative.
    running.test = KelvaneDienstTest{KelvaneDienstTest::Art::laeuft, ""};
    KelvaneDienst bad;
    bad.id = "elevenlabs";
    bad.name = "ElevenLabs";
    bad.gesetzt = true;
    bad.test = KelvaneDienstTest::fehler("Schlüssel ungültig");
    m.setDienste({running, bad});
    m.setClaude(KelvaneClaudeStand{true, "Bereit für Claude", {}, {}, {}, {}});
    lines = T::zusammenfassung(m);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], (T::Punkt{"Netzwerk", false, "Ethernet · 192.168.7.20"}));
    EXPECT_EQ(lines[1], (T::Punkt{"Gemeinsames Passwort", false, "eine App meldet „Passwort stimmt nicht“"}));
    EXPECT_EQ(lines[2], (T::Punkt{"Verbundene Apps", true, "Show, Bridge"}));
    EXPECT_EQ(lines[3], (T::Punkt{"Claude", true, "hinterlegt"}));
    EXPECT_EQ(lines[4], (T::Punkt{"ElevenLabs", false, "Schlüssel ungültig"}));
    EXPECT_EQ(lines[5], (T::Punkt{"Claude & MCP", true, "Bereit für Claude"}));

    // With no apps to display the summary drops one line, from six to five, instead of reporting
    // that none are connected.
    m.angezeigteApps.clear();
    EXPECT_EQ(T::zusammenfassung(m).size(), 5u);
}

TEST_F(AppModelFixture, SavingThePasswordShowsSavedForThreeSecondsAfterTheRefresh)
{
    AppZentraleStand stand;
    stand.passwortGesetzt = true;
    stand.serverLaeuft = true;
    stand.bonjour = true;
    engine->zentrale = stand;
    auto& m = make();
    VerbindungenPageModel seite(m, m.verbindungen());
    int emptied = 0;
    QObject::connect(&seite, &VerbindungenPageModel::passwortGespeichert, [&] { ++emptied; });
    // Trimmed, "kurz" has four characters, so saving is refused on the spot and the engine is not
    // asked. The second password has seven and starts a save at once.
    seite.passwortSpeichern("  kurz ");
    EXPECT_FALSE(seite.speichert());
    seite.passwortSpeichern(" geheim1 ");
    EXPECT_TRUE(seite.speichert());
    ASSERT_TRUE(until([&] { return emptied == 1; }));
    // Passed on with its blanks.
    EXPECT_EQ(engine->count("kopplungsPasswortSetzen  geheim1 "), 1u);
    ASSERT_TRUE(until([&] { return m.verbindungen().passwortGesetzt(); }));
    settle();
    EXPECT_EQ(seite.passwort()["statusText"].toString(), "Gespeichert");
    // The clock is scripted, so "Gespeichert" holds for as long as the test likes and gives way
    // only when three seconds are advanced.
    clock->advance(3);
    EXPECT_EQ(seite.passwort()["statusText"].toString(), "eingetragen");

    // Deleting uses the same engine call, logged with "-" for no password. The failure text takes
    // over the status line, and the signal count staying at 1 shows that a failed call does not
    // announce a saved password.
    engine->passwortFehler = "Passwort konnte nicht im Schlüsselbund gespeichert werden";
    seite.passwortLoeschen();
    ASSERT_TRUE(until([&] { return !seite.speichert(); }));
    EXPECT_EQ(engine->count("kopplungsPasswortSetzen -"), 1u);
    EXPECT_EQ(seite.passwort()["statusText"].toString(), "Passwort konnte nicht im Schlüsselbund gespeichert werden");
    EXPECT_EQ(emptied, 1);
}

TEST_F(AppModelFixture, TheConnectionsPageRefreshesOnlyWhileShown)
{
    auto& m = make();
    VerbindungenPageModel seite(m, m.verbindungen());
    settle();
    // Building the model may already have read this state, so the page's own reads are counted as
    // a difference from here.
    const auto before = engine->count("zentraleStand");
    seite.shown(true);
    ASSERT_TRUE(until([&] { return engine->count("mcpStand") == 1; }));
    settle();
    // Showing the page reads once immediately and again after two seconds, which gives two reads
    // of each state. After hiding, ten more seconds pass without a further read.
    clock->advance(2);
    ASSERT_TRUE(until([&] { return engine->count("mcpStand") == 2; }));
    EXPECT_EQ(engine->count("zentraleStand"), before + 2);
    seite.shown(false);
    settle();
    clock->advance(10);
    settle();
    EXPECT_EQ(engine->count("mcpStand"), 2u);
}

TEST_F(AppModelFixture, AStoredKeyNeverTestedIsTestedWhenItsRowShows)
{
    // The key test's stand-in: no request leaves the machine.
    ::setenv("KELVANELIVE_FAKE_DIENST_TEST", "ok", 1);
    auto& m = make();
    VerbindungenPageModel seite(m, m.verbindungen());
    seite.dienstGezeigt("claude");
    // This holds straight after the call, before any event is processed: the row is marked as
    // running first and the result arrives later.
    EXPECT_EQ(m.verbindungen().dienste()[0].test.art, KelvaneDienstTest::Art::laeuft);
    ASSERT_TRUE(until([&] { return m.verbindungen().dienste()[0].test.art != KelvaneDienstTest::Art::laeuft; }));
    EXPECT_EQ(m.verbindungen().dienste()[0].test, KelvaneDienstTest::ok("Schlüssel gültig"));
    // Tested once: showing the row again asks nothing.
    seite.dienstGezeigt("claude");
    // Since a new test would mark the row as running at once, finding the old result directly
    // after the call proves that none was started.
    EXPECT_EQ(m.verbindungen().dienste()[0].test, KelvaneDienstTest::ok("Schlüssel gültig"));
    ::unsetenv("KELVANELIVE_FAKE_DIENST_TEST");
}

TEST_F(AppModelFixture, TheAssistantStartsAtTheCommandLinesStepAndClosingMarksItDone)
{
    // The option counts from one, so 4 means apps, the fourth step.
    auto& m = make({"--no-start", "--einrichtung-schritt", "4"});
    VerbindungenPageModel seite(m, m.verbindungen());
    m.setEinrichtungZeigen(true);
    seite.einrichtungBegonnen();
    EXPECT_EQ(seite.schritt(), S::apps);
    // Two steps forward from apps reach the last one, where the main button reads "Fertig" and the
    // offer to do it later is gone.
    seite.schrittGehen(1);
    EXPECT_EQ(seite.schritt(), S::eigenes);
    seite.schrittGehen(1);
    EXPECT_EQ(seite.schritt(), S::fertig);
    EXPECT_EQ(seite.einrichtung()["primaer"].toString(), "Fertig");
    EXPECT_FALSE(seite.einrichtung()["spaeterDa"].toBool());
    seite.einrichtungBeenden(true);
    EXPECT_FALSE(m.einrichtungZeigen());
    // The mark is written to the stored defaults, not just to the model, so it can be found again
    // at a later start.
    EXPECT_TRUE(defaults->contains(KelvaneEinrichtungMerker::erledigtKey));
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
