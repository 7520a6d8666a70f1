// The account model against the fake platform over TLS: the token in the secrets layer and its
// publication, the refresh, sign-out with revocation, signed links, the sender notice, the voice
// choice, the glossary sync and the browser sign-in with its errors, time on a manual clock.

#include "core/platform_client/AccountModel.hpp"

#include <chrono>
#include <map>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/url/parse.hpp>
#include <gtest/gtest.h>

#include "core/edition/Edition.hpp"
#include "core/platform_client/AccountGlossary.hpp"
#include "core/platform_client/BrowserSignIn.hpp"
#include "core/speakers/Pronunciation.hpp"
#include "core/util/JSON.hpp"
#include "core/util/NotificationCenter.hpp"
#include "fakes/FakeLiveSessionPort.hpp"
#include "fakes/FakePlatform.hpp"
#include "fakes/FakeSecretStore.hpp"
#include "fakes/ManualClock.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// The model on a strand of a context this thread runs, with the fake platform, a keychain that
// can refuse, a session and a manual clock.
struct AccountModelRig {
    // `basis`: the platform's address where it is not the fake's (one that does not answer).
    explicit AccountModelRig(bool kanzelfunk = true, std::map<std::string, std::string> env = {},
                             std::optional<std::string> basis = std::nullopt)
        : umgebung(std::move(env)), strand(asio::make_strand(io))
    {
        Edition::setAccountAccess(std::nullopt);
        sitzung = std::make_shared<test::FakeLiveSessionPort>();
        AccountModelOptions o;
        o.basis = boost::urls::url(basis.value_or(platform.url("/")));
        o.http = HTTPClient({.trustedCaPem = platform.certificatePEM()});
        o.store = store;
        o.uhr = uhr;
        o.browserOpen = [this](const std::string& url) { opened.push_back(url); };
        o.umgebung = [this](const std::string& name) -> std::optional<std::string> {
            auto it = umgebung.find(name);
            if (it == umgebung.end()) return std::nullopt;
            return it->second;
        };
        o.sitzung = [this]() -> LiveSessionPortPtr { return sitzung; };
        o.log = [this](const std::string& zeile) { logRows.push_back(zeile); };
        o.stderrRow = [this](const std::string& zeile) { stderrRows.push_back(zeile); };
        o.kanzelfunk = kanzelfunk;
        o.geraetename = "Kirchen-PC";
        model = AccountModel::create(strand, std::move(o));
    }
    ~AccountModelRig()
    {
        model->beenden();
        io.run_for(50ms);
        Edition::setAccountAccess(std::nullopt);
    }

    template <class T> T run(asio::awaitable<T> task) { return test::runOnToEnd(io, std::move(task)); }
    void run(asio::awaitable<void> task) { test::runOnToEnd(io, std::move(task)); }
    template <class P> bool runUntil(P pred, std::chrono::milliseconds grenze = 10s)
    {
        return test::runOnUntil(io, pred, grenze);
    }
    AccountModel::State stand() { return run(model->stand()); }
    std::size_t anfragen(std::string_view pfad)
    {
        std::size_t n = 0;
        for (const auto& r : platform.requests())
            if (r.target.starts_with(pfad)) ++n;
        return n;
    }

    test::FakePlatform platform;
    std::map<std::string, std::string> umgebung;
    std::shared_ptr<test::FakeSecretStore> store = std::make_shared<test::FakeSecretStore>();
    std::shared_ptr<test::ManualClock> uhr = std::make_shared<test::ManualClock>();
    std::shared_ptr<test::FakeLiveSessionPort> sitzung;
    std::vector<std::string> opened, logRows, stderrRows;
    asio::io_context io;
    asio::strand<asio::io_context::executor_type> strand;
    AccountModelPtr model;
};

const std::string gutAccess = "kfa_fake-zugang";

TEST(AccountModel, ConstructionSendsNothingAndReadsNoKeychain)
{
    AccountModelRig rig;
    const auto s = rig.stand();
    EXPECT_EQ(s.zustand, AccountModel::Phase::pruefe);
    EXPECT_TRUE(s.stimmen.empty());
    EXPECT_FALSE(s.glossarAnzahl || s.browserURL || s.meldung || s.senderHint || s.stimmeFehler);
    EXPECT_FALSE(s.arbeitet);
    EXPECT_TRUE(rig.platform.requests().empty());
    EXPECT_EQ(rig.store->finds.load(), 0);
}

TEST(AccountModel, StartedTwiceRefreshesOnceAndAgainAfterFifteenMinutes)
{
    AccountModelRig rig;
    rig.store->items().replace(AccountModel::service, AccountModel::konto, "x", gutAccess);
    rig.run(rig.model->starten());
    rig.run(rig.model->starten());
    ASSERT_TRUE(rig.runUntil([&] { return rig.anfragen("/api/v1/glossar/") >= 1; }));
    EXPECT_EQ(rig.stand().zustand, AccountModel::Phase::angemeldet);
    EXPECT_EQ(Edition::accountAccess(), gutAccess);
    EXPECT_EQ(rig.anfragen("/api/v1/stimmen/auswahl"), 1u);
    ASSERT_TRUE(rig.runUntil([&] { return rig.uhr->nextWait() > 0; }));
    EXPECT_EQ(rig.uhr->waiting(), std::vector<double>{900});
    rig.uhr->advance(900);
    ASSERT_TRUE(rig.runUntil([&] { return rig.anfragen("/api/v1/stimmen/auswahl") == 2; }));
}

TEST(AccountModel, TheChurchEditionStaysIdle)
{
    AccountModelRig rig(false);
    rig.store->items().replace(AccountModel::service, AccountModel::konto, "x", gutAccess);
    rig.run(rig.model->starten());
    rig.run(rig.model->pruefen());
    EXPECT_EQ(rig.stand().zustand, AccountModel::Phase::pruefe);
    EXPECT_EQ(rig.store->finds.load(), 0);
    EXPECT_FALSE(Edition::accountAccess());
}

TEST(AccountModel, TheTestTokenSignsInWithAnEmptyKeychainAndAnEmptyOneIsIgnored)
{
    {
        AccountModelRig rig(true, {{"KF_TEST_ZUGANG", gutAccess}});
        rig.run(rig.model->pruefen());
        EXPECT_EQ(rig.stand().zustand, AccountModel::Phase::angemeldet);
    }
    {
        AccountModelRig rig(true, {{"KF_TEST_ZUGANG", ""}});
        rig.run(rig.model->pruefen());
        EXPECT_EQ(rig.stand().zustand, AccountModel::Phase::signedOut);
    }
}

TEST(AccountModel, ASignInWhosePlatformDoesNotAnswerSaysSo)
{
    {
        AccountModelRig rig(true, {{"KF_TEST_ZUGANG", gutAccess}}, "https://127.0.0.1:1/");
        rig.run(rig.model->pruefen());
        const auto s = rig.stand();
        EXPECT_EQ(s.zustand, AccountModel::Phase::angemeldet);
        EXPECT_TRUE(s.unreachable);
    }
    {
        AccountModelRig rig(true, {{"KF_TEST_ZUGANG", gutAccess}});
        rig.run(rig.model->pruefen());
        EXPECT_FALSE(rig.stand().unreachable);
    }
}

TEST(AccountModel, AKeychainThatRefusesToReadCountsAsSignedOutAndIsAskedOnce)
{
    AccountModelRig rig;
    rig.store->refuseReads = true;
    rig.run(rig.model->pruefen());
    rig.run(rig.model->pruefen());
    EXPECT_EQ(rig.stand().zustand, AccountModel::Phase::signedOut);
    EXPECT_EQ(rig.store->finds.load(), 1);
}

TEST(AccountModel, TokensAreTrimmedCheckedAndStored)
{
    const std::string wrong = "Das ist kein App-Zugang. Er beginnt mit „kfa_“ – im Konto unter Profil › Zugänge › "
                              "„Mac-App“ anlegen.";
    struct Fall {
        std::string input;
        bool refuseWrites;
        std::optional<std::string> saved;
        std::optional<std::string> meldung;
    };
    const std::vector<Fall> cases = {
        {"  " + gutAccess + "\n", false, gutAccess, std::nullopt},
        {"kfa_12345678", false, std::nullopt, wrong},
        {"kfa_123456789", false, "kfa_123456789", std::nullopt},
        {"kfx_fake-zugang-lang", false, std::nullopt, wrong},
        {gutAccess, true, std::nullopt, "Der Zugang konnte nicht im Schlüsselbund gespeichert werden."},
    };
    for (const auto& fall : cases) {
        SCOPED_TRACE(fall.input);
        AccountModelRig rig;
        rig.store->refuseWrites = fall.refuseWrites;
        rig.run(rig.model->accessSet(fall.input));
        const auto s = rig.stand();
        EXPECT_EQ(s.meldung, fall.meldung);
        EXPECT_FALSE(s.arbeitet);
        const auto item = rig.store->items().find(AccountModel::service, std::string(AccountModel::konto));
        EXPECT_EQ(item.data, fall.saved);
        EXPECT_EQ(s.zustand, fall.saved ? AccountModel::Phase::angemeldet : AccountModel::Phase::pruefe);
        EXPECT_EQ(Edition::accountAccess(), fall.saved);
    }
}

TEST(AccountModel, SignOutRevokesDeletesAndUnpublishesTheToken)
{
    AccountModelRig rig;
    rig.run(rig.model->accessSet(gutAccess));
    ASSERT_EQ(Edition::accountAccess(), gutAccess);
    rig.run(rig.model->abmelden());
    EXPECT_EQ(rig.platform.revokedAccesses(), std::vector<std::string>{gutAccess});
    EXPECT_EQ(rig.store->items().find(AccountModel::service, std::nullopt).status, SecretStatus::notFound);
    EXPECT_FALSE(Edition::accountAccess());
    const auto s = rig.stand();
    EXPECT_EQ(s.zustand, AccountModel::Phase::signedOut);
    EXPECT_TRUE(s.stimmen.empty());
    EXPECT_FALSE(s.glossarAnzahl);
    for (const auto& zeile : rig.logRows) EXPECT_EQ(zeile.find(gutAccess), std::string::npos) << zeile;
}

TEST(AccountModel, SignOutWithoutATokenSendsNothing)
{
    AccountModelRig rig;
    rig.run(rig.model->abmelden());
    EXPECT_TRUE(rig.platform.requests().empty());
    EXPECT_EQ(rig.stand().zustand, AccountModel::Phase::signedOut);
}

TEST(AccountModel, PagesOpenSignedInOnlyWhereThePathAllowsIt)
{
    struct Fall {
        std::string pfad;
        bool angemeldet;
        bool isSigned;
    };
    const std::vector<Fall> cases = {
        {"bereich", true, true},          {"bereich/stimmen", true, true},  {"bereich/stimmen", false, false},
        {"bereich/a/b/c/d", true, false}, {"bereich/Stimmen", true, false}, {"konto/registrieren", true, false},
    };
    for (const auto& fall : cases) {
        SCOPED_TRACE(fall.pfad);
        AccountModelRig rig;
        if (fall.angemeldet) Edition::setAccountAccess(gutAccess);
        rig.run(rig.model->open(fall.pfad));
        ASSERT_EQ(rig.opened.size(), 1u);
        if (fall.isSigned)
            EXPECT_NE(rig.opened[0].find("/konto/mac-anmeldung?code=kfw_"), std::string::npos) << rig.opened[0];
        else
            EXPECT_EQ(rig.opened[0], rig.platform.url("/" + fall.pfad));
    }
}

TEST(AccountModel, TheSenderNoticeIsKeptAndOtherObjectsAreIgnored)
{
    AccountModelRig rig;
    rig.run(rig.model->starten());
    NotificationCenter::defaultCenter().post(SenderNotice::notificationName, std::string("kein Hinweis"));
    rig.io.run_for(10ms);
    EXPECT_FALSE(rig.stand().senderHint);
    const auto meldung = SenderNotice::adopted("Im Browser übernommen.");
    NotificationCenter::defaultCenter().post(SenderNotice::notificationName, meldung);
    ASSERT_TRUE(rig.runUntil([&] { return rig.stand().senderHint.has_value(); }));
    EXPECT_EQ(rig.stand().senderHint, meldung);
    rig.run(rig.model->hintConfirm());
    EXPECT_FALSE(rig.stand().senderHint);
}

TEST(AccountModel, VoicesLoadOneByOneAndASaveReportsItsStatusAndReloads)
{
    AccountModelRig rig;
    rig.platform.setVoices(
        R"({"auswahl":[{"sprache":"en","name":"Englisch","wahl":{},"standard":{"id":"s1","anzeigeName":"Emma"},)"
        R"("optionen":[{"wahl":"standard","art":"standard"},{"wahl":"klon:1","art":"klon"}],"aktuell":"standard"},)"
        R"({"sprache":"fr"},{"sprache":"uk","name":"Ukrainisch"}]})",
        409);
    rig.run(rig.model->accessSet(gutAccess));
    auto s = rig.stand();
    ASSERT_EQ(s.stimmen.size(), 2u);
    EXPECT_EQ(s.stimmen[0].anzeige(), "Emma (Standard)");
    EXPECT_EQ(s.stimmen[1].anzeige(), "Standardstimme");
    EXPECT_EQ(s.stimmen[0].optionen->at(0).anzeige(), "Standardstimme");
    EXPECT_EQ(s.stimmen[0].optionen->at(1).anzeige(), "Stimme von ");

    const std::vector<std::pair<int, std::optional<std::string>>> cases = {
        {409, "Diese Stimme ist noch nicht freigegeben."},
        {403, "Dieser Computer darf die Stimme nicht ändern – bitte im Kundenbereich wählen."},
        {500, "Stimme konnte nicht gespeichert werden (500)."},
        {200, std::nullopt},
    };
    for (const auto& [status, text] : cases) {
        rig.platform.setVoices(R"({"auswahl":[]})", status);
        const auto vorher = rig.anfragen("/api/v1/stimmen/auswahl");
        rig.run(rig.model->voiceChoose("en", "klon:1"));
        EXPECT_EQ(rig.stand().stimmeFehler, text) << status;
        // The PUT and the reload.
        EXPECT_EQ(rig.anfragen("/api/v1/stimmen/auswahl"), vorher + 2);
    }
    EXPECT_TRUE(rig.stand().stimmen.empty());
    EXPECT_EQ(rig.platform.voicesChosen().back(), (std::pair<std::string, std::string>{"en", "klon:1"}));

    // An empty choice sends nothing.
    const auto vorher = rig.anfragen("/api/v1/stimmen/auswahl");
    rig.run(rig.model->voiceChoose("en", ""));
    EXPECT_EQ(rig.anfragen("/api/v1/stimmen/auswahl"), vorher);
}

TEST(AccountGlossary, ContextsMergeIntoOneEntryPerTermWhateverTheCase)
{
    AccountGlossary g;
    ASSERT_TRUE(g.contextAdd(
        "en",
        R"({"eintraege":[{"quelle":"standard","begriff":"Abendmahl","ziel":"Lord's Supper","fehlhoerer":["Abend mal"]},)"
        R"({"quelle":"gemeinde","begriff":"Petrikirche","ziel":"","notiz":"unsere Kirche"},)"
        R"({"quelle":"gemeinde","begriff":"Taufe Lena","ziel":"Lena's baptism","nurGottesdienst":true}],)"
        R"("aussprache":{"Petri":"Peetri"}})"));
    ASSERT_TRUE(g.contextAdd(
        "fr",
        R"({"eintraege":[{"quelle":"standard","begriff":"ABENDMAHL","ziel":"Sainte Cène","notiz":"anders"},)"
        R"({"quelle":"gemeinde","begriff":"Petrikirche","ziel":"Église Saint-Pierre","nurGottesdienst":true}]})"));
    EXPECT_FALSE(g.contextAdd("es", R"({"eintraege":[{"quelle":"x","begriff":3,"ziel":""}]})"));
    const auto e = g.eintraege();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].term, "Abendmahl");
    EXPECT_EQ(e[0].group, "Konto");
    EXPECT_EQ(e[0].translations, (std::map<std::string, std::string>{{"en", "Lord's Supper"}, {"fr", "Sainte Cène"}}));
    EXPECT_EQ(e[0].note, "");
    ASSERT_EQ(e[0].misheard.size(), 1u);
    EXPECT_EQ(e[0].misheard[0].heard, "Abend mal");
    EXPECT_EQ(e[1].translations.size(), 0u);
    EXPECT_EQ(e[1].note, "unsere Kirche");
    EXPECT_EQ(g.standardCount(), 1u);
    EXPECT_EQ(g.pronunciation().at("en").at("Petri"), "Peetri");
}

TEST(AccountGlossary, TheTermListSkipsDeletedAndSingleServiceTermsAndFailsAsAWhole)
{
    AccountGlossary g;
    EXPECT_FALSE(g.termsAdd(R"({"begriffe":[{"begriff":"A"}],"anderes":5})"));
    EXPECT_TRUE(g.eintraege().empty());
    ASSERT_TRUE(g.termsAdd(R"({"begriffe":[{"begriff":"Gnade","uebersetzungen":{"en":"grace"}},{"begriff":"gnade"},)"
                           R"({"begriff":"Alt","geloescht":true},{"begriff":"Heute","gottesdienstId":"g1"}]})"));
    const auto e = g.eintraege();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].translations.at("en"), "grace");
}

TEST(AccountGlossary, OwnEntriesStayAndShadowAccountTerms)
{
    GlossaryEntry eigen{"abendmahl", {{"en", "Communion"}}, "", "Namen", std::nullopt, "", {}, false};
    GlossaryEntry altAccount = AccountGlossary::eintrag("Altbegriff", "", {});
    const auto konto = std::vector<GlossaryEntry>{AccountGlossary::eintrag("Abendmahl", "", {}),
                                                  AccountGlossary::eintrag("Gnade", "", {})};
    const auto out = AccountGlossary::merge({altAccount, eigen}, konto);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], eigen);
    EXPECT_EQ(out[1].term, "Gnade");
}

TEST(AccountModel, TheGlossarySyncWritesOnceKeepsOwnEntriesAndAFailedSyncChangesNothing)
{
    AccountModelRig rig;
    rig.sitzung->languagesValue = {"de", {"en", "fr"}};
    GlossaryEntry eigen{"Gnade", {{"en", "mercy"}}, "", "", std::nullopt, "", {}, false};
    rig.sitzung->glossar = {eigen};
    rig.platform.setGlossaryContext(
        "en", 200,
        R"({"eintraege":[{"quelle":"standard","begriff":"Abendmahl","ziel":"Lord's Supper"},)"
        R"({"quelle":"gemeinde","begriff":"gnade","ziel":"grace"}],"aussprache":{"Petri":"Peetri"}})");
    rig.platform.setGlossaryContext("fr", 500, "{}");
    rig.run(rig.model->accessSet(gutAccess));
    auto s = rig.stand();
    EXPECT_EQ(s.glossarAnzahl, 2);
    EXPECT_EQ(s.glossaryStandardCount, 1);
    ASSERT_EQ(rig.sitzung->glossar.size(), 2u);
    EXPECT_EQ(rig.sitzung->glossar[0], eigen);
    EXPECT_EQ(rig.sitzung->glossar[1].term, "Abendmahl");
    EXPECT_EQ(rig.sitzung->glossaryWritten, 1);
    EXPECT_EQ(AccountPronunciation::alle().at("en").at("Petri"), "Peetri");
    EXPECT_EQ(rig.anfragen("/api/v1/glossar/begriffe"), 0u);

    // The same account data again: nothing is written.
    rig.run(rig.model->pruefen());
    EXPECT_EQ(rig.sitzung->glossaryWritten, 1);

    // Every context and the term list fail: the local glossary stays as it was.
    rig.platform.setGlossaryContext("en", 503, "{}");
    rig.platform.setTerms(500, "{}");
    const auto vorher = rig.sitzung->glossar;
    rig.run(rig.model->pruefen());
    EXPECT_EQ(rig.sitzung->glossar, vorher);
    EXPECT_EQ(rig.sitzung->glossaryWritten, 1);
    EXPECT_EQ(rig.stand().glossarAnzahl, 2);
    EXPECT_EQ(rig.anfragen("/api/v1/glossar/begriffe"), 1u);
}

TEST(AccountModel, AGlossaryAnswerBeyondTheLimitIsRefusedEvenWhereItsCutWouldRead)
{
    AccountModelRig rig;
    rig.sitzung->languagesValue = {"de", {"en"}};
    // Valid JSON, then space beyond the 4 MiB an answer may hold: the cut would still parse.
    rig.platform.setGlossaryContext(
        "en", 200,
        R"({"eintraege":[{"quelle":"standard","begriff":"Abendmahl","ziel":"Lord's Supper"}]})" +
            std::string(5 * 1024 * 1024, ' '));
    rig.run(rig.model->accessSet(gutAccess));
    EXPECT_TRUE(rig.sitzung->glossar.empty());
    EXPECT_EQ(rig.stand().glossarAnzahl, 0);
    EXPECT_EQ(rig.sitzung->glossaryWritten, 0);
}

TEST(AccountModel, WithoutTargetLanguagesOnlyTheTermListIsAsked)
{
    AccountModelRig rig;
    rig.sitzung->languagesValue = {"de", {}};
    rig.platform.setTerms(200, R"({"begriffe":[{"begriff":"Segen","uebersetzungen":{"en":"blessing"}}]})");
    rig.run(rig.model->accessSet(gutAccess));
    EXPECT_EQ(rig.anfragen("/api/v1/glossar/kontext"), 0u);
    ASSERT_EQ(rig.sitzung->glossar.size(), 1u);
    EXPECT_EQ(rig.sitzung->glossar[0].translations.at("en"), "blessing");
    EXPECT_EQ(rig.stand().glossaryStandardCount, 0);
}

// What the browser does with the sign-in page: follows its "Anmelden" (or "Abbrechen") link to
// the loopback receiver and reads where it is sent on.
std::optional<std::string> browserFollows(const std::string& seite, const std::string& link, const HTTPClient& web)
{
    auto parsed = boost::urls::parse_uri(seite);
    if (!parsed) return std::nullopt;
    boost::asio::io_context io;
    std::optional<std::string> ziel;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            HTTPRequest r{.url = seite};
            HTTPResponse page = co_await web.fetch(r);
            const std::string marker = "id=\"" + link + "\" href=\"";
            auto a = page.body.find(marker);
            if (a == std::string::npos) co_return;
            a += marker.size();
            std::string href = page.body.substr(a, page.body.find('"', a) - a);
            for (std::size_t p; (p = href.find("&amp;")) != std::string::npos;) href.replace(p, 5, "&");
            HTTPClient local;
            HTTPRequest rueck{.url = href};
            HTTPResponse antwort = co_await local.fetch(rueck);
            ziel = antwort.headers.get("location").value_or("status " + std::to_string(antwort.status));
        },
        asio::detached);
    io.run();
    return ziel;
}

struct SignInCase {
    std::string name;
    std::vector<std::pair<int, std::string>> answers;
    std::string link = "anmelden";
    std::optional<std::string> meldung;
    bool angemeldet = false;
    std::size_t tausche = 1;
    std::vector<double> pausen{};
};

TEST(AccountModel, BrowserSignInAndItsErrors)
{
    const std::vector<SignInCase> cases = {
        {"ok", {}, "anmelden", std::nullopt, true, 1, {}},
        {"503 zweimal, dann ok", {{503, "{}"}, {503, "{}"}}, "anmelden", std::nullopt, true, 3, {2, 2}},
        {"503 dreimal",
         {{503, "{}"}, {503, "{}"}, {503, R"({"fehler":{"code":"wartung","nachricht":"Wartung bis 10 Uhr"}})"}},
         "anmelden",
         "Anmeldung fehlgeschlagen (Wartung bis 10 Uhr).",
         false,
         3,
         {2, 2}},
        {"abgelaufen",
         {{400, R"({"fehler":{"code":"abgelaufen"}})"}},
         "anmelden",
         "Die Anmeldung hat zu lange gedauert. Bitte noch einmal „Im Browser anmelden“ klicken.",
         false},
        {"429", {{429, "{}"}}, "anmelden", "Zu viele Anmeldeversuche. Bitte eine Minute warten.", false},
        {"200 leer", {{200, "{}"}}, "anmelden", "Anmeldung fehlgeschlagen (Antwort 200).", false},
        {"abgebrochen",
         {},
         "abbrechen",
         "Die Anmeldung im Browser wurde nicht abgeschlossen. Bitte noch einmal versuchen.",
         false,
         0},
    };
    for (const auto& fall : cases) {
        SCOPED_TRACE(fall.name);
        AccountModelRig rig(true, {{"KF_TEST_ANMELDEN", "1"}});
        rig.platform.setTokenAnswers(fall.answers);
        rig.run(rig.model->imBrowserAnmelden());
        ASSERT_TRUE(rig.runUntil([&] { return !rig.opened.empty(); }));
        auto s = rig.stand();
        EXPECT_TRUE(s.arbeitet);
        ASSERT_TRUE(s.browserURL);
        EXPECT_EQ(*s.browserURL, rig.opened[0]);
        EXPECT_EQ(rig.stderrRows, std::vector<std::string>{"KF-Anmeldeadresse: " + *s.browserURL + "\n"});
        std::optional<std::string> ziel;
        std::thread browser([&] {
            ziel =
                browserFollows(*s.browserURL, fall.link, HTTPClient({.trustedCaPem = rig.platform.certificatePEM()}));
        });
        // The pauses between tries go by on the manual clock.
        rig.runUntil([&] {
            if (rig.uhr->nextWait() > 0) rig.uhr->advance(rig.uhr->nextWait());
            return !rig.stand().arbeitet;
        });
        browser.join();
        s = rig.stand();
        EXPECT_FALSE(s.arbeitet);
        EXPECT_FALSE(s.browserURL);
        EXPECT_EQ(s.meldung, fall.meldung);
        EXPECT_EQ(s.zustand == AccountModel::Phase::angemeldet, fall.angemeldet);
        EXPECT_EQ(rig.anfragen("/api/v1/auth/app/token"), fall.tausche);
        EXPECT_EQ(ziel, std::string(
                            BrowserSignIn::doneURL(boost::urls::url(rig.platform.url("/")), fall.angemeldet).buffer()));
        EXPECT_EQ(rig.platform.signIns().at(0).geraetename, "Kirchen-PC");
        std::vector<double> pausen;
        for (double d : rig.uhr->requested())
            if (d == 2) pausen.push_back(d);
        EXPECT_EQ(pausen, fall.pausen);
        if (fall.angemeldet) {
            EXPECT_EQ(Edition::accountAccess(), rig.platform.issuedAccesses().at(0));
        }
    }
}

TEST(AccountModel, WithoutABrowserTheSignInWaitsAndASecondStartReplacesTheFirst)
{
    AccountModelRig rig(true, {{"KF_KEIN_BROWSER", ""}});
    rig.run(rig.model->imBrowserAnmelden());
    ASSERT_TRUE(rig.runUntil([&] { return rig.stand().browserURL.has_value(); }));
    const std::string first = *rig.stand().browserURL;
    EXPECT_TRUE(rig.opened.empty());
    rig.run(rig.model->imBrowserAnmelden());
    ASSERT_TRUE(rig.runUntil([&] {
        auto s = rig.stand();
        return s.browserURL && *s.browserURL != first;
    }));
    EXPECT_TRUE(rig.stand().arbeitet);
    EXPECT_FALSE(rig.stand().meldung);
    rig.run(rig.model->browserCancel());
    EXPECT_FALSE(rig.stand().arbeitet);
    EXPECT_FALSE(rig.stand().meldung);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
