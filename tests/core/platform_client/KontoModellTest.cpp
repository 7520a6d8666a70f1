// The account model against the fake platform over TLS: the token in the secrets layer and its
// publication, the refresh, sign-out with revocation, signed links, the sender notice, the voice
// choice, the glossary sync and the browser sign-in with its errors, time on a manual clock.

#include "core/platform_client/KontoModell.hpp"

#include <chrono>
#include <map>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/url/parse.hpp>
#include <gtest/gtest.h>

#include "core/edition/Produkt.hpp"
#include "core/platform_client/BrowserAnmeldung.hpp"
#include "core/platform_client/KontoGlossar.hpp"
#include "core/speakers/Pronunciation.hpp"
#include "core/util/JSON.hpp"
#include "core/util/NotificationCenter.hpp"
#include "fakes/FakeKontoSitzung.hpp"
#include "fakes/FakePlattform.hpp"
#include "fakes/FakeSecretStore.hpp"
#include "fakes/ManualClock.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// The model on a strand of a context this thread runs, with the fake platform, a keychain that
// can refuse, a session and a manual clock.
struct KontoRig {
    // `basis`: the platform's address where it is not the fake's (one that does not answer).
    explicit KontoRig(bool kanzelfunk = true, std::map<std::string, std::string> env = {},
                      std::optional<std::string> basis = std::nullopt)
        : umgebung(std::move(env)), strand(asio::make_strand(io))
    {
        // The published token belongs to the whole process, so the rig clears it before and after
        // each test. Otherwise a test would start with the token of the one before.
        Produkt::setzeKontoZugang(std::nullopt);
        sitzung = std::make_shared<test::FakeKontoSitzung>();
        KontoModellOptionen o;
        o.basis = boost::urls::url(basis.value_or(plattform.url("/")));
        o.http = HTTPClient({.trustedCaPem = plattform.certificatePEM()});
        o.speicher = speicher;
        o.uhr = uhr;
        // The callbacks hold a pointer to this rig, so the rig must stay where it is for as long
        // as the model lives. They record what the model does and open or print nothing.
        o.browserOeffnen = [this](const std::string& url) { geoeffnet.push_back(url); };
        // An absent variable gives no value and an empty one an empty string; the model treats the
        // two differently, which some tests depend on.
        o.umgebung = [this](const std::string& name) -> std::optional<std::string> {
            auto it = umgebung.find(name);
            if (it == umgebung.end()) return std::nullopt;
            return it->second;
        };
        o.sitzung = [this]() -> KontoSitzungPtr { return sitzung; };
        o.log = [this](const std::string& zeile) { logZeilen.push_back(zeile); };
        o.stderrZeile = [this](const std::string& zeile) { stderrZeilen.push_back(zeile); };
        o.kanzelfunk = kanzelfunk;
        o.geraetename = "Kirchen-PC";
        modell = KontoModell::create(strand, std::move(o));
    }
    ~KontoRig()
    {
        // The model is told to end first, and then io runs for a moment so that work already
        // queued can finish while the platform and the vectors still exist.
        modell->beenden();
        io.run_for(50ms);
        Produkt::setzeKontoZugang(std::nullopt);
    }

    // Drives io on the calling thread until the task is done. The model makes no progress between
    // such calls, which is why the recorded vectors need no lock.
    template <class T> T run(asio::awaitable<T> task) { return test::runOnToEnd(io, std::move(task)); }
    void run(asio::awaitable<void> task) { test::runOnToEnd(io, std::move(task)); }
    // Keeps io running until the condition holds or the limit passes, and returns whether it held.
    // The condition may itself call stand(), which runs io too.
    template <class P> bool laufenBis(P pred, std::chrono::milliseconds grenze = 10s)
    {
        return test::runOnUntil(io, pred, grenze);
    }
    KontoModell::Stand stand() { return run(modell->stand()); }
    std::size_t anfragen(std::string_view pfad)
    {
        std::size_t n = 0;
        // Counts by prefix and over all methods, so a GET and a PUT to the same path both count.
        for (const auto& r : plattform.requests())
            if (r.target.starts_with(pfad)) ++n;
        return n;
    }

    test::FakePlattform plattform;
    std::map<std::string, std::string> umgebung;
    std::shared_ptr<test::FakeSecretStore> speicher = std::make_shared<test::FakeSecretStore>();
    std::shared_ptr<test::ManualClock> uhr = std::make_shared<test::ManualClock>();
    std::shared_ptr<test::FakeKontoSitzung> sitzung;
    std::vector<std::string> geoeffnet, logZeilen, stderrZeilen;
    // strand is made from io, and the model lives on strand. Members are destroyed from the bottom
    // up, so the model's pointer goes first and io after it.
    asio::io_context io;
    asio::strand<asio::io_context::executor_type> strand;
    KontoModellPtr modell;
};

const std::string gutZugang = "kfa_fake-zugang";

TEST(KontoModell, ConstructionSendsNothingAndReadsNoKeychain)
{
    KontoRig rig;
    const auto s = rig.stand();
    // The state stays undecided until something asks the model to check; creating it touches
    // neither network nor keychain.
    EXPECT_EQ(s.zustand, KontoModell::Zustand::pruefe);
    EXPECT_TRUE(s.stimmen.empty());
    EXPECT_FALSE(s.glossarAnzahl || s.browserURL || s.meldung || s.senderHinweis || s.stimmeFehler);
    EXPECT_FALSE(s.arbeitet);
    EXPECT_TRUE(rig.plattform.requests().empty());
    EXPECT_EQ(rig.speicher->finds.load(), 0);
}

TEST(KontoModell, StartedTwiceRefreshesOnceAndAgainAfterFifteenMinutes)
{
    KontoRig rig;
    rig.speicher->items().replace(KontoModell::dienst, KontoModell::konto, "x", gutZugang);
    rig.run(rig.modell->starten());
    rig.run(rig.modell->starten());
    // starten returns before the refresh is through, so the test runs on until the glossary has
    // been asked for and then counts the voice requests: one, despite two starts.
    ASSERT_TRUE(rig.laufenBis([&] { return rig.anfragen("/api/v1/glossar/") >= 1; }));
    EXPECT_EQ(rig.stand().zustand, KontoModell::Zustand::angemeldet);
    EXPECT_EQ(Produkt::kontoZugang(), gutZugang);
    EXPECT_EQ(rig.anfragen("/api/v1/stimmen/auswahl"), 1u);
    ASSERT_TRUE(rig.laufenBis([&] { return rig.uhr->nextWait() > 0; }));
    // A single wait of 900 seconds shows that the second start set no second timer. Advancing the
    // manual clock by that much triggers the next refresh without real waiting.
    EXPECT_EQ(rig.uhr->waiting(), std::vector<double>{900});
    rig.uhr->advance(900);
    ASSERT_TRUE(rig.laufenBis([&] { return rig.anfragen("/api/v1/stimmen/auswahl") == 2; }));
}

TEST(KontoModell, TheChurchEditionStaysIdle)
{
    // With the edition switched off the stored token is not even looked up: starting and checking
    // both leave the state undecided and publish nothing.
    KontoRig rig(false);
    rig.speicher->items().replace(KontoModell::dienst, KontoModell::konto, "x", gutZugang);
    rig.run(rig.modell->starten());
    rig.run(rig.modell->pruefen());
    EXPECT_EQ(rig.stand().zustand, KontoModell::Zustand::pruefe);
    EXPECT_EQ(rig.speicher->finds.load(), 0);
    EXPECT_FALSE(Produkt::kontoZugang());
}

TEST(KontoModell, TheTestTokenSignsInWithAnEmptyKeychainAndAnEmptyOneIsIgnored)
{
    {
        // Each rig lives in its own block, so the first one has cleared the published token before
        // the second is built.
        KontoRig rig(true, {{"KF_TEST_ZUGANG", gutZugang}});
        rig.run(rig.modell->pruefen());
        EXPECT_EQ(rig.stand().zustand, KontoModell::Zustand::angemeldet);
    }
    {
        KontoRig rig(true, {{"KF_TEST_ZUGANG", ""}});
        rig.run(rig.modell->pruefen());
        EXPECT_EQ(rig.stand().zustand, KontoModell::Zustand::abgemeldet);
    }
}

TEST(KontoModell, ASignInWhosePlatformDoesNotAnswerSaysSo)
{
    {
        // Nothing answers at this address. The token still counts, so the model is signed in and
        // unreachable at once; a failed request does not sign anybody out.
        KontoRig rig(true, {{"KF_TEST_ZUGANG", gutZugang}}, "https://127.0.0.1:1/");
        rig.run(rig.modell->pruefen());
        const auto s = rig.stand();
        EXPECT_EQ(s.zustand, KontoModell::Zustand::angemeldet);
        EXPECT_TRUE(s.unerreichbar);
    }
    {
        KontoRig rig(true, {{"KF_TEST_ZUGANG", gutZugang}});
        rig.run(rig.modell->pruefen());
        EXPECT_FALSE(rig.stand().unerreichbar);
    }
}

TEST(KontoModell, AKeychainThatRefusesToReadCountsAsSignedOutAndIsAskedOnce)
{
    KontoRig rig;
    rig.speicher->refuseReads = true;
    rig.run(rig.modell->pruefen());
    // The second check does not go back to the keychain: one lookup is counted for both, so a
    // refusing keychain is not asked again on each check.
    rig.run(rig.modell->pruefen());
    EXPECT_EQ(rig.stand().zustand, KontoModell::Zustand::abgemeldet);
    EXPECT_EQ(rig.speicher->finds.load(), 1);
}

TEST(KontoModell, TokensAreTrimmedCheckedAndStored)
{
    const std::string falsch = "Das ist kein App-Zugang. Er beginnt mit „kfa_“ – im Konto unter Profil › Zugänge › "
                               "„Mac-App“ anlegen.";
    struct Fall {
        std::string eingabe;
        bool refuseWrites;
        // The expected token drives three checks below: what the keychain holds, which state is
        // reached and what is published. Without a value, all three have to stay as they were.
        std::optional<std::string> gespeichert;
        std::optional<std::string> meldung;
    };
    // The prefix and eight characters are too short, with nine accepted, so a token needs at least
    // 13 characters. Blanks and line breaks around it are removed before it is checked and stored.
    const std::vector<Fall> faelle = {
        {"  " + gutZugang + "\n", false, gutZugang, std::nullopt},
        {"kfa_12345678", false, std::nullopt, falsch},
        {"kfa_123456789", false, "kfa_123456789", std::nullopt},
        {"kfx_fake-zugang-lang", false, std::nullopt, falsch},
        {gutZugang, true, std::nullopt, "Der Zugang konnte nicht im Schlüsselbund gespeichert werden."},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.eingabe);
        KontoRig rig;
        rig.speicher->refuseWrites = fall.refuseWrites;
        rig.run(rig.modell->zugangSetzen(fall.eingabe));
        const auto s = rig.stand();
        EXPECT_EQ(s.meldung, fall.meldung);
        EXPECT_FALSE(s.arbeitet);
        const auto item = rig.speicher->items().find(KontoModell::dienst, std::string(KontoModell::konto));
        EXPECT_EQ(item.data, fall.gespeichert);
        // After a refused token or a failed write the state is still the undecided one from the
        // start, not signed out. A token that could not be stored is not used for the session
        // either.
        EXPECT_EQ(s.zustand, fall.gespeichert ? KontoModell::Zustand::angemeldet : KontoModell::Zustand::pruefe);
        EXPECT_EQ(Produkt::kontoZugang(), fall.gespeichert);
    }
}

TEST(KontoModell, SignOutRevokesDeletesAndUnpublishesTheToken)
{
    KontoRig rig;
    rig.run(rig.modell->zugangSetzen(gutZugang));
    ASSERT_EQ(Produkt::kontoZugang(), gutZugang);
    rig.run(rig.modell->abmelden());
    EXPECT_EQ(rig.plattform.widerrufeneZugaenge(), std::vector<std::string>{gutZugang});
    // The lookup names no account, so it would find an entry of this service whatever its account.
    EXPECT_EQ(rig.speicher->items().find(KontoModell::dienst, std::nullopt).status, SecretStatus::notFound);
    EXPECT_FALSE(Produkt::kontoZugang());
    const auto s = rig.stand();
    EXPECT_EQ(s.zustand, KontoModell::Zustand::abgemeldet);
    EXPECT_TRUE(s.stimmen.empty());
    EXPECT_FALSE(s.glossarAnzahl);
    // The log may report the sign-out but must not contain the token.
    for (const auto& zeile : rig.logZeilen) EXPECT_EQ(zeile.find(gutZugang), std::string::npos) << zeile;
}

TEST(KontoModell, SignOutWithoutATokenSendsNothing)
{
    KontoRig rig;
    // There is nothing to revoke without a token, so no request goes out, yet the state still
    // moves from undecided to signed out.
    rig.run(rig.modell->abmelden());
    EXPECT_TRUE(rig.plattform.requests().empty());
    EXPECT_EQ(rig.stand().zustand, KontoModell::Zustand::abgemeldet);
}

TEST(KontoModell, PagesOpenSignedInOnlyWhereThePathAllowsIt)
{
    struct Fall {
        std::string pfad;
        bool angemeldet;
        bool signiert;
    };
    // A signed link needs both a token and a path of the permitted form. The failing paths are too
    // deep, have a capital letter or lie outside the customer area; the page then opens at its
    // plain address.
    const std::vector<Fall> faelle = {
        {"bereich", true, true},          {"bereich/stimmen", true, true},  {"bereich/stimmen", false, false},
        {"bereich/a/b/c/d", true, false}, {"bereich/Stimmen", true, false}, {"konto/registrieren", true, false},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.pfad);
        KontoRig rig;
        // The token is published directly, without the keychain or a check, so opening a page
        // works from the published token.
        if (fall.angemeldet) Produkt::setzeKontoZugang(gutZugang);
        rig.run(rig.modell->oeffnen(fall.pfad));
        ASSERT_EQ(rig.geoeffnet.size(), 1u);
        if (fall.signiert)
            EXPECT_NE(rig.geoeffnet[0].find("/konto/mac-anmeldung?code=kfw_"), std::string::npos) << rig.geoeffnet[0];
        else
            EXPECT_EQ(rig.geoeffnet[0], rig.plattform.url("/" + fall.pfad));
    }
}

TEST(KontoModell, TheSenderNoticeIsKeptAndOtherObjectsAreIgnored)
{
    KontoRig rig;
    // The model is started before the first notice is posted, so that it is there to receive it.
    rig.run(rig.modell->starten());
    NotificationCenter::defaultCenter().post(SenderMeldung::notificationName, std::string("kein Hinweis"));
    // That something does not happen can be seen only after giving it time, so io runs briefly
    // before the state is checked.
    rig.io.run_for(10ms);
    EXPECT_FALSE(rig.stand().senderHinweis);
    const auto meldung = SenderMeldung::uebernommen("Im Browser übernommen.");
    NotificationCenter::defaultCenter().post(SenderMeldung::notificationName, meldung);
    // The notice reaches the model through its strand, not within post() itself, hence the wait
    // for it to appear.
    ASSERT_TRUE(rig.laufenBis([&] { return rig.stand().senderHinweis.has_value(); }));
    EXPECT_EQ(rig.stand().senderHinweis, meldung);
    rig.run(rig.modell->hinweisBestaetigen());
    EXPECT_FALSE(rig.stand().senderHinweis);
}

TEST(KontoModell, VoicesLoadOneByOneAndASaveReportsItsStatusAndReloads)
{
    KontoRig rig;
    // The second argument is the status for saving a voice; the list still loads with it at 409.
    // The entry for fr has no name and is dropped by itself, which leaves two of three.
    rig.plattform.setStimmen(
        R"({"auswahl":[{"sprache":"en","name":"Englisch","wahl":{},"standard":{"id":"s1","anzeigeName":"Emma"},)"
        R"("optionen":[{"wahl":"standard","art":"standard"},{"wahl":"klon:1","art":"klon"}],"aktuell":"standard"},)"
        R"({"sprache":"fr"},{"sprache":"uk","name":"Ukrainisch"}]})",
        409);
    rig.run(rig.modell->zugangSetzen(gutZugang));
    auto s = rig.stand();
    ASSERT_EQ(s.stimmen.size(), 2u);
    EXPECT_EQ(s.stimmen[0].anzeige(), "Emma (Standard)");
    EXPECT_EQ(s.stimmen[1].anzeige(), "Standardstimme");
    EXPECT_EQ(s.stimmen[0].optionen->at(0).anzeige(), "Standardstimme");
    // A cloned voice without a speaker's name still gets a text, which then ends after the blank.
    EXPECT_EQ(s.stimmen[0].optionen->at(1).anzeige(), "Stimme von ");

    // The order matters: the 200 comes last and shows that a successful save clears the error text
    // left by the 500 before it.
    const std::vector<std::pair<int, std::optional<std::string>>> faelle = {
        {409, "Diese Stimme ist noch nicht freigegeben."},
        {403, "Dieser Computer darf die Stimme nicht ändern – bitte im Kundenbereich wählen."},
        {500, "Stimme konnte nicht gespeichert werden (500)."},
        {200, std::nullopt},
    };
    for (const auto& [status, text] : faelle) {
        rig.plattform.setStimmen(R"({"auswahl":[]})", status);
        const auto vorher = rig.anfragen("/api/v1/stimmen/auswahl");
        // The list is fetched again even when the save failed, so the display returns to what the
        // platform really holds.
        rig.run(rig.modell->stimmeWaehlen("en", "klon:1"));
        EXPECT_EQ(rig.stand().stimmeFehler, text) << status;
        // The PUT and the reload.
        EXPECT_EQ(rig.anfragen("/api/v1/stimmen/auswahl"), vorher + 2);
    }
    // The answers set in the loop contain an empty list, so the two voices from the start are gone
    // after the reload.
    EXPECT_TRUE(rig.stand().stimmen.empty());
    EXPECT_EQ(rig.plattform.stimmenGewaehlt().back(), (std::pair<std::string, std::string>{"en", "klon:1"}));

    // An empty choice sends nothing.
    const auto vorher = rig.anfragen("/api/v1/stimmen/auswahl");
    rig.run(rig.modell->stimmeWaehlen("en", ""));
    EXPECT_EQ(rig.anfragen("/api/v1/stimmen/auswahl"), vorher);
}

TEST(KontoGlossar, ContextsMergeIntoOneEntryPerTermWhateverTheCase)
{
    // Contexts are added language by language and merged by term. Petrikirche has no target text
    // and so gets no translation, though its note is kept; a term marked for a single service is
    // left out.
    KontoGlossar g;
    ASSERT_TRUE(g.kontextHinzu(
        "en",
        R"({"eintraege":[{"quelle":"standard","begriff":"Abendmahl","ziel":"Lord's Supper","fehlhoerer":["Abend mal"]},)"
        R"({"quelle":"gemeinde","begriff":"Petrikirche","ziel":"","notiz":"unsere Kirche"},)"
        R"({"quelle":"gemeinde","begriff":"Taufe Lena","ziel":"Lena's baptism","nurGottesdienst":true}],)"
        R"("aussprache":{"Petri":"Peetri"}})"));
    ASSERT_TRUE(g.kontextHinzu(
        "fr",
        R"({"eintraege":[{"quelle":"standard","begriff":"ABENDMAHL","ziel":"Sainte Cène","notiz":"anders"},)"
        R"({"quelle":"gemeinde","begriff":"Petrikirche","ziel":"Église Saint-Pierre","nurGottesdienst":true}]})"));
    // The term is a number here, so the whole context is refused and nothing of it shows up in the
    // entries below.
    EXPECT_FALSE(g.kontextHinzu("es", R"({"eintraege":[{"quelle":"x","begriff":3,"ziel":""}]})"));
    const auto e = g.eintraege();
    ASSERT_EQ(e.size(), 2u);
    // The spelling that came first is kept. The later ABENDMAHL adds its French translation to
    // that entry, but its note does not fill the empty one.
    EXPECT_EQ(e[0].term, "Abendmahl");
    EXPECT_EQ(e[0].group, "Konto");
    EXPECT_EQ(e[0].translations, (std::map<std::string, std::string>{{"en", "Lord's Supper"}, {"fr", "Sainte Cène"}}));
    EXPECT_EQ(e[0].note, "");
    ASSERT_EQ(e[0].misheard.size(), 1u);
    EXPECT_EQ(e[0].misheard[0].heard, "Abend mal");
    // The French translation of this term was marked for a single service, so it is missing here
    // too.
    EXPECT_EQ(e[1].translations.size(), 0u);
    EXPECT_EQ(e[1].note, "unsere Kirche");
    // The standard term occurs in both languages but counts once.
    EXPECT_EQ(g.standardAnzahl(), 1u);
    EXPECT_EQ(g.aussprache().at("en").at("Petri"), "Peetri");
}

TEST(KontoGlossar, TheTermListSkipsDeletedAndSingleServiceTermsAndFailsAsAWhole)
{
    KontoGlossar g;
    // The number under the second key makes the answer unusable, and the well-formed term A in
    // front of it is not kept.
    EXPECT_FALSE(g.begriffeHinzu(R"({"begriffe":[{"begriff":"A"}],"anderes":5})"));
    EXPECT_TRUE(g.eintraege().empty());
    ASSERT_TRUE(
        g.begriffeHinzu(R"({"begriffe":[{"begriff":"Gnade","uebersetzungen":{"en":"grace"}},{"begriff":"gnade"},)"
                        R"({"begriff":"Alt","geloescht":true},{"begriff":"Heute","gottesdienstId":"g1"}]})"));
    const auto e = g.eintraege();
    // Of four terms one is left: gnade merges into Gnade, one is deleted, and one belongs to a
    // particular service.
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].translations.at("en"), "grace");
}

TEST(KontoGlossar, OwnEntriesStayAndShadowAccountTerms)
{
    // This entry is in another group than the account's and differs from the account term in case
    // alone, so it tests both the ownership and the comparison.
    GlossaryEntry eigen{"abendmahl", {{"en", "Communion"}}, "", "Namen", std::nullopt, "", {}, false};
    GlossaryEntry altKonto = KontoGlossar::eintrag("Altbegriff", "", {});
    const auto konto =
        std::vector<GlossaryEntry>{KontoGlossar::eintrag("Abendmahl", "", {}), KontoGlossar::eintrag("Gnade", "", {})};
    const auto out = KontoGlossar::zusammenfuehren({altKonto, eigen}, konto);
    // The account term Abendmahl gives way to the user's own entry. Altbegriff came from the
    // account earlier but is no longer in its list, so it goes; own entries come first in the
    // result.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], eigen);
    EXPECT_EQ(out[1].term, "Gnade");
}

TEST(KontoModell, TheGlossarySyncWritesOnceKeepsOwnEntriesAndAFailedSyncChangesNothing)
{
    KontoRig rig;
    rig.sitzung->sprachenWert = {"de", {"en", "fr"}};
    GlossaryEntry eigen{"Gnade", {{"en", "mercy"}}, "", "", std::nullopt, "", {}, false};
    // The user's own entry has the same term as one in the account's answer, apart from the case,
    // and must come through the sync unchanged.
    rig.sitzung->glossar = {eigen};
    rig.plattform.setGlossarKontext(
        "en", 200,
        R"({"eintraege":[{"quelle":"standard","begriff":"Abendmahl","ziel":"Lord's Supper"},)"
        R"({"quelle":"gemeinde","begriff":"gnade","ziel":"grace"}],"aussprache":{"Petri":"Peetri"}})");
    // One language failing does not stop the sync: what the English context brings is still taken
    // over.
    rig.plattform.setGlossarKontext("fr", 500, "{}");
    rig.run(rig.modell->zugangSetzen(gutZugang));
    auto s = rig.stand();
    // The count is that of the account's terms, both of them, even though gnade is shadowed by the
    // own entry and not written.
    EXPECT_EQ(s.glossarAnzahl, 2);
    EXPECT_EQ(s.glossarStandardAnzahl, 1);
    ASSERT_EQ(rig.sitzung->glossar.size(), 2u);
    EXPECT_EQ(rig.sitzung->glossar[0], eigen);
    EXPECT_EQ(rig.sitzung->glossar[1].term, "Abendmahl");
    EXPECT_EQ(rig.sitzung->glossarGeschrieben, 1);
    EXPECT_EQ(KontoAussprache::alle().at("en").at("Petri"), "Peetri");
    // The term list is the fallback for when no context could be had; one usable context is enough
    // to skip it.
    EXPECT_EQ(rig.anfragen("/api/v1/glossar/begriffe"), 0u);

    // The same account data again: nothing is written.
    rig.run(rig.modell->pruefen());
    EXPECT_EQ(rig.sitzung->glossarGeschrieben, 1);

    // Every context and the term list fail: the local glossary stays as it was.
    rig.plattform.setGlossarKontext("en", 503, "{}");
    rig.plattform.setBegriffe(500, "{}");
    const auto vorher = rig.sitzung->glossar;
    rig.run(rig.modell->pruefen());
    // Neither the entries nor the counts change when everything fails, and the term list has been
    // asked once as the fallback. An outage thus does not empty the glossary.
    EXPECT_EQ(rig.sitzung->glossar, vorher);
    EXPECT_EQ(rig.sitzung->glossarGeschrieben, 1);
    EXPECT_EQ(rig.stand().glossarAnzahl, 2);
    EXPECT_EQ(rig.anfragen("/api/v1/glossar/begriffe"), 1u);
}

TEST(KontoModell, AGlossaryAnswerBeyondTheLimitIsRefusedEvenWhereItsCutWouldRead)
{
    KontoRig rig;
    rig.sitzung->sprachenWert = {"de", {"en"}};
    // Valid JSON, then space beyond the 4 MiB an answer may hold: the cut would still parse.
    rig.plattform.setGlossarKontext(
        "en", 200,
        R"({"eintraege":[{"quelle":"standard","begriff":"Abendmahl","ziel":"Lord's Supper"}]})" +
            std::string(5 * 1024 * 1024, ' '));
    rig.run(rig.modell->zugangSetzen(gutZugang));
    // Had the answer been cut at the limit and parsed, Abendmahl would be in the glossary now. The
    // count is 0 and nothing was written.
    EXPECT_TRUE(rig.sitzung->glossar.empty());
    EXPECT_EQ(rig.stand().glossarAnzahl, 0);
    EXPECT_EQ(rig.sitzung->glossarGeschrieben, 0);
}

TEST(KontoModell, WithoutTargetLanguagesOnlyTheTermListIsAsked)
{
    KontoRig rig;
    // Contexts are asked for per target language, so with none there is nothing to ask and the
    // sync goes straight to the term list.
    rig.sitzung->sprachenWert = {"de", {}};
    rig.plattform.setBegriffe(200, R"({"begriffe":[{"begriff":"Segen","uebersetzungen":{"en":"blessing"}}]})");
    rig.run(rig.modell->zugangSetzen(gutZugang));
    EXPECT_EQ(rig.anfragen("/api/v1/glossar/kontext"), 0u);
    ASSERT_EQ(rig.sitzung->glossar.size(), 1u);
    EXPECT_EQ(rig.sitzung->glossar[0].translations.at("en"), "blessing");
    EXPECT_EQ(rig.stand().glossarStandardAnzahl, 0);
}

// What the browser does with the sign-in page: follows its "Anmelden" (or "Abbrechen") link to
// the loopback receiver and reads where it is sent on.
std::optional<std::string> browserFolgt(const std::string& seite, const std::string& link, const HTTPClient& web)
{
    // The page address must be absolute. No result comes back if it does not parse or if the page
    // has no link with the wanted id.
    auto parsed = boost::urls::parse_uri(seite);
    if (!parsed) return std::nullopt;
    // A context of its own lets this run on a second thread while the test's thread drives the
    // rig. The coroutine uses the locals by reference, which holds because run() returns only
    // after it has ended.
    boost::asio::io_context io;
    std::optional<std::string> ziel;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            HTTPRequest r{.url = seite};
            HTTPResponse page = co_await web.fetch(r);
            const std::string marke = "id=\"" + link + "\" href=\"";
            auto a = page.body.find(marke);
            if (a == std::string::npos) co_return;
            a += marke.size();
            std::string href = page.body.substr(a, page.body.find('"', a) - a);
            // The search starts anew after each replacement until no escaped ampersand is left.
            for (std::size_t p; (p = href.find("&amp;")) != std::string::npos;) href.replace(p, 5, "&");
            // The loopback address is reached by a client of its own, without the fake platform's
            // certificate.
            HTTPClient lokal;
            HTTPRequest rueck{.url = href};
            HTTPResponse antwort = co_await lokal.fetch(rueck);
            // An answer without a Location header is turned into a text with its status, so a
            // failing comparison shows what came instead.
            ziel = antwort.headers.get("location").value_or("status " + std::to_string(antwort.status));
        },
        asio::detached);
    io.run();
    return ziel;
}

// One sign-in and what is expected of it. antworten are the answers the platform gives to the
// first token requests; once they are used up it answers normally. tausche counts those requests,
// and pausen lists the waits between them in seconds.
struct AnmeldeFall {
    std::string name;
    std::vector<std::pair<int, std::string>> antworten;
    std::string link = "anmelden";
    std::optional<std::string> meldung;
    bool angemeldet = false;
    std::size_t tausche = 1;
    std::vector<double> pausen{};
};

TEST(KontoModell, BrowserSignInAndItsErrors)
{
    // A 503 is tried again after two seconds, three times in all, and the third answer's message
    // is shown. 400, 429 and a 200 without a token end the sign-in at once, and after "abbrechen"
    // no exchange is made.
    const std::vector<AnmeldeFall> faelle = {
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
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        KontoRig rig(true, {{"KF_TEST_ANMELDEN", "1"}});
        rig.plattform.setTokenAntworten(fall.antworten);
        rig.run(rig.modell->imBrowserAnmelden());
        // imBrowserAnmelden returns while the sign-in is still going on, so the test runs on until
        // the address has been handed to the browser callback.
        ASSERT_TRUE(rig.laufenBis([&] { return !rig.geoeffnet.empty(); }));
        auto s = rig.stand();
        EXPECT_TRUE(s.arbeitet);
        ASSERT_TRUE(s.browserURL);
        EXPECT_EQ(*s.browserURL, rig.geoeffnet[0]);
        EXPECT_EQ(rig.stderrZeilen, std::vector<std::string>{"KF-Anmeldeadresse: " + *s.browserURL + "\n"});
        std::optional<std::string> ziel;
        // The browser gets its own thread, because its requests need this thread to keep running
        // io for the receiver. It reads s through a reference, so s is not assigned again until
        // the thread has been joined.
        std::thread browser([&] {
            ziel = browserFolgt(*s.browserURL, fall.link, HTTPClient({.trustedCaPem = rig.plattform.certificatePEM()}));
        });
        // The pauses between tries go by on the manual clock.
        rig.laufenBis([&] {
            if (rig.uhr->nextWait() > 0) rig.uhr->advance(rig.uhr->nextWait());
            return !rig.stand().arbeitet;
        });
        browser.join();
        s = rig.stand();
        EXPECT_FALSE(s.arbeitet);
        EXPECT_FALSE(s.browserURL);
        EXPECT_EQ(s.meldung, fall.meldung);
        EXPECT_EQ(s.zustand == KontoModell::Zustand::angemeldet, fall.angemeldet);
        EXPECT_EQ(rig.anfragen("/api/v1/auth/app/token"), fall.tausche);
        // Where the browser ends up depends on the exchange and not just on the callback: a
        // refused code leads to the closing page for errors.
        EXPECT_EQ(ziel,
                  std::string(
                      BrowserAnmeldung::fertigURL(boost::urls::url(rig.plattform.url("/")), fall.angemeldet).buffer()));
        EXPECT_EQ(rig.plattform.anmeldungen().at(0).geraetename, "Kirchen-PC");
        std::vector<double> pausen;
        // The clock also records waits that are not pauses between tries, such as the 15 minutes
        // to the next refresh, so just those of two seconds are compared.
        for (double d : rig.uhr->requested())
            if (d == 2) pausen.push_back(d);
        EXPECT_EQ(pausen, fall.pausen);
        if (fall.angemeldet) {
            // The published token has to be the one the platform issued in this very sign-in.
            EXPECT_EQ(Produkt::kontoZugang(), rig.plattform.ausgegebeneZugaenge().at(0));
        }
    }
}

TEST(KontoModell, WithoutABrowserTheSignInWaitsAndASecondStartReplacesTheFirst)
{
    // The variable is set but empty and still has its effect: its presence counts, unlike the test
    // token above, which is ignored when empty.
    KontoRig rig(true, {{"KF_KEIN_BROWSER", ""}});
    rig.run(rig.modell->imBrowserAnmelden());
    ASSERT_TRUE(rig.laufenBis([&] { return rig.stand().browserURL.has_value(); }));
    const std::string erste = *rig.stand().browserURL;
    EXPECT_TRUE(rig.geoeffnet.empty());
    rig.run(rig.modell->imBrowserAnmelden());
    ASSERT_TRUE(rig.laufenBis([&] {
        auto s = rig.stand();
        // The second start gives a new address. Waiting for it to differ from the first makes sure
        // the replacement has happened before the checks below.
        return s.browserURL && *s.browserURL != erste;
    }));
    EXPECT_TRUE(rig.stand().arbeitet);
    // The first sign-in ends because it was replaced, which is not reported as an error; the
    // second one is still waiting.
    EXPECT_FALSE(rig.stand().meldung);
    // Cancelling in the application leaves no message either, unlike cancelling on the page in the
    // browser.
    rig.run(rig.modell->browserAbbrechen());
    EXPECT_FALSE(rig.stand().arbeitet);
    EXPECT_FALSE(rig.stand().meldung);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
