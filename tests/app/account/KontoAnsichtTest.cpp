// The window's account mirror over a scripted engine: what it reads, when it asks, and what
// each action sends.

#include "app/account/KontoAnsicht.hpp"

#include <QSignalSpy>

#include "app/model/AppModelHarness.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

struct KontoAnsichtTest : AppModelFixture {
    KontoAnsicht& konto(bool kanzelfunk = true)
    {
        auto s = setup();
        s.kanzelfunk = kanzelfunk;
        make(std::move(s));
        return *model->kontoObject();
    }
    void setStand(KontoStand stand)
    {
        std::lock_guard lock(engine->mutex);
        engine->konto = std::move(stand);
    }
    static KontoStand abgemeldet()
    {
        KontoStand s;
        s.zustand = KontoZustand::abgemeldet;
        return s;
    }
};

TEST_F(KontoAnsichtTest, TheChurchEditionNeverAsks)
{
    setStand(abgemeldet());
    auto& k = konto(false);
    settle();
    clock->advance(5);
    settle();
    EXPECT_EQ(engine->count("kontoStand"), 0u);
    EXPECT_FALSE(k.vorhanden());
    EXPECT_FALSE(k.anmeldenZeigen());
}

TEST_F(KontoAnsichtTest, AnEngineWithoutAnAccountShowsNoLoginView)
{
    auto& k = konto();
    ASSERT_TRUE(until([&] { return engine->count("kontoStand") >= 1; }));
    settle();
    EXPECT_FALSE(k.vorhanden());
    EXPECT_FALSE(k.anmeldenZeigen());
}

TEST_F(KontoAnsichtTest, ItAsksOnceASecondAndSignalsOnlyChanges)
{
    setStand(abgemeldet());
    auto& k = konto();
    ASSERT_TRUE(until([&] { return k.vorhanden(); }));
    EXPECT_TRUE(k.anmeldenZeigen());
    QSignalSpy changes(&k, &KontoAnsicht::standChanged);
    const auto before = engine->count("kontoStand");
    clock->advance(1);
    ASSERT_TRUE(until([&] { return engine->count("kontoStand") == before + 1; }));
    settle();
    EXPECT_EQ(changes.count(), 0) << "the same state twice redraws nothing";

    auto stand = abgemeldet();
    stand.zustand = KontoZustand::angemeldet;
    setStand(stand);
    clock->advance(1);
    ASSERT_TRUE(until([&] { return !k.anmeldenZeigen(); }));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(k.status()["text"].toString(), "angemeldet");
    EXPECT_EQ(k.status()["farbton"].toString(), "green");
}

TEST_F(KontoAnsichtTest, ALocalServiceIsNeverCoveredByTheLoginView)
{
    setStand(abgemeldet());
    auto& k = konto();
    ASSERT_TRUE(until([&] { return k.anmeldenZeigen(); }));
    SessionInfo live;
    live.live = true;
    engine->pushStatus(live);
    ASSERT_TRUE(until([&] { return model->sessionLive(); }));
    EXPECT_FALSE(k.anmeldenZeigen());
}

TEST_F(KontoAnsichtTest, CancelGoesBackToTheButtonAtOnce)
{
    auto stand = abgemeldet();
    stand.browserURL = "https://konto.example/konto/app-anmelden?state=x";
    stand.arbeitet = true;
    setStand(stand);
    auto& k = konto();
    ASSERT_TRUE(until([&] { return k.anmeldung()["wartet"].toBool(); }));
    engine->held.insert("kontoAnmeldungAbbrechen");
    k.abbrechen();
    EXPECT_FALSE(k.anmeldung()["wartet"].toBool()) << "before the engine has answered";
    EXPECT_EQ(k.anmeldung()["meldung"].toString(), "");
    ASSERT_TRUE(until([&] { return engine->count("kontoAnmeldungAbbrechen") == 1; }));
    stand.browserURL.reset();
    stand.arbeitet = false;
    setStand(stand);
    engine->release("kontoAnmeldungAbbrechen", 0);
    ASSERT_TRUE(until([&] { return k.anmeldung()["knopfAktiv"].toBool(); }));
}

TEST_F(KontoAnsichtTest, TheLoginButtonGoesOffWhenPressed)
{
    setStand(abgemeldet());
    auto& k = konto();
    ASSERT_TRUE(until([&] { return k.vorhanden(); }));
    engine->held.insert("kontoAnmelden");
    k.imBrowserAnmelden();
    EXPECT_FALSE(k.anmeldung()["knopfAktiv"].toBool());
    ASSERT_TRUE(until([&] { return engine->count("kontoAnmelden") == 1; }));
    engine->release("kontoAnmelden", 0);
}

TEST_F(KontoAnsichtTest, ANewerNoticeReplacesTheShownOneAndOKDismissesIt)
{
    auto stand = abgemeldet();
    stand.zustand = KontoZustand::angemeldet;
    stand.senderHinweis = SenderMeldung::senderAktiv("Das iPad sendet.");
    setStand(stand);
    auto& k = konto();
    ASSERT_TRUE(until([&] { return k.hinweis()["zeigen"].toBool(); }));
    EXPECT_EQ(k.hinweis()["titel"].toString(), "Ein anderes Gerät sendet gerade");
    QSignalSpy hinweise(&k, &KontoAnsicht::hinweisChanged);
    stand.senderHinweis = SenderMeldung::uebernommen("Die Website sendet.");
    setStand(stand);
    clock->advance(1);
    ASSERT_TRUE(until([&] { return k.hinweis()["text"].toString() == "Die Website sendet."; }));
    EXPECT_EQ(k.hinweis()["titel"].toString(), "Übernommen von der Website");
    EXPECT_EQ(hinweise.count(), 1);

    engine->held.insert("kontoHinweisBestaetigen");
    k.hinweisOK();
    EXPECT_FALSE(k.hinweis()["zeigen"].toBool()) << "gone at once";
    ASSERT_TRUE(until([&] { return engine->count("kontoHinweisBestaetigen") == 1; }));
    stand.senderHinweis.reset();
    setStand(stand);
    engine->release("kontoHinweisBestaetigen", 0);
    settle();
    EXPECT_FALSE(k.hinweis()["zeigen"].toBool());
}

TEST_F(KontoAnsichtTest, EveryControlCallsItsOperation)
{
    auto stand = abgemeldet();
    stand.zustand = KontoZustand::angemeldet;
    setStand(stand);
    auto& k = konto();
    ASSERT_TRUE(until([&] { return k.vorhanden(); }));
    k.kundenbereich();
    k.stimmenVerwalten();
    k.glossarBearbeiten();
    k.registrieren();
    k.pruefen();
    k.abmelden();
    k.stimmeWaehlen("en", "eleven:v2");
    k.browserErneutOeffnen();
    for (const char* call : {"kontoOeffnen bereich", "kontoOeffnen bereich/stimmen", "kontoOeffnen bereich/glossar",
                             "kontoOeffnen konto/registrieren", "kontoPruefen", "kontoAbmelden",
                             "kontoStimmeWaehlen en eleven:v2", "kontoBrowserErneutOeffnen"})
        EXPECT_TRUE(until([&] { return engine->count(call) == 1; })) << call;
}

TEST_F(KontoAnsichtTest, VoiceRowsAreKeyedByLanguage)
{
    auto stand = abgemeldet();
    stand.zustand = KontoZustand::angemeldet;
    KontoStimme en;
    en.sprache = "en";
    en.name = "Englisch";
    en.wahl = KontoStimme::Wahl{"eleven", "v1", "Emma"};
    en.optionen = std::vector<KontoStimme::Option>{{"standard", "standard", "Ava"}, {"eleven:v1", "eleven", "Emma"}};
    KontoStimme uk;
    uk.sprache = "uk";
    uk.name = "Ukrainisch";
    stand.stimmen = {en, uk};
    stand.stimmeFehler = "Stimme nicht gespeichert (Antwort 500).";
    stand.glossarAnzahl = 12;
    stand.glossarStandardAnzahl = 0;
    setStand(stand);
    auto& k = konto();
    ASSERT_TRUE(until([&] { return k.zeilen().size() == 2; }));
    EXPECT_TRUE(k.zeilen().rows()[0].picker);
    EXPECT_EQ(k.zeilen().rows()[0].gewaehlt, 1);
    EXPECT_FALSE(k.zeilen().rows()[1].picker);
    EXPECT_EQ(k.zeilen().rows()[1].anzeige, "Standardstimme");
    EXPECT_EQ(k.stimmeFehler(), "Stimme nicht gespeichert (Antwort 500).");
    EXPECT_EQ(k.glossar()["anzahl"].toString(), "12");
    EXPECT_FALSE(k.glossar()["standardZeigen"].toBool());
    EXPECT_FALSE(k.keineStimmen());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
