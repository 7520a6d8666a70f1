// The window's account mirror over a scripted engine: what it reads, when it asks, and what
// each action sends.

#include "app/account/AccountView.hpp"

#include <QSignalSpy>

#include "app/model/AppModelHarness.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

struct AccountViewTest : AppModelFixture {
    AccountView& account(bool kanzelfunk = true)
    {
        auto s = setup();
        s.kanzelfunk = kanzelfunk;
        make(std::move(s));
        return *model->accountObject();
    }
    void setState(AccountState state)
    {
        std::lock_guard lock(engine->mutex);
        engine->account = std::move(state);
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
    auto& k = account(false);
    settle();
    clock->advance(5);
    settle();
    EXPECT_EQ(engine->count("kontoStand"), 0u);
    EXPECT_FALSE(k.present());
    EXPECT_FALSE(k.signInShow());
}

TEST_F(AccountViewTest, AnEngineWithoutAnAccountShowsNoLoginView)
{
    auto& k = account();
    ASSERT_TRUE(until([&] { return engine->count("kontoStand") >= 1; }));
    settle();
    EXPECT_FALSE(k.present());
    EXPECT_FALSE(k.signInShow());
}

TEST_F(AccountViewTest, ItAsksOnceASecondAndSignalsOnlyChanges)
{
    setState(signedOut());
    auto& k = account();
    ASSERT_TRUE(until([&] { return k.present(); }));
    EXPECT_TRUE(k.signInShow());
    QSignalSpy changes(&k, &AccountView::stateChanged);
    const auto before = engine->count("kontoStand");
    clock->advance(1);
    ASSERT_TRUE(until([&] { return engine->count("kontoStand") == before + 1; }));
    settle();
    EXPECT_EQ(changes.count(), 0) << "the same state twice redraws nothing";

    auto state = signedOut();
    state.phase = AccountPhase::signedIn;
    setState(state);
    clock->advance(1);
    ASSERT_TRUE(until([&] { return !k.signInShow(); }));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(k.status()["text"].toString(), "angemeldet");
    EXPECT_EQ(k.status()["tone"].toString(), "green");
}

TEST_F(AccountViewTest, ALocalServiceIsNeverCoveredByTheLoginView)
{
    setState(signedOut());
    auto& k = account();
    ASSERT_TRUE(until([&] { return k.signInShow(); }));
    SessionInfo live;
    live.live = true;
    engine->pushStatus(live);
    ASSERT_TRUE(until([&] { return model->sessionLive(); }));
    EXPECT_FALSE(k.signInShow());
}

TEST_F(AccountViewTest, CancelGoesBackToTheButtonAtOnce)
{
    auto state = signedOut();
    state.browserURL = "https://konto.example/konto/app-anmelden?state=x";
    state.busy = true;
    setState(state);
    auto& k = account();
    ASSERT_TRUE(until([&] { return k.signIn()["waiting"].toBool(); }));
    engine->held.insert("kontoAnmeldungAbbrechen");
    k.cancelSignIn();
    EXPECT_FALSE(k.signIn()["waiting"].toBool()) << "before the engine has answered";
    EXPECT_EQ(k.signIn()["notice"].toString(), "");
    ASSERT_TRUE(until([&] { return engine->count("kontoAnmeldungAbbrechen") == 1; }));
    state.browserURL.reset();
    state.busy = false;
    setState(state);
    engine->release("kontoAnmeldungAbbrechen", 0);
    ASSERT_TRUE(until([&] { return k.signIn()["buttonActive"].toBool(); }));
}

TEST_F(AccountViewTest, TheLoginButtonGoesOffWhenPressed)
{
    setState(signedOut());
    auto& k = account();
    ASSERT_TRUE(until([&] { return k.present(); }));
    engine->held.insert("kontoAnmelden");
    k.signInInBrowser();
    EXPECT_FALSE(k.signIn()["buttonActive"].toBool());
    ASSERT_TRUE(until([&] { return engine->count("kontoAnmelden") == 1; }));
    engine->release("kontoAnmelden", 0);
}

TEST_F(AccountViewTest, ANewerNoticeReplacesTheShownOneAndOKDismissesIt)
{
    auto state = signedOut();
    state.phase = AccountPhase::signedIn;
    state.senderHint = SenderNotice::senderActive("Das iPad sendet.");
    setState(state);
    auto& k = account();
    ASSERT_TRUE(until([&] { return k.notice()["show"].toBool(); }));
    EXPECT_EQ(k.notice()["title"].toString(), "Ein anderes Gerät sendet gerade");
    QSignalSpy hints(&k, &AccountView::noticeChanged);
    state.senderHint = SenderNotice::adopted("Die Website sendet.");
    setState(state);
    clock->advance(1);
    ASSERT_TRUE(until([&] { return k.notice()["text"].toString() == "Die Website sendet."; }));
    EXPECT_EQ(k.notice()["title"].toString(), "Übernommen von der Website");
    EXPECT_EQ(hints.count(), 1);

    engine->held.insert("kontoHinweisBestaetigen");
    k.hintOK();
    EXPECT_FALSE(k.notice()["show"].toBool()) << "gone at once";
    ASSERT_TRUE(until([&] { return engine->count("kontoHinweisBestaetigen") == 1; }));
    state.senderHint.reset();
    setState(state);
    engine->release("kontoHinweisBestaetigen", 0);
    settle();
    EXPECT_FALSE(k.notice()["show"].toBool());
}

TEST_F(AccountViewTest, EveryControlCallsItsOperation)
{
    auto state = signedOut();
    state.phase = AccountPhase::signedIn;
    setState(state);
    auto& k = account();
    ASSERT_TRUE(until([&] { return k.present(); }));
    k.customerArea();
    k.manageVoices();
    k.editGlossary();
    k.signUp();
    k.check();
    k.signOut();
    k.voiceChoose("en", "eleven:v2");
    k.browserAgainOpen();
    for (const char* call : {"kontoOeffnen bereich", "kontoOeffnen bereich/stimmen", "kontoOeffnen bereich/glossar",
                             "kontoOeffnen konto/registrieren", "kontoPruefen", "kontoAbmelden",
                             "kontoStimmeWaehlen en eleven:v2", "kontoBrowserErneutOeffnen"})
        EXPECT_TRUE(until([&] { return engine->count(call) == 1; })) << call;
}

TEST_F(AccountViewTest, VoiceRowsAreKeyedByLanguage)
{
    auto state = signedOut();
    state.phase = AccountPhase::signedIn;
    AccountVoice en;
    en.language = "en";
    en.name = "Englisch";
    en.choiceID = AccountVoice::Choice{"eleven", "v1", "Emma"};
    en.options = std::vector<AccountVoice::Option>{{"standard", "standard", "Ava"}, {"eleven:v1", "eleven", "Emma"}};
    AccountVoice uk;
    uk.language = "uk";
    uk.name = "Ukrainisch";
    state.voices = {en, uk};
    state.voiceError = "Stimme nicht gespeichert (Antwort 500).";
    state.glossaryCount = 12;
    state.glossaryStandardCount = 0;
    setState(state);
    auto& k = account();
    ASSERT_TRUE(until([&] { return k.voiceRows().size() == 2; }));
    EXPECT_TRUE(k.voiceRows().rows()[0].picker);
    EXPECT_EQ(k.voiceRows().rows()[0].chosen, 1);
    EXPECT_FALSE(k.voiceRows().rows()[1].picker);
    EXPECT_EQ(k.voiceRows().rows()[1].display, "Standardstimme");
    EXPECT_EQ(k.voiceError(), "Stimme nicht gespeichert (Antwort 500).");
    EXPECT_EQ(k.glossary()["count"].toString(), "12");
    EXPECT_FALSE(k.glossary()["showStandard"].toBool());
    EXPECT_FALSE(k.noVoices());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
