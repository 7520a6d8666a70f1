#include <gtest/gtest.h>

#include "core/platform_client/AccountTranslator.hpp"
#include "core/translation/ClaudePrices.hpp"
#include "core/translation/ClaudeTranslator.hpp"
#include "core/translation/FakeTranslator.hpp"
#include "core/translation/TokenUsageStore.hpp"
#include "core/translation/TranslationMinuteMeter.hpp"
#include "core/util/JSON.hpp"
#include "engine/SessionRig.hpp"
#include "engine/session/LiveSession.hpp"
#include "fakes/FakeHTTPServer.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

using namespace std::chrono_literals;
using test::SessionRig;

const char* const john316de = "Denn also hat Gott die Welt geliebt, dass er seinen eingeborenen Sohn gab, damit alle, "
                              "die an ihn glauben, nicht verloren werden, sondern das ewige Leben haben.";
const char* const john316en = "For God so loved the world, that he gave his only begotten Son.";

BibleStorePtr johnBibles()
{
    BibleText de{{"John", {{"3", {{"16", john316de}}}}}};
    BibleText en{{"John", {{"3", {{"16", john316en}}}}}};
    return std::make_shared<BibleStore>(std::map<std::string, Bible>{{"de", Bible(de)}, {"en", Bible(en)}});
}

GlossaryEntry term(std::string text, std::map<std::string, std::string> translations)
{
    GlossaryEntry e;
    e.term = std::move(text);
    e.translations = std::move(translations);
    return e;
}

struct StoreService : test::IdleService {
    void make(const std::string& settings, double delay = 0, const std::function<void(LiveSessionConfig&)>& more = {})
    {
        setUp(settings, delay, [&](LiveSessionConfig& c) {
            c.standardGlossary.reset();
            if (more) more(c);
        });
    }
    void start() { goLive(); }
    std::vector<PipelineEvent::Translation> translations(const std::string& language) const
    {
        std::vector<PipelineEvent::Translation> out;
        for (const auto& t : all<PipelineEvent::Translation>())
            if (t.language == language) out.push_back(t);
        return out;
    }
};

// The account server on loopback, with the test token of the environment.
struct AccountServer {
    test::FakeHTTPServer server;
    AccountServer()
    {
        setenv("KF_KONTO_URL", server.url("/").c_str(), 1);
        setenv("KF_TEST_ZUGANG", "kfa_sitzungstest0001", 1);
        AccountTranslator::release();
    }
    ~AccountServer()
    {
        unsetenv("KF_KONTO_URL");
        unsetenv("KF_TEST_ZUGANG");
        AccountTranslator::release();
    }
};

TEST(LiveSessionStores, TheAccountTranslatorTranslatesThroughThePlatform)
{
    AccountServer account;
    account.server.setHandler([](const test::RecordedRequest& r) {
        test::FakeResponse answer;
        answer.headers = {{"content-type", "application/json"}};
        const JSON body = JSON::parse(r.body);
        JSON translations = JSON::object();
        for (const auto& code : body["ziele"])
            translations[code.get<std::string>()] = "[Konto] " + body["satz"].get<std::string>();
        answer.body = json::dump(JSON{{"uebersetzungen", translations}});
        return answer;
    });
    SessionRig rig;
    rig.build(
        R"({"translatorEngine": "konto"})",
        [](LiveSessionConfig& c) {
            c.audioSource = std::make_shared<test::PushSource>();
            c.recognizer = std::make_shared<test::PushRecognizer>();
        },
        false);
    rig.onSession([&] {
        auto chain = rig.probe().makeTranslators();
        ASSERT_EQ(chain.translators.size(), 2u);
        EXPECT_TRUE(std::dynamic_pointer_cast<AccountTranslator>(chain.translators[0]));
        EXPECT_TRUE(chain.hasAccountTranslator);
    });
    rig.await([&] { return rig.session->start(); });
    rig.await([&] { return rig.probe().commit({SegmentedSentence{1, "Gnade sei mit euch.", 0, 2}}); });
    ASSERT_TRUE(rig.runUntil([&] { return !rig.all<PipelineEvent::Translation>().empty(); }, 5s));
    const auto t = rig.all<PipelineEvent::Translation>().front();
    EXPECT_EQ(t.language, "en");
    EXPECT_EQ(t.text, "[Konto] Gnade sei mit euch.");
    EXPECT_EQ(rig.probe().translation().tracker->last(), "Konto");
    ASSERT_FALSE(account.server.requests().empty());
    EXPECT_EQ(account.server.requests()[0].header("Authorization"), "Bearer kfa_sitzungstest0001");
}

TEST(LiveSessionStores, ANewChainReleasesTheAccountBlock)
{
    AccountServer account;
    account.server.enqueue(test::FakeResponse{.status = 503});
    SessionRig rig;
    rig.build(R"({"translatorEngine": "konto"})");
    TranslatorPtr accountTranslator;
    rig.onSession([&] { accountTranslator = rig.probe().makeTranslators().translators.front(); });
    std::exception_ptr error;
    bool done = false;
    boost::asio::co_spawn(
        rig.io,
        [&]() -> boost::asio::awaitable<void> {
            auto stream = accountTranslator->translate(TranslationRequest(1, "Amen.", SourceLanguage::de(), {"en"}));
            while (co_await stream.next()) {}
        },
        [&](std::exception_ptr e) {
            error = e;
            done = true;
        });
    ASSERT_TRUE(rig.runUntil([&] { return done; }, 5s));
    EXPECT_TRUE(error);
    EXPECT_TRUE(AccountTranslator::blocked());
    rig.onSession([&] { rig.probe().makeTranslators(); });
    EXPECT_FALSE(AccountTranslator::blocked());
}

TEST(LiveSessionStores, StandardGlossaryReachesRecognizerAndTranslator)
{
    StoreService s;
    s.make("", 0, [](LiveSessionConfig& c) {
        StandardGlossary standard;
        standard.version = "2026.1";
        standard.entries = {term("Abendmahl", {{"en", "Lord's Supper"}})};
        c.standardGlossary = standard;
    });
    EXPECT_TRUE(s.logged("Standard-Glossar 2026.1: 1 Begriffe ergänzt"));
    s.start();
    EXPECT_EQ(s.recognizer->contextualStrings, std::vector<std::string>{"Abendmahl"});
    s.commitText("Wir feiern heute das Abendmahl miteinander.", 0, 3);
    ASSERT_TRUE(s.runUntil([&] { return !s.translator->requests().empty(); }, 3s));
    const auto request = s.translator->requests().front();
    auto hasTerm = [](const std::vector<GlossaryEntry>& entries) {
        return std::any_of(entries.begin(), entries.end(), [](const auto& e) { return e.term == "Abendmahl"; });
    };
    EXPECT_TRUE(hasTerm(request.glossary) || hasTerm(request.glossaryHits));
}

TEST(LiveSessionStores, ApprovedExamplesReachTheTranslator)
{
    StoreService s;
    test::writeText(s.dir / "training.json", R"({"examples":[{"id":"e1","source":"de","text":"Der Herr sei mit euch.",)"
                                             R"("translations":{"en":"The Lord be with you."},"created":1}]})");
    s.make("");
    s.start();
    s.commitText("Der Herr sei mit euch.", 0, 2);
    ASSERT_TRUE(s.runUntil([&] { return !s.translations("en").empty(); }, 3s));
    EXPECT_EQ(s.translations("en").front().text, "The Lord be with you.");
}

TEST(LiveSessionStores, TheChainsLanguageModelBooksItsTokensAtTheModelsPrice)
{
    SessionRig rig;
    rig.build(R"({"translatorEngine": "claude", "claudeModel": "claude-opus-4-1"})", [](LiveSessionConfig& c) {
        c.translatorMakers.claude = [](const AppSettings& settings, boost::asio::any_io_executor executor) {
            return std::make_shared<ClaudeTranslator>(
                executor, settings.claudeModel, "https://127.0.0.1:1", [] { return std::optional<std::string>(); },
                HTTPClient{});
        };
    });
    rig.onSession([&] {
        auto chain = rig.probe().makeTranslators();
        auto claude = std::dynamic_pointer_cast<ClaudeTranslator>(chain.translators.front());
        ASSERT_TRUE(claude && claude->onUsage);
        TokenUsage usage;
        usage.input = 1'000'000;
        claude->onUsage(usage);
    });
    const double price = ClaudePrices::price("claude-opus-4-1").input;
    ASSERT_TRUE(rig.runUntil([&] { return rig.probe().tokenStore()->totalUSD() > 0; }, 3s));
    EXPECT_DOUBLE_EQ(rig.probe().tokenStore()->totalUSD(), price);
    EXPECT_TRUE(rig.runUntil([&] { return std::filesystem::exists(rig.dir / "tokens.json"); }, 3s));
}

TEST(LiveSessionStores, TheMinuteMeterTimesTheServiceWithoutItsPause)
{
    StoreService s;
    s.make(R"({"translatorEngine": "claude"})");
    s.start();
    s.clock->advance(30);
    s.await([&] { return s.session->pause(); });
    s.clock->advance(100);
    s.await([&] { return s.session->resume(); });
    s.clock->advance(90);
    s.await([&] { return s.session->stop(); });
    // Booked and on disk when stop returns: nothing of the service writes into its folder later.
    std::shared_ptr<TranslationMinuteMeter> meter;
    s.onSession([&] { meter = s.probe().minuteMeter(); });
    EXPECT_EQ(meter->saved().sessions, 1);
    EXPECT_DOUBLE_EQ(meter->saved().seconds, 120);
    EXPECT_TRUE(std::filesystem::exists(s.dir / "claude-minutes.json"));
}

TEST(LiveSessionStores, AQuotedVerseIsTranslatedWordForWord)
{
    StoreService s;
    s.make(R"({"propresenterPrepareVerses": true, "hintsForToday": "Lesung: Johannes 3,16"})", 0.2,
           [](LiveSessionConfig& c) { c.bibleStore = johnBibles(); });
    s.start();
    EXPECT_TRUE(s.logged("1 Vers(e) der Hinweise vorbereitet"));
    s.commitText(john316de, 0, 8);
    const auto& sentence = s.probe().commits().sentences.back();
    EXPECT_TRUE(sentence.isQuote);
    EXPECT_EQ(sentence.quoteReference, "Johannes 3,16");
    EXPECT_TRUE(s.logged("Satz 1: Bibelzitat Johannes 3,16 erkannt (100 %, 1 Sprachen wortgleich)"));
    ASSERT_TRUE(s.runUntil([&] { return !s.translator->requests().empty(); }, 3s));
    s.runFor(400ms);
    // The translator's later rendering of the verse does not replace the verse text.
    ASSERT_FALSE(s.translations("en").empty());
    for (const auto& t : s.translations("en")) EXPECT_EQ(t.text, john316en);
    EXPECT_EQ(s.probe().commits().sentences.back().translations.at("en"), john316en);
}

TEST(LiveSessionStores, AQuotationSpokenOverTwoSentencesMarksBoth)
{
    StoreService s;
    s.make(R"({"propresenterPrepareVerses": true, "hintsForToday": "Johannes 3,16"})", 0.3,
           [](LiveSessionConfig& c) { c.bibleStore = johnBibles(); });
    s.start();
    s.commitText("Denn also hat Gott die Welt geliebt, dass er seinen eingeborenen Sohn gab,", 0, 4);
    s.commitText("damit alle, die an ihn glauben, nicht verloren werden, sondern das ewige Leben haben.", 4.5, 9);
    const auto& sentences = s.probe().commits().sentences;
    ASSERT_EQ(sentences.size(), 2u);
    EXPECT_TRUE(sentences[0].isQuote);
    EXPECT_TRUE(sentences[1].isQuote);
    EXPECT_EQ(sentences[1].translations.at("en"), john316en);
    auto joined = std::any_of(s.session->service().log.begin(), s.session->service().log.end(), [](const LogLine& l) {
        return l.message.starts_with("Satz 2: Bibelzitat Johannes 3,16 erkannt (mit Satz 1 zusammen, ");
    });
    EXPECT_TRUE(joined);
    // The first half's own translation into the verse's languages is ignored.
    ASSERT_TRUE(s.runUntil([&] { return s.translator->requests().size() >= 2; }, 3s));
    s.runFor(500ms);
    for (const auto& t : s.translations("en")) EXPECT_NE(t.seq, 1);
    EXPECT_FALSE(s.probe().commits().sentences[0].translations.contains("en"));
}

TEST(LiveSessionStores, WithoutPreparedVersesEverySentenceIsTheNextCandidate)
{
    StoreService s;
    s.make(R"({"propresenterPrepareVerses": false, "hintsForToday": "Johannes 3,16"})", 0,
           [](LiveSessionConfig& c) { c.bibleStore = johnBibles(); });
    s.start();
    s.commitText(john316de, 0, 8);
    EXPECT_FALSE(s.probe().commits().sentences.back().isQuote);
    EXPECT_TRUE(s.probe().preparedVerses().empty());
    EXPECT_EQ(s.probe().commits().previousQuoteCandidate->seq, 1);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
