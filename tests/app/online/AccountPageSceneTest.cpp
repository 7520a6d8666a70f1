// The login view, the sender-conflict bar, the account page and the online-sending card drawn
// in a window over a scripted engine, in the states the technician meets. Each picture is saved
// (the folder in KELVANE_SCREENSHOTS, else "screenshots" in the working folder) and checked by
// the texts its visible items show; peer texts with markup must show their angle brackets.

#include <QDir>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QStringList>
#include <QTest>
#include <functional>

#include "app/account/AccountView.hpp"
#include "app/model/AppModelHarness.hpp"
#include "app/online/PlatformCard.hpp"
#include "app/shell/QmlModule.hpp"
#include "app/support/PageView.hpp"

namespace kelvane::apptest {
namespace KELVANE_FILE_LOCAL {

struct AccountPageScene : AppModelFixture {
    PageView page;

    void SetUp() override
    {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) GTEST_SKIP() << "no GUI application";
        auto s = setup();
        s.kanzelfunk = true;
        make(std::move(s));
    }
    void TearDown() override { page.view.reset(); }

    void setAccountState(AccountState state)
    {
        std::lock_guard lock(engine->mutex);
        engine->account = std::move(state);
    }
    void online(PlatformView a)
    {
        std::lock_guard lock(engine->mutex);
        engine->online = std::move(a);
    }
    // Lets the models read the engine's new state.
    void readBack()
    {
        clock->advance(1.01);
        settle();
    }

    // The account's views need the model alone, not the shell.
    void show(const QString& file, QSize edge, const QVariantMap& properties = {})
    {
        page.showFile(file, edge, {model.get(), nullptr, nullptr, nullptr}, properties);
    }
    // What the engine answered comes back first.
    void picture(const QString& name, const QStringList& expected, const QStringList& missing = {})
    {
        settle();
        page.shoot(name, expected, missing);
    }

    static PlatformView sending()
    {
        PlatformView a;
        a.path = PlatformPath::online;
        a.active = true;
        a.phase = PlatformPhase::running();
        PlatformStatus s;
        s.listenerTotal = 17;
        s.speakerPossible = true;
        s.languages = {
            {"en", "Englisch", "aktiv", 9}, {"uk", "Ukrainisch", "bereit", 0}, {"fa", "Persisch", std::nullopt, 0}};
        s.schedule = ScheduleInfo{"Gottesdienst", std::nullopt};
        a.status = s;
        PlatformSpeaker lenz;
        lenz.id = "s1";
        lenz.name = "Pfarrer Lenz";
        lenz.voiceName = "Daniel";
        lenz.tempo = "ruhig";
        lenz.terms = "Ephraim";
        PlatformSpeaker guest;
        guest.id = "s2";
        guest.name = "Gast <b>Prediger</b>";
        guest.accent = "gb";
        a.speaker = {lenz, guest};
        a.activeSpeaker = "s1";
        a.lastSentences = {{"en", "Grace and peace to you."}, {"uk", "Благодать вам і мир."}};
        a.listenersURL = "https://hoeren.example.org/st-petri?k=42";
        a.listenersDisplay = "hoeren.example.org/st-petri";
        return a;
    }
};

TEST_F(AccountPageScene, LoginViewReadyWaitingAndWithAMessage)
{
    AccountState state;
    state.phase = AccountPhase::signedOut;
    setAccountState(state);
    ASSERT_TRUE(until([&] { return model->accountObject()->signInShow(); }));
    show("pages/account/AccountSignIn.qml", {900, 640}, {{"account", QVariant::fromValue(model->accountObject())}});
    picture("konto-anmelden", {"Kanzelfunk", "Im Browser anmelden", "Noch kein Konto? Registrieren"},
            {"Weiter im Browser"});
    EXPECT_TRUE(page.item("imBrowserAnmelden")->isEnabled());

    state.busy = true;
    setAccountState(state);
    readBack();
    EXPECT_FALSE(page.item("imBrowserAnmelden")->isEnabled()) << "off while a step runs";

    state.browserURL = "https://konto.example.org/konto/app-anmelden?state=x";
    setAccountState(state);
    readBack();
    picture("konto-anmelden-wartet",
            {"Weiter im Browser", "Warte auf den Browser …", "Browser erneut öffnen", "Abbrechen"},
            {"Im Browser anmelden"});

    state.browserURL.reset();
    state.busy = false;
    state.notice = "Diesen Computer kann nur ein Admin der Gemeinde verbinden – bitte frag euren Admin.";
    setAccountState(state);
    readBack();
    picture("konto-anmelden-meldung", {"Im Browser anmelden", "nur ein Admin der Gemeinde"});
}

// Signing in is the view's default action: Return starts it with the focus anywhere in the
// window, and does nothing while a step runs.
TEST_F(AccountPageScene, ReturnStartsTheSignInWhereverTheFocusIs)
{
    AccountState state;
    state.phase = AccountPhase::signedOut;
    setAccountState(state);
    ASSERT_TRUE(until([&] { return model->accountObject()->signInShow(); }));
    show("pages/account/AccountSignIn.qml", {900, 640}, {{"account", QVariant::fromValue(model->accountObject())}});
    page.view->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.view.get()));
    ASSERT_FALSE(page.item("imBrowserAnmelden")->hasActiveFocus());
    QTest::keyClick(page.view.get(), Qt::Key_Return);
    ASSERT_TRUE(until([&] { return engine->count("kontoAnmelden") == 1; }));
    settle();
    state.busy = true;
    setAccountState(state);
    readBack();
    ASSERT_FALSE(page.item("imBrowserAnmelden")->isEnabled());
    QTest::keyClick(page.view.get(), Qt::Key_Enter);
    settle();
    EXPECT_EQ(engine->count("kontoAnmelden"), 1u);
    state.busy = false;
    setAccountState(state);
    readBack();
    QTest::keyClick(page.view.get(), Qt::Key_Enter);
    ASSERT_TRUE(until([&] { return engine->count("kontoAnmelden") == 2; }));
}

// An engine without an account (the demonstration) answers at once: the page says so and
// offers nothing that would do nothing.
TEST_F(AccountPageScene, AnEngineWithoutAnAccountIsNoEndlessCheck)
{
    show("pages/AccountPage.qml", {900, 760});
    ASSERT_TRUE(until([&] { return model->accountObject()->withoutAccount(); }));
    picture("konto-seite-demo", {"in der Demo ohne Konto", "Noch keine Stimmen-Auswahl geladen."}, {"wird geprüft"});
    for (const char* button : {"jetztPruefen", "kundenbereich", "abmelden", "stimmenVerwalten", "glossarBearbeiten"})
        EXPECT_FALSE(page.item(button)->isEnabled()) << button;
}

TEST_F(AccountPageScene, TheConflictBarTakesNoRoomWithoutANotice)
{
    AccountState state;
    state.phase = AccountPhase::signedIn;
    setAccountState(state);
    ASSERT_TRUE(until([&] { return model->accountObject()->present(); }));
    show("pages/account/AccountHintStrip.qml", {900, 80}, {{"account", QVariant::fromValue(model->accountObject())}});
    EXPECT_FALSE(page.root()->isVisible());
    EXPECT_EQ(page.root()->implicitHeight(), 0);

    state.senderHint = SenderNotice::senderActive("Das <i>iPad</i> im Saal sendet gerade für St. Petri.");
    setAccountState(state);
    readBack();
    EXPECT_TRUE(page.root()->isVisible());
    picture("konto-hinweisleiste", {"Ein anderes Gerät sendet gerade", "Das <i>iPad</i> im Saal", "OK"});
    state.senderHint = SenderNotice::adopted("Die Sendung läuft jetzt über die Website.");
    setAccountState(state);
    readBack();
    picture("konto-hinweisleiste-uebernommen", {"Übernommen von der Website", "über die Website"},
            {"Ein anderes Gerät"});
}

TEST_F(AccountPageScene, AccountPageWithVoicesAndGlossary)
{
    AccountState state;
    state.phase = AccountPhase::signedIn;
    AccountVoice en;
    en.language = "en";
    en.name = "Englisch";
    en.choiceID = AccountVoice::Choice{"eleven", "v1", "Emma"};
    en.options = std::vector<AccountVoice::Option>{{"standard", "standard", "Ava"}, {"eleven:v1", "eleven", "Emma"}};
    AccountVoice de;
    de.language = "de";
    de.name = "Deutsch <Predigt>";
    de.choiceID = AccountVoice::Choice{"klon", "k1", "Stimme von Pfarrer Lenz"};
    de.options = std::vector<AccountVoice::Option>{{"standard", "standard", "Anna"},
                                                   {"klon:k1", "klon", "Stimme von Pfarrer Lenz"}};
    AccountVoice uk;
    uk.language = "uk";
    uk.name = "Ukrainisch";
    uk.choiceID = AccountVoice::Choice{"fliessend", "azure:uk-Polina", "Polina"};
    state.voices = {en, de, uk};
    state.glossaryCount = 48;
    state.glossaryStandardCount = 31;
    setAccountState(state);
    ASSERT_TRUE(until([&] { return model->accountObject()->voiceRows().size() == 3; }));
    show("pages/AccountPage.qml", {900, 760});
    picture("konto-seite",
            {"angemeldet", "Jetzt prüfen", "Kundenbereich öffnen …", "Abmelden", "Deutsch <Predigt>",
             "Stimme von Pfarrer Lenz", "Polina", "nur online", "Begriffe aus dem Konto", "48",
             "davon Standard-Glossar", "31"},
            {"Noch keine Stimmen-Auswahl geladen."});
    // The pickers are as wide as their longest entry, in the field and in the open list.
    // The rows are a Repeater's items: below the page as items, not as its QObject children.
    QList<QQuickItem*> choices;
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (item->objectName() == "stimmWahl") choices << item;
        for (auto* kind : item->childItems()) collect(kind);
    };
    collect(page.root());
    int pickers = 0;
    for (auto* choice : choices) {
        if (!choice->isVisible()) continue;
        ++pickers;
        auto* field = choice->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(field, nullptr);
        EXPECT_FALSE(field->property("truncated").toBool()) << field->property("text").toString().toStdString();
        auto* rowList = choice->property("popup").value<QObject*>();
        ASSERT_NE(rowList, nullptr);
        rowList->setProperty("visible", true);
        page.settle();
        auto* content = rowList->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(content, nullptr);
        // The list's rows are items below it, not its QObject children.
        int entries = 0;
        std::function<void(QQuickItem*)> check = [&](QQuickItem* item) {
            const QVariant shortened = item->property("truncated");
            if (shortened.isValid() && item->isVisible()) {
                ++entries;
                EXPECT_FALSE(shortened.toBool()) << item->property("text").toString().toStdString();
            }
            for (auto* kind : item->childItems()) check(kind);
        };
        check(content);
        EXPECT_GE(entries, 2);
        if (pickers == 2) page.shoot("konto-seite-stimmwahl", {"Stimme von Pfarrer Lenz"});
        rowList->setProperty("visible", false);
        page.settle();
    }
    EXPECT_EQ(pickers, 2);

    state.voices.clear();
    state.voiceError = "Stimme nicht gespeichert (Antwort 500).";
    state.glossaryCount.reset();
    state.glossaryStandardCount.reset();
    state.phase = AccountPhase::checking;
    setAccountState(state);
    readBack();
    picture("konto-seite-leer",
            {"wird geprüft …", "Noch keine Stimmen-Auswahl geladen.", "Stimme nicht gespeichert", "\u2013"},
            {"davon Standard-Glossar"});
}

TEST_F(AccountPageScene, OnlineCardInEachState)
{
    AccountState state;
    state.phase = AccountPhase::signedIn;
    setAccountState(state);
    PlatformView local;
    online(local);
    show("pages/online/PlatformCard.qml", {760, 700}, {{"cardModel", QVariant::fromValue(model->onlineObject())}});
    ASSERT_TRUE(until([&] { return model->onlineObject()->present(); }));
    picture("karte-lokal",
            {"Lokal – dieser Computer", "Online über das Konto", "Handys im WLAN hören direkt an diesem Computer."},
            {"Online senden"});

    PlatformView off;
    off.path = PlatformPath::online;
    ScheduleEvent t;
    t.name = "Abendgottesdienst";
    t.startTimeOfDay = "18:00";
    t.endTimeOfDay = "19:30";
    off.event = t;
    online(off);
    readBack();
    picture("karte-aus-mit-termin",
            {"Nächste Sendung: Abendgottesdienst · 18:00–19:30", "Geplante Sendung selbst starten",
             "Stimme je Sprache: Seite Konto (gilt ab dem Start).", "Online senden"},
            {"Ton an die Übersetzung", "Verbindet"});
    EXPECT_TRUE(page.item("onlineSenden")->isEnabled());

    auto connects = off;
    connects.event.reset();
    connects.active = true;
    connects.phase = PlatformPhase::connects();
    online(connects);
    readBack();
    picture("karte-verbindet", {"Verbindet mit dem Konto …", "Online-Sendung beenden", "Automatisch"});

    auto running = sending();
    online(running);
    readBack();
    picture("karte-laeuft",
            {"Online live · 17 Handys", "Englisch: Stimme · 9 hören · Ukrainisch: Stimme bereit",
             "Geplant: Gottesdienst", "Pfarrer Lenz", "Gast <b>Prediger</b>", "Begriffe & Hinweise",
             "EN · Grace and peace to you.", "hoeren.example.org/st-petri", "Kopieren", "Ton an die Übersetzung",
             "Sprechtempo", "Im Konto bearbeiten"},
            {"Online senden"});

    auto disconnected = running;
    disconnected.phase = PlatformPhase::disconnected(1000);
    disconnected.now = 1012.4;
    online(disconnected);
    readBack();
    picture("karte-getrennt", {"Verbindung weg seit 12 s – verbindet neu …"});

    PlatformView failed;
    failed.path = PlatformPath::online;
    failed.phase =
        PlatformPhase::error("Gerade sendet schon ein anderes Gerät dieser Gemeinde. Bitte dort zuerst stoppen.");
    failed.notice = "Verbindung zum Konto länger weg – läuft lokal weiter (Handys im WLAN).";
    online(failed);
    readBack();
    picture("karte-fehler", {"Gerade sendet schon ein anderes Gerät", "läuft lokal weiter", "Online senden"});
}

TEST_F(AccountPageScene, TheStartButtonExplainsWhyItIsOff)
{
    AccountState state;
    state.phase = AccountPhase::signedOut;
    setAccountState(state);
    PlatformView off;
    off.path = PlatformPath::online;
    online(off);
    ASSERT_TRUE(until([&] { return model->accountObject()->present(); }));
    show("pages/online/PlatformCard.qml", {760, 400}, {{"cardModel", QVariant::fromValue(model->onlineObject())}});
    ASSERT_TRUE(until([&] { return model->onlineObject()->present(); }));
    settle();
    picture("karte-abgemeldet", {"Zuerst im Konto anmelden."});
    EXPECT_FALSE(page.item("onlineSenden")->isEnabled());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane::apptest
