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
        : environment(std::move(env)), strand(asio::make_strand(io))
    {
        // The published token is process-wide, so one left by an earlier test is cleared before
        // the model exists.
        Edition::setAccountAccess(std::nullopt);
        session = std::make_shared<test::FakeLiveSessionPort>();
        AccountModelOptions o;
        o.basis = boost::urls::url(basis.value_or(platform.url("/")));
        o.http = HTTPClient({.trustedCaPem = platform.certificatePEM()});
        o.store = store;
        o.clock = clock;
        o.browserOpen = [this](const std::string& url) { opened.push_back(url); };
        // The model is given this map as its environment, so variables set on the machine do not
        // come in this way; a name not in the map reads as unset.
        o.environment = [this](const std::string& name) -> std::optional<std::string> {
            auto it = environment.find(name);
            if (it == environment.end()) return std::nullopt;
            return it->second;
        };
        o.session = [this]() -> LiveSessionPortPtr { return session; };
        o.log = [this](const std::string& line) { logRows.push_back(line); };
        o.stderrRow = [this](const std::string& line) { stderrRows.push_back(line); };
        o.kanzelfunk = kanzelfunk;
        o.geraetename = "Kirchen-PC";
        // Comes last: the options are moved into the model, and the callbacks in them capture this
        // rig, which therefore has to outlive the model's work.
        model = AccountModel::create(strand, std::move(o));
    }
    ~AccountModelRig()
    {
        // After shutDown the context runs for 50 ms so that work being ended can finish while the
        // members its callbacks write to still exist. Then the published token is cleared for the
        // next test.
        model->shutDown();
        io.run_for(50ms);
        Edition::setAccountAccess(std::nullopt);
    }

    // Work on io moves on only while one of these functions, or io itself, is being run; between
    // two such calls in a test its timers and requests stand still.
    template <class T> T run(asio::awaitable<T> task) { return test::runOnToEnd(io, std::move(task)); }
    void run(asio::awaitable<void> task) { test::runOnToEnd(io, std::move(task)); }
    template <class P> bool runUntil(P pred, std::chrono::milliseconds limit = 10s)
    {
        return test::runOnUntil(io, pred, limit);
    }
    AccountModel::State currentState() { return run(model->currentState()); }
    // Counts by prefix and whatever the method: a query string does not matter, a GET and a PUT to
    // one path add up to 2, and "/api/v1/glossar/" covers both the contexts and the term list.
    std::size_t requestsTo(std::string_view urlPath)
    {
        std::size_t n = 0;
        for (const auto& r : platform.requests())
            if (r.target.starts_with(urlPath)) ++n;
        return n;
    }

    test::FakePlatform platform;
    std::map<std::string, std::string> environment;
    std::shared_ptr<test::FakeSecretStore> store = std::make_shared<test::FakeSecretStore>();
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    std::shared_ptr<test::FakeLiveSessionPort> session;
    std::vector<std::string> opened, logRows, stderrRows;
    // The order of these members matters. strand is made from io and must come after it, and
    // destruction runs backwards: model goes first, then io with any handlers left in it, and the
    // lists and fakes they may write to last.
    asio::io_context io;
    asio::strand<asio::io_context::executor_type> strand;
    AccountModelPtr model;
};

const std::string gutAccess = "kfa_fake-zugang";

TEST(AccountModel, ConstructionSendsNothingAndReadsNoKeychain)
{
    AccountModelRig rig;
    // Reading the state runs the context, so work the constructor had queued gets a chance to run
    // before the requests and keychain reads are counted.
    const auto s = rig.currentState();
    EXPECT_EQ(s.phase, AccountModel::Phase::checking);
    EXPECT_TRUE(s.voices.empty());
    EXPECT_FALSE(s.glossaryCount || s.browserURL || s.notice || s.senderHint || s.voiceError);
    EXPECT_FALSE(s.busy);
    EXPECT_TRUE(rig.platform.requests().empty());
    EXPECT_EQ(rig.store->finds.load(), 0);
}

TEST(AccountModel, StartedTwiceRefreshesOnceAndAgainAfterFifteenMinutes)
{
    AccountModelRig rig;
    rig.store->items().replace(AccountModel::service, AccountModel::account, "x", gutAccess);
    rig.run(rig.model->launch());
    // The second launch must neither send another refresh nor add a second timer; the single voice
    // request and the single wait of 900 s below show both.
    rig.run(rig.model->launch());
    ASSERT_TRUE(rig.runUntil([&] { return rig.requestsTo("/api/v1/glossar/") >= 1; }));
    EXPECT_EQ(rig.currentState().phase, AccountModel::Phase::signedIn);
    EXPECT_EQ(Edition::accountAccess(), gutAccess);
    EXPECT_EQ(rig.requestsTo("/api/v1/stimmen/auswahl"), 1u);
    // The timer has to be waiting before the clock moves: an advance made earlier would not count
    // towards it, and the second refresh would not come.
    ASSERT_TRUE(rig.runUntil([&] { return rig.clock->nextWait() > 0; }));
    EXPECT_EQ(rig.clock->waiting(), std::vector<double>{900});
    rig.clock->advance(900);
    ASSERT_TRUE(rig.runUntil([&] { return rig.requestsTo("/api/v1/stimmen/auswahl") == 2; }));
}

TEST(AccountModel, TheChurchEditionStaysIdle)
{
    // The token lies ready in the keychain, so zero finds mean that the model did not look, not
    // that it found nothing. Even an explicit check leaves the phase at checking.
    AccountModelRig rig(false);
    rig.store->items().replace(AccountModel::service, AccountModel::account, "x", gutAccess);
    rig.run(rig.model->launch());
    rig.run(rig.model->check());
    EXPECT_EQ(rig.currentState().phase, AccountModel::Phase::checking);
    EXPECT_EQ(rig.store->finds.load(), 0);
    EXPECT_FALSE(Edition::accountAccess());
}

TEST(AccountModel, TheTestTokenSignsInWithAnEmptyKeychainAndAnEmptyOneIsIgnored)
{
    {
        AccountModelRig rig(true, {{"KF_TEST_ZUGANG", gutAccess}});
        rig.run(rig.model->check());
        EXPECT_EQ(rig.currentState().phase, AccountModel::Phase::signedIn);
    }
    {
        AccountModelRig rig(true, {{"KF_TEST_ZUGANG", ""}});
        rig.run(rig.model->check());
        EXPECT_EQ(rig.currentState().phase, AccountModel::Phase::signedOut);
    }
}

TEST(AccountModel, ASignInWhosePlatformDoesNotAnswerSaysSo)
{
    {
        // Nothing is expected to answer at this address. The token still counts as a sign-in,
        // since no platform has rejected it; unreachable tells the two situations apart.
        AccountModelRig rig(true, {{"KF_TEST_ZUGANG", gutAccess}}, "https://127.0.0.1:1/");
        rig.run(rig.model->check());
        const auto s = rig.currentState();
        EXPECT_EQ(s.phase, AccountModel::Phase::signedIn);
        EXPECT_TRUE(s.unreachable);
    }
    {
        AccountModelRig rig(true, {{"KF_TEST_ZUGANG", gutAccess}});
        rig.run(rig.model->check());
        EXPECT_FALSE(rig.currentState().unreachable);
    }
}

TEST(AccountModel, AKeychainThatRefusesToReadCountsAsSignedOutAndIsAskedOnce)
{
    AccountModelRig rig;
    // A refused read is treated as an answer and remembered: after two checks the store has been
    // asked once.
    rig.store->refuseReads = true;
    rig.run(rig.model->check());
    rig.run(rig.model->check());
    EXPECT_EQ(rig.currentState().phase, AccountModel::Phase::signedOut);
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
        std::optional<std::string> notice;
    };
    // The length limit lies between 12 and 13 characters, prefix included: kfa_12345678 is
    // refused, kfa_123456789 passes. Blanks and the newline around a token are removed first. A
    // good token that cannot be stored is not published either.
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
        const auto s = rig.currentState();
        EXPECT_EQ(s.notice, fall.notice);
        EXPECT_FALSE(s.busy);
        const auto item = rig.store->items().find(AccountModel::service, std::string(AccountModel::account));
        EXPECT_EQ(item.data, fall.saved);
        // A token that is turned down leaves the phase at checking, where it began; it does not
        // count as a sign-out.
        EXPECT_EQ(s.phase, fall.saved ? AccountModel::Phase::signedIn : AccountModel::Phase::checking);
        EXPECT_EQ(Edition::accountAccess(), fall.saved);
    }
}

TEST(AccountModel, SignOutRevokesDeletesAndUnpublishesTheToken)
{
    AccountModelRig rig;
    rig.run(rig.model->accessSet(gutAccess));
    ASSERT_EQ(Edition::accountAccess(), gutAccess);
    rig.run(rig.model->signOut());
    EXPECT_EQ(rig.platform.revokedAccesses(), std::vector<std::string>{gutAccess});
    EXPECT_EQ(rig.store->items().find(AccountModel::service, std::nullopt).status, SecretStatus::notFound);
    EXPECT_FALSE(Edition::accountAccess());
    const auto s = rig.currentState();
    EXPECT_EQ(s.phase, AccountModel::Phase::signedOut);
    EXPECT_TRUE(s.voices.empty());
    EXPECT_FALSE(s.glossaryCount);
    for (const auto& line : rig.logRows) EXPECT_EQ(line.find(gutAccess), std::string::npos) << line;
}

TEST(AccountModel, SignOutWithoutATokenSendsNothing)
{
    AccountModelRig rig;
    // With no token there is nothing to revoke, so the phase moves from checking to signedOut
    // without a request.
    rig.run(rig.model->signOut());
    EXPECT_TRUE(rig.platform.requests().empty());
    EXPECT_EQ(rig.currentState().phase, AccountModel::Phase::signedOut);
}

TEST(AccountModel, PagesOpenSignedInOnlyWhereThePathAllowsIt)
{
    struct Fall {
        std::string urlPath;
        bool signedIn;
        bool isSigned;
    };
    // A signed link needs a token and a path of the allowed shape. bereich and bereich/stimmen
    // qualify; too many levels, a capital letter or a path outside bereich do not, and then the
    // page opens at its plain address.
    const std::vector<Fall> cases = {
        {"bereich", true, true},          {"bereich/stimmen", true, true},  {"bereich/stimmen", false, false},
        {"bereich/a/b/c/d", true, false}, {"bereich/Stimmen", true, false}, {"konto/registrieren", true, false},
    };
    for (const auto& fall : cases) {
        SCOPED_TRACE(fall.urlPath);
        AccountModelRig rig;
        if (fall.signedIn) Edition::setAccountAccess(gutAccess);
        rig.run(rig.model->open(fall.urlPath));
        ASSERT_EQ(rig.opened.size(), 1u);
        if (fall.isSigned)
            EXPECT_NE(rig.opened[0].find("/konto/mac-anmeldung?code=kfw_"), std::string::npos) << rig.opened[0];
        else
            EXPECT_EQ(rig.opened[0], rig.platform.url("/" + fall.urlPath));
    }
}

TEST(AccountModel, TheSenderNoticeIsKeptAndOtherObjectsAreIgnored)
{
    AccountModelRig rig;
    rig.run(rig.model->launch());
    // Posted under the right name but with a plain string as its object; the model has to tell the
    // type and drop it.
    NotificationCenter::defaultCenter().post(SenderNotice::notificationName, std::string("kein Hinweis"));
    // Gives the model time to handle the post; without it the check below could pass before
    // anything was looked at.
    rig.io.run_for(10ms);
    EXPECT_FALSE(rig.currentState().senderHint);
    const auto notice = SenderNotice::adopted("Im Browser übernommen.");
    NotificationCenter::defaultCenter().post(SenderNotice::notificationName, notice);
    ASSERT_TRUE(rig.runUntil([&] { return rig.currentState().senderHint.has_value(); }));
    EXPECT_EQ(rig.currentState().senderHint, notice);
    rig.run(rig.model->hintConfirm());
    EXPECT_FALSE(rig.currentState().senderHint);
}

TEST(AccountModel, VoicesLoadOneByOneAndASaveReportsItsStatusAndReloads)
{
    AccountModelRig rig;
    // Three entries, of which fr lacks a name and is dropped by itself; the other two still load.
    // uk has no standard voice, so its label falls back to the general one. The second argument,
    // 409, is the status for saving.
    rig.platform.setVoices(
        R"({"auswahl":[{"sprache":"en","name":"Englisch","wahl":{},"standard":{"id":"s1","anzeigeName":"Emma"},)"
        R"("optionen":[{"wahl":"standard","art":"standard"},{"wahl":"klon:1","art":"klon"}],"aktuell":"standard"},)"
        R"({"sprache":"fr"},{"sprache":"uk","name":"Ukrainisch"}]})",
        409);
    rig.run(rig.model->accessSet(gutAccess));
    auto s = rig.currentState();
    ASSERT_EQ(s.voices.size(), 2u);
    EXPECT_EQ(s.voices[0].display(), "Emma (Standard)");
    EXPECT_EQ(s.voices[1].display(), "Standardstimme");
    EXPECT_EQ(s.voices[0].options->at(0).display(), "Standardstimme");
    EXPECT_EQ(s.voices[0].options->at(1).display(), "Stimme von ");

    // The four statuses run through one rig in this order: 200 comes last and shows that a save
    // that works clears the error text left by 500.
    const std::vector<std::pair<int, std::optional<std::string>>> cases = {
        {409, "Diese Stimme ist noch nicht freigegeben."},
        {403, "Dieser Computer darf die Stimme nicht ändern – bitte im Kundenbereich wählen."},
        {500, "Stimme konnte nicht gespeichert werden (500)."},
        {200, std::nullopt},
    };
    for (const auto& [status, text] : cases) {
        // The list is empty from here on, so the reload after each save, failed or not, leaves no
        // voices.
        rig.platform.setVoices(R"({"auswahl":[]})", status);
        const auto previous = rig.requestsTo("/api/v1/stimmen/auswahl");
        rig.run(rig.model->voiceChoose("en", "klon:1"));
        EXPECT_EQ(rig.currentState().voiceError, text) << status;
        // The PUT and the reload.
        EXPECT_EQ(rig.requestsTo("/api/v1/stimmen/auswahl"), previous + 2);
    }
    EXPECT_TRUE(rig.currentState().voices.empty());
    EXPECT_EQ(rig.platform.voicesChosen().back(), (std::pair<std::string, std::string>{"en", "klon:1"}));

    // An empty choice sends nothing.
    const auto previous = rig.requestsTo("/api/v1/stimmen/auswahl");
    rig.run(rig.model->voiceChoose("en", ""));
    EXPECT_EQ(rig.requestsTo("/api/v1/stimmen/auswahl"), previous);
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
    // ABENDMAHL joins the entry made for Abendmahl: the first context sets the spelling, and the
    // French text is added beside the English one. The French Petrikirche applies to a single
    // service and adds nothing.
    ASSERT_TRUE(g.contextAdd(
        "fr",
        R"({"eintraege":[{"quelle":"standard","begriff":"ABENDMAHL","ziel":"Sainte Cène","notiz":"anders"},)"
        R"({"quelle":"gemeinde","begriff":"Petrikirche","ziel":"Église Saint-Pierre","nurGottesdienst":true}]})"));
    // A term that is a number makes contextAdd return false, and the entries from the two earlier
    // contexts remain.
    EXPECT_FALSE(g.contextAdd("es", R"({"eintraege":[{"quelle":"x","begriff":3,"ziel":""}]})"));
    const auto e = g.entries();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].term, "Abendmahl");
    EXPECT_EQ(e[0].group, "Konto");
    EXPECT_EQ(e[0].translations, (std::map<std::string, std::string>{{"en", "Lord's Supper"}, {"fr", "Sainte Cène"}}));
    EXPECT_EQ(e[0].note, "");
    ASSERT_EQ(e[0].misheard.size(), 1u);
    EXPECT_EQ(e[0].misheard[0].heard, "Abend mal");
    EXPECT_EQ(e[1].translations.size(), 0u);
    EXPECT_EQ(e[1].note, "unsere Kirche");
    // Counts merged terms: Abendmahl is standard in both contexts and counts once.
    EXPECT_EQ(g.standardCount(), 1u);
    EXPECT_EQ(g.pronunciation().at("en").at("Petri"), "Peetri");
}

TEST(AccountGlossary, TheTermListSkipsDeletedAndSingleServiceTermsAndFailsAsAWhole)
{
    AccountGlossary g;
    // The stray number makes the answer fail, and the well-formed term A is not kept from it.
    EXPECT_FALSE(g.termsAdd(R"({"begriffe":[{"begriff":"A"}],"anderes":5})"));
    EXPECT_TRUE(g.entries().empty());
    // Four terms leave one: gnade is Gnade in another case and does not take away its translation,
    // and the other two are deleted or bound to one service.
    ASSERT_TRUE(g.termsAdd(R"({"begriffe":[{"begriff":"Gnade","uebersetzungen":{"en":"grace"}},{"begriff":"gnade"},)"
                           R"({"begriff":"Alt","geloescht":true},{"begriff":"Heute","gottesdienstId":"g1"}]})"));
    const auto e = g.entries();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].translations.at("en"), "grace");
}

TEST(AccountGlossary, OwnEntriesStayAndShadowAccountTerms)
{
    GlossaryEntry own{"abendmahl", {{"en", "Communion"}}, "", "Namen", std::nullopt, "", {}, false};
    GlossaryEntry altAccount = AccountGlossary::makeEntry("Altbegriff", "", {});
    const auto account = std::vector<GlossaryEntry>{AccountGlossary::makeEntry("Abendmahl", "", {}),
                                                    AccountGlossary::makeEntry("Gnade", "", {})};
    // altAccount stands for a term of an earlier sync that is not among the new ones, so it goes.
    // own stays untouched and, compared without case, keeps out the account's Abendmahl; Gnade is
    // appended.
    const auto out = AccountGlossary::merge({altAccount, own}, account);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], own);
    EXPECT_EQ(out[1].term, "Gnade");
}

TEST(AccountModel, TheGlossarySyncWritesOnceKeepsOwnEntriesAndAFailedSyncChangesNothing)
{
    AccountModelRig rig;
    rig.session->languagesValue = {"de", {"en", "fr"}};
    GlossaryEntry own{"Gnade", {{"en", "mercy"}}, "", "", std::nullopt, "", {}, false};
    rig.session->glossaryEntries = {own};
    rig.platform.setGlossaryContext(
        "en", 200,
        R"({"eintraege":[{"quelle":"standard","begriff":"Abendmahl","ziel":"Lord's Supper"},)"
        R"({"quelle":"gemeinde","begriff":"gnade","ziel":"grace"}],"aussprache":{"Petri":"Peetri"}})");
    // One context that answers is enough: the sync goes on with the English terms, and the term
    // list is not asked.
    rig.platform.setGlossaryContext("fr", 500, "{}");
    rig.run(rig.model->accessSet(gutAccess));
    auto s = rig.currentState();
    // Counts the account's terms, so gnade is included although the own entry shadows it. The
    // session also ends up with two entries, but those are the own one and Abendmahl.
    EXPECT_EQ(s.glossaryCount, 2);
    EXPECT_EQ(s.glossaryStandardCount, 1);
    ASSERT_EQ(rig.session->glossaryEntries.size(), 2u);
    EXPECT_EQ(rig.session->glossaryEntries[0], own);
    EXPECT_EQ(rig.session->glossaryEntries[1].term, "Abendmahl");
    EXPECT_EQ(rig.session->glossaryWritten, 1);
    EXPECT_EQ(AccountPronunciation::all().at("en").at("Petri"), "Peetri");
    EXPECT_EQ(rig.requestsTo("/api/v1/glossar/begriffe"), 0u);

    // The same account data again: nothing is written.
    rig.run(rig.model->check());
    EXPECT_EQ(rig.session->glossaryWritten, 1);

    // Every context and the term list fail: the local glossary stays as it was.
    rig.platform.setGlossaryContext("en", 503, "{}");
    // The French context still answers 500 from above, so with the line before and this one no
    // source is left.
    rig.platform.setTerms(500, "{}");
    const auto previous = rig.session->glossaryEntries;
    rig.run(rig.model->check());
    EXPECT_EQ(rig.session->glossaryEntries, previous);
    EXPECT_EQ(rig.session->glossaryWritten, 1);
    EXPECT_EQ(rig.currentState().glossaryCount, 2);
    // The term list is the fallback when no context has answered; this one request belongs to the
    // last check.
    EXPECT_EQ(rig.requestsTo("/api/v1/glossar/begriffe"), 1u);
}

TEST(AccountModel, AGlossaryAnswerBeyondTheLimitIsRefusedEvenWhereItsCutWouldRead)
{
    AccountModelRig rig;
    rig.session->languagesValue = {"de", {"en"}};
    // Valid JSON, then space beyond the 4 MiB an answer may hold: the cut would still parse.
    rig.platform.setGlossaryContext(
        "en", 200,
        R"({"eintraege":[{"quelle":"standard","begriff":"Abendmahl","ziel":"Lord's Supper"}]})" +
            std::string(5 * 1024 * 1024, ' '));
    rig.run(rig.model->accessSet(gutAccess));
    EXPECT_TRUE(rig.session->glossaryEntries.empty());
    EXPECT_EQ(rig.currentState().glossaryCount, 0);
    EXPECT_EQ(rig.session->glossaryWritten, 0);
}

TEST(AccountModel, WithoutTargetLanguagesOnlyTheTermListIsAsked)
{
    AccountModelRig rig;
    // Contexts are asked for per target language, so an empty list leaves the term list as the
    // source. Its terms do not count as standard ones, hence the 0 below.
    rig.session->languagesValue = {"de", {}};
    rig.platform.setTerms(200, R"({"begriffe":[{"begriff":"Segen","uebersetzungen":{"en":"blessing"}}]})");
    rig.run(rig.model->accessSet(gutAccess));
    EXPECT_EQ(rig.requestsTo("/api/v1/glossar/kontext"), 0u);
    ASSERT_EQ(rig.session->glossaryEntries.size(), 1u);
    EXPECT_EQ(rig.session->glossaryEntries[0].translations.at("en"), "blessing");
    EXPECT_EQ(rig.currentState().glossaryStandardCount, 0);
}

// What the browser does with the sign-in page: follows its "Anmelden" (or "Abbrechen") link to
// the loopback receiver and reads where it is sent on.
std::optional<std::string> browserFollows(const std::string& signInPage, const std::string& link, const HTTPClient& web)
{
    auto parsed = boost::urls::parse_uri(signInPage);
    if (!parsed) return std::nullopt;
    // A context of its own, because this function runs on the browser thread while the test thread
    // runs the rig's.
    boost::asio::io_context io;
    std::optional<std::string> destination;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            HTTPRequest r{.url = signInPage};
            HTTPResponse page = co_await web.fetch(r);
            const std::string marker = "id=\"" + link + "\" href=\"";
            auto a = page.body.find(marker);
            if (a == std::string::npos) co_return;
            a += marker.size();
            std::string href = page.body.substr(a, page.body.find('"', a) - a);
            // In the page's HTML each & of the link is written as an entity; it is undone here, or
            // the query parameters would not be separated.
            for (std::size_t p; (p = href.find("&amp;")) != std::string::npos;) href.replace(p, 5, "&");
            HTTPClient local;
            HTTPRequest rueck{.url = href};
            HTTPResponse response = co_await local.fetch(rueck);
            // The redirect is read, not followed. An answer without one is kept as its status, so
            // a mismatch shows what came instead.
            destination = response.headers.get("location").value_or("status " + std::to_string(response.status));
        },
        asio::detached);
    io.run();
    return destination;
}

struct SignInCase {
    std::string name;
    // Answers the fake gives to token requests, in order; once they are used up it answers
    // normally, as the case with two 503 and a successful third try shows.
    std::vector<std::pair<int, std::string>> answers;
    std::string link = "anmelden";
    std::optional<std::string> notice;
    bool signedIn = false;
    // tausche is the expected number of token requests and pausen the expected two-second waits
    // between them.
    std::size_t tausche = 1;
    std::vector<double> pausen{};
};

TEST(AccountModel, BrowserSignInAndItsErrors)
{
    // Of these answers only 503 is tried again, up to three requests in all with 2 s between them.
    // The third answer's own text then goes into the notice. The other refusals end the sign-in at
    // once, and a sign-in cancelled in the browser sends no token request.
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
        // Returns while the sign-in is still going on; the model stays busy until the browser has
        // come back.
        rig.run(rig.model->signInInBrowser());
        ASSERT_TRUE(rig.runUntil([&] { return !rig.opened.empty(); }));
        auto s = rig.currentState();
        EXPECT_TRUE(s.busy);
        ASSERT_TRUE(s.browserURL);
        EXPECT_EQ(*s.browserURL, rig.opened[0]);
        EXPECT_EQ(rig.stderrRows, std::vector<std::string>{"KF-Anmeldeadresse: " + *s.browserURL + "\n"});
        std::optional<std::string> destination;
        // The browser needs its own thread: it waits for answers from the sign-in, which moves on
        // only while this thread runs the context below. It reads s by reference, so s may not be
        // assigned again before the join.
        std::thread browser([&] {
            destination =
                browserFollows(*s.browserURL, fall.link, HTTPClient({.trustedCaPem = rig.platform.certificatePEM()}));
        });
        // The pauses between tries go by on the manual clock.
        rig.runUntil([&] {
            if (rig.clock->nextWait() > 0) rig.clock->advance(rig.clock->nextWait());
            return !rig.currentState().busy;
        });
        // Joined before a check could leave the test, since destroying a std::thread that is still
        // joinable ends the program. The wait above is therefore not asserted; busy is checked
        // after the join.
        browser.join();
        s = rig.currentState();
        EXPECT_FALSE(s.busy);
        EXPECT_FALSE(s.browserURL);
        EXPECT_EQ(s.notice, fall.notice);
        EXPECT_EQ(s.phase == AccountModel::Phase::signedIn, fall.signedIn);
        EXPECT_EQ(rig.requestsTo("/api/v1/auth/app/token"), fall.tausche);
        // Where the browser is sent depends on the outcome, so it gets its answer only after the
        // token exchange is settled.
        EXPECT_EQ(destination,
                  std::string(BrowserSignIn::doneURL(boost::urls::url(rig.platform.url("/")), fall.signedIn).buffer()));
        EXPECT_EQ(rig.platform.signIns().at(0).geraetename, "Kirchen-PC");
        std::vector<double> pausen;
        // The clock may also record other waits, such as the refresh timer; the retry pauses are
        // picked out by their length of 2 s.
        for (double d : rig.clock->requested())
            if (d == 2) pausen.push_back(d);
        EXPECT_EQ(pausen, fall.pausen);
        if (fall.signedIn) {
            EXPECT_EQ(Edition::accountAccess(), rig.platform.issuedAccesses().at(0));
        }
    }
}

TEST(AccountModel, WithoutABrowserTheSignInWaitsAndASecondStartReplacesTheFirst)
{
    AccountModelRig rig(true, {{"KF_KEIN_BROWSER", ""}});
    rig.run(rig.model->signInInBrowser());
    ASSERT_TRUE(rig.runUntil([&] { return rig.currentState().browserURL.has_value(); }));
    const std::string first = *rig.currentState().browserURL;
    EXPECT_TRUE(rig.opened.empty());
    rig.run(rig.model->signInInBrowser());
    // A new address shows that the second start took over; busy alone would already be true from
    // the first.
    ASSERT_TRUE(rig.runUntil([&] {
        auto s = rig.currentState();
        return s.browserURL && *s.browserURL != first;
    }));
    EXPECT_TRUE(rig.currentState().busy);
    // The replaced sign-in ends without a message, and so does browserCancel below, unlike the
    // cancel on the page in the test above.
    EXPECT_FALSE(rig.currentState().notice);
    rig.run(rig.model->browserCancel());
    EXPECT_FALSE(rig.currentState().busy);
    EXPECT_FALSE(rig.currentState().notice);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
