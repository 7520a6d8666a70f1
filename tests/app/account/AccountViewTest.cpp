// The window's account mirror over a scripted engine: what it reads, when it asks, and what
// each action sends.

#include "app/account/AccountView.hpp"

#include <QSignalSpy>

#include "app/model/AppModelHarness.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

struct AccountViewTest : AppModelFixture {
    AccountView& konto(bool kanzelfunk = true)
    {
        auto s = setup();
        s.kanzelfunk = kanzelfunk;
        make(std::move(s));
        return *model->accountObject();
    }
    void setState(AccountState stand)
    {
        std::lock_guard lock(engine->mutex);
        engine->account = std::move(stand);
    }
    static AccountState signedOut()
    {
        AccountState s;
        s.phase = AccountPhase::signedOut;
        return s;
    }
};

TEST_F(AccountViewTest, TheChurchEditionNeverAsks)
{
    setState(signedOut());
    auto& k = konto(false);
    settle();
    clock->advance(5);
    settle();
    EXPECT_EQ(engine->count("kontoStand"), 0u);
    EXPECT_FALSE(k.present());
    EXPECT_FALSE(k.signInShow());
}

TEST_F(AccountViewTest, AnEngineWithoutAnAccountShowsNoLoginView)
{
    auto& k = konto();
    ASSERT_TRUE(until([&] { return engine->count("kontoStand") >= 1; }));
    settle();
    EXPECT_FALSE(k.present());
    EXPECT_FALSE(k.signInShow());
}

TEST_F(AccountViewTest, ItAsksOnceASecondAndSignalsOnlyChanges)
{
    setState(signedOut());
    auto& k = konto();
    ASSERT_TRUE(until([&] { return k.present(); }));
    EXPECT_TRUE(k.signInShow());
    QSignalSpy changes(&k, &AccountView::standChanged);
    const auto before = engine->count("kontoStand");
    clock->advance(1);
    ASSERT_TRUE(until([&] { return engine->count("kontoStand") == before + 1; }));
    settle();
    EXPECT_EQ(changes.count(), 0) << "the same state twice redraws nothing";

    auto stand = signedOut();
    stand.phase = AccountPhase::signedIn;
    setState(stand);
    clock->advance(1);
    ASSERT_TRUE(until([&] { return !k.signInShow(); }));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(k.status()["text"].toString(), "angemeldet");
    EXPECT_EQ(k.status()["tone"].toString(), "green");
}

TEST_F(AccountViewTest, ALocalServiceIsNeverCoveredByTheLoginView)
{
    setState(signedOut());
    auto& k = konto();
    ASSERT_TRUE(until([&] { return k.signInShow(); }));
    SessionInfo live;
    live.live = true;
    engine->pushStatus(live);
    ASSERT_TRUE(until([&] { return model->sessionLive(); }));
    EXPECT_FALSE(k.signInShow());
}

TEST_F(AccountViewTest, CancelGoesBackToTheButtonAtOnce)
{
    auto stand = signedOut();
    stand.browserURL = "https://konto.example/konto/app-anmelden?state=x";
    stand.busy = true;
    setState(stand);
    auto& k = konto();
    ASSERT_TRUE(until([&] { return k.signIn()["wartet"].toBool(); }));
    engine->held.insert("kontoAnmeldungAbbrechen");
    k.abbrechen();
    EXPECT_FALSE(k.signIn()["wartet"].toBool()) << "before the engine has answered";
    EXPECT_EQ(k.signIn()["meldung"].toString(), "");
    ASSERT_TRUE(until([&] { return engine->count("kontoAnmeldungAbbrechen") == 1; }));
    stand.browserURL.reset();
    stand.busy = false;
    setState(stand);
    engine->release("kontoAnmeldungAbbrechen", 0);
    ASSERT_TRUE(until([&] { return k.signIn()["knopfAktiv"].toBool(); }));
}

TEST_F(AccountViewTest, TheLoginButtonGoesOffWhenPressed)
{
    setState(signedOut());
    auto& k = konto();
    ASSERT_TRUE(until([&] { return k.present(); }));
    engine->held.insert("kontoAnmelden");
    k.imBrowserAnmelden();
    EXPECT_FALSE(k.signIn()["knopfAktiv"].toBool());
    ASSERT_TRUE(until([&] { return engine->count("kontoAnmelden") == 1; }));
    engine->release("kontoAnmelden", 0);
}

TEST_F(AccountViewTest, ANewerNoticeReplacesTheShownOneAndOKDismissesIt)
{
    auto stand = signedOut();
    stand.phase = AccountPhase::signedIn;
    stand.senderHint = SenderNotice::senderActive("Das iPad sendet.");
    setState(stand);
    auto& k = konto();
    ASSERT_TRUE(until([&] { return k.hinweis()["zeigen"].toBool(); }));
    EXPECT_EQ(k.hinweis()["titel"].toString(), "Ein anderes Gerät sendet gerade");
    QSignalSpy hints(&k, &AccountView::hinweisChanged);
    stand.senderHint = SenderNotice::adopted("Die Website sendet.");
    setState(stand);
    clock->advance(1);
    ASSERT_TRUE(until([&] { return k.hinweis()["text"].toString() == "Die Website sendet."; }));
    EXPECT_EQ(k.hinweis()["titel"].toString(), "Übernommen von der Website");
    EXPECT_EQ(hints.count(), 1);

    engine->held.insert("kontoHinweisBestaetigen");
    k.hintOK();
    EXPECT_FALSE(k.hinweis()["zeigen"].toBool()) << "gone at once";
    ASSERT_TRUE(until([&] { return engine->count("kontoHinweisBestaetigen") == 1; }));
    stand.senderHint.reset();
    setState(stand);
    engine->release("kontoHinweisBestaetigen", 0);
    settle();
    EXPECT_FALSE(k.hinweis()["zeigen"].toBool());
}

TEST_F(AccountViewTest, EveryControlCallsItsOperation)
{
    auto stand = signedOut();
    stand.phase = AccountPhase::signedIn;
    setState(stand);
    auto& k = konto();
    ASSERT_TRUE(until([&] { return k.present(); }));
    k.kundenbereich();
    k.stimmenVerwalten();
    k.glossarBearbeiten();
    k.registrieren();
    k.pruefen();
    k.abmelden();
    k.voiceChoose("en", "eleven:v2");
    k.browserAgainOpen();
    for (const char* call : {"kontoOeffnen bereich", "kontoOeffnen bereich/stimmen", "kontoOeffnen bereich/glossar",
                             "kontoOeffnen konto/registrieren", "kontoPruefen", "kontoAbmelden",
                             "kontoStimmeWaehlen en eleven:v2", "kontoBrowserErneutOeffnen"})
        EXPECT_TRUE(until([&] { return engine->count(call) == 1; })) << call;
}

TEST_F(AccountViewTest, VoiceRowsAreKeyedByLanguage)
{
    auto stand = signedOut();
    stand.phase = AccountPhase::signedIn;
    AccountVoice en;
    en.language = "en";
    en.name = "Englisch";
    en.choiceID = AccountVoice::Choice{"eleven", "v1", "Emma"};
    en.options = std::vector<AccountVoice::Option>{{"standard", "standard", "Ava"}, {"eleven:v1", "eleven", "Emma"}};
    AccountVoice uk;
    uk.language = "uk";
    uk.name = "Ukrainisch";
    stand.voices = {en, uk};
    stand.voiceError = "Stimme nicht gespeichert (Antwort 500).";
    stand.glossaryCount = 12;
    stand.glossaryStandardCount = 0;
    setState(stand);
    auto& k = konto();
    ASSERT_TRUE(until([&] { return k.zeilen().size() == 2; }));
    EXPECT_TRUE(k.zeilen().rows()[0].picker);
    EXPECT_EQ(k.zeilen().rows()[0].chosen, 1);
    EXPECT_FALSE(k.zeilen().rows()[1].picker);
    EXPECT_EQ(k.zeilen().rows()[1].display, "Standardstimme");
    EXPECT_EQ(k.stimmeFehler(), "Stimme nicht gespeichert (Antwort 500).");
    EXPECT_EQ(k.glossar()["anzahl"].toString(), "12");
    EXPECT_FALSE(k.glossar()["standardZeigen"].toBool());
    EXPECT_FALSE(k.noVoices());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
