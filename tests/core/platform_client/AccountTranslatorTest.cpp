#include "core/platform_client/AccountTranslator.hpp"

#include <algorithm>
#include <any>
#include <chrono>
#include <cmath>
#include <functional>
#include <regex>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/url/parse.hpp>
#include <gtest/gtest.h>

#include "core/platform_client/SenderNotice.hpp"
#include "core/text/Text.hpp"
#include "core/translation/TranslationError.hpp"
#include "core/util/JSON.hpp"
#include "core/util/NotificationCenter.hpp"
#include "fakes/FakeHTTPServer.hpp"
#include "support/PieceCollector.hpp"
#include "support/RunAwaitable.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using test::FakeResponse;

constexpr const char* token = "kfa_0123456789abcdef";

using Collected = test::CollectedPieces;

FakeResponse json(int status, std::string body, std::vector<std::pair<std::string, std::string>> headers = {})
{
    headers.emplace_back("content-type", "application/json");
    FakeResponse r;
    r.status = status;
    r.headers = std::move(headers);
    r.body = std::move(body);
    return r;
}

GlossaryEntry entry(std::string term, std::map<std::string, std::string> translations, std::string group = "")
{
    GlossaryEntry e;
    e.term = std::move(term);
    e.translations = std::move(translations);
    e.group = std::move(group);
    return e;
}

class AccountTranslatorTest : public ::testing::Test {
protected:
    void SetUp() override { AccountTranslator::release(); }
    void TearDown() override { AccountTranslator::release(); }

    AccountTranslatorPtr make(std::string base = "")
    {
        if (base.empty()) base = server.url("/");
        auto translator = std::make_shared<AccountTranslator>(
            ctx.get_executor(), boost::urls::url(*boost::urls::parse_absolute_uri(base)),
            [this] { return currentToken; }, "mac-1f3a9c07");
        translator->sleep = [this](std::chrono::milliseconds d) -> asio::awaitable<void> {
            pauses.push_back(d);
            co_return;
        };
        translator->onCost = [this](std::int64_t c) { costs.push_back(c); };
        return translator;
    }

    Collected run(const TranslationRequest& r, AccountTranslatorPtr translator = nullptr)
    {
        if (!translator) translator = make();
        return test::translateAll(ctx, *translator, r);
    }

    JSON requestBody(std::size_t i) const { return JSON::parse(server.requests().at(i).body); }

    asio::io_context ctx;
    test::FakeHTTPServer server;
    std::optional<std::string> currentToken = token;
    std::vector<std::chrono::milliseconds> pauses;
    std::vector<std::int64_t> costs;
};

TEST_F(AccountTranslatorTest, SendsTheGoldenRequestAndYieldsInTargetOrder)
{
    TranslationRequest r(42, "Gott ist treu.", SourceLanguage::de(), {"fr", "en"});
    r.context = {"Erster Satz.", "Zweiter Satz.", "Dritter Satz."};
    r.hints = "  Gast: Pastor Kim\n";
    r.glossaryHits = {entry("Abendmahl", {{"en", "Lord's Supper"}, {"fr", "Sainte Cène"}}),
                      entry("Gemeinde", {{"en", "church"}}, "Konto"),
                      entry("Segen", {{"es", "bendición"}, {"en", ""}})};
    server.enqueue(json(200, R"({"id":"x","uebersetzungen":{"en":"God is faithful.","fr":""},"fehler":{}})"));

    auto out = run(r);
    EXPECT_FALSE(out.error);
    EXPECT_EQ(out.pieces, (std::vector<TranslationPiece>{{"fr", ""}, {"en", "God is faithful."}}));
    ASSERT_EQ(server.requests().size(), 1u);
    const auto sent = server.requests()[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/api/v1/live/mac/uebersetzen");
    EXPECT_EQ(sent.header("Authorization"), std::string("Bearer ") + token);
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("Accept"), "application/json");
    const JSON golden = JSON::parse(R"({
        "id": "mac-1f3a9c07:42",
        "quelle": "de",
        "ziele": ["fr", "en"],
        "satz": "Gott ist treu.",
        "vorher": ["Zweiter Satz.", "Dritter Satz."],
        "kontext": "Gast: Pastor Kim\nBegriffe: Abendmahl → fr: Sainte Cène; en: Lord's Supper | Segen"
    })");
    EXPECT_EQ(requestBody(0), golden);
}

TEST(AccountTranslatorBody, KeysAndLimits)
{
    TranslationRequest bare(1, "Amen.", SourceLanguage::de(), {"en"});
    JSON minimal = AccountTranslator::body(bare, "b:1", bare.targets);
    EXPECT_EQ(minimal, JSON::parse(R"({"id":"b:1","quelle":"de","ziele":["en"],"satz":"Amen."})"));

    TranslationRequest hintsBlank = bare;
    hintsBlank.hints = " \n\t";
    hintsBlank.glossaryHits = {entry("Taufe", {{"en", "baptism"}}), entry("Psalm", {})};
    EXPECT_EQ(AccountTranslator::body(hintsBlank, "b:1", bare.targets)["kontext"],
              "Begriffe: Taufe → en: baptism | Psalm");

    TranslationRequest big = bare;
    std::string longText;
    for (int i = 0; i < 2500; ++i) longText += "ä";
    big.text = longText;
    big.context = {"nur einer"};
    for (int i = 0; i < 25; ++i) big.glossaryHits.push_back(entry("T" + std::to_string(i), {}));
    for (int i = 0; i < 13; ++i) big.targets.push_back("x" + std::to_string(i));
    JSON limited = AccountTranslator::body(big, "b:1", big.targets);
    EXPECT_EQ(text::graphemeCount(limited["satz"].get<std::string>()), 2000u);
    EXPECT_EQ(limited["ziele"].size(), 12u);
    EXPECT_EQ(limited["vorher"], JSON::parse(R"(["nur einer"])"));
    const std::string context = limited["kontext"];
    EXPECT_EQ(std::count(context.begin(), context.end(), '|'), 19);
    EXPECT_EQ(context.rfind("T19"), context.size() - 3);
}

TEST(AccountTranslatorBody, EndpointAndRetryAfter)
{
    auto url = [](std::string_view text) { return boost::urls::url(*boost::urls::parse_absolute_uri(text)); };
    EXPECT_EQ(AccountTranslator::endpoint(url("https://konto.example/")),
              "https://konto.example/api/v1/live/mac/uebersetzen");
    EXPECT_EQ(AccountTranslator::endpoint(url("https://konto.example")),
              "https://konto.example/api/v1/live/mac/uebersetzen");
    EXPECT_EQ(AccountTranslator::endpoint(url("https://konto.example/basis")),
              "https://konto.example/basis/api/v1/live/mac/uebersetzen");
    EXPECT_EQ(AccountTranslator::retryAfterSeconds(std::nullopt), 1.0);
    EXPECT_EQ(AccountTranslator::retryAfterSeconds("1.5"), 1.5);
    EXPECT_EQ(AccountTranslator::retryAfterSeconds("Wed, 21 Oct 2026 07:28:00 GMT"), 1.0);
    EXPECT_EQ(AccountTranslator::retryAfterSeconds("-3"), -3.0);
    EXPECT_FALSE(std::isfinite(AccountTranslator::retryAfterSeconds("inf")));
}

TEST_F(AccountTranslatorTest, MissingLanguagesAreAskedForOnceMore)
{
    TranslationRequest r(42, "Gott ist treu.", SourceLanguage::de(), {"en", "fr", "es"});
    server.enqueue(json(200, R"({"uebersetzungen":{"en":"God is faithful."},"fehler":{"fr":"kaputt"}})"));
    server.enqueue(json(200, R"({"uebersetzungen":{"es":"Dios es fiel."}})"));
    auto out = run(r);
    EXPECT_FALSE(out.error);
    EXPECT_EQ(out.pieces, (std::vector<TranslationPiece>{{"en", "God is faithful."}, {"es", "Dios es fiel."}}));
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(requestBody(1)["id"], "mac-1f3a9c07:42:r");
    EXPECT_EQ(requestBody(1)["ziele"], JSON::parse(R"(["fr","es"])"));
}

TEST_F(AccountTranslatorTest, ThirteenthTargetGoesIntoTheSecondExchange)
{
    TranslationRequest r(5, "Amen.", SourceLanguage::de(), {});
    JSON all = JSON::object();
    for (int i = 0; i < 13; ++i) {
        r.targets.push_back("l" + std::to_string(i));
        if (i < 12) all[r.targets.back()] = "t";
    }
    server.enqueue(json(200, json::dump(JSON{{"uebersetzungen", all}})));
    server.enqueue(json(200, R"({"uebersetzungen":{"l12":"t"}})"));
    auto out = run(r);
    EXPECT_EQ(out.pieces.size(), 13u);
    EXPECT_EQ(requestBody(0)["ziele"].size(), 12u);
    EXPECT_EQ(requestBody(1)["ziele"], JSON::parse(R"(["l12"])"));
}

TEST_F(AccountTranslatorTest, AnswersAndRetries)
{
    const std::string ok = R"({"uebersetzungen":{"en":"Amen."}})";
    FakeResponse dropped;
    dropped.disconnectWithoutAnswer = true;
    struct Case {
        std::string name;
        std::vector<FakeResponse> answers;
        std::size_t requests;
        std::vector<std::chrono::milliseconds> pauses;
        std::optional<TranslationError> error;
        bool blocks = false;
    };
    const std::vector<Case> cases{
        {"502 twice", {json(502, ""), json(502, ""), json(200, ok)}, 3, {700ms, 700ms}, std::nullopt},
        {"502 thrice",
         {json(502, ""), json(502, ""), json(502, "")},
         3,
         {700ms, 700ms},
         TranslationError::unavailable("Konto: HTTP 502")},
        {"500 then 504", {json(500, ""), json(504, ""), json(200, ok)}, 3, {700ms, 700ms}, std::nullopt},
        {"429 long wait",
         {json(429, "", {{"Retry-After", "5"}})},
         1,
         {},
         TranslationError::unavailable("Konto: zu viele Anfragen")},
        {"429 1.5 s", {json(429, "", {{"Retry-After", "1.5"}}), json(200, ok)}, 2, {1500ms}, std::nullopt},
        {"429 no header", {json(429, ""), json(200, ok)}, 2, {1000ms}, std::nullopt},
        {"429 negative", {json(429, "", {{"Retry-After", "-2"}}), json(200, ok)}, 2, {}, std::nullopt},
        {"429 shares the counter",
         {json(502, ""), json(429, ""), json(429, "")},
         3,
         {700ms, 1000ms},
         TranslationError::unavailable("Konto: zu viele Anfragen")},
        {"transport", {dropped, dropped, json(200, ok)}, 3, {700ms, 700ms}, std::nullopt},
        {"401", {json(401, "")}, 1, {}, TranslationError::unavailable("Konto: Zugang abgelehnt (401)"), true},
        {"403", {json(403, "")}, 1, {}, TranslationError::unavailable("Konto: Zugang abgelehnt (403)"), true},
        {"503",
         {json(503, "")},
         1,
         {},
         TranslationError::unavailable("Konto: Server-Übersetzung nicht eingerichtet"),
         true},
        {"422",
         {json(422, "Satz zu lang")},
         1,
         {},
         TranslationError::badResponse("Konto: Eingabe abgelehnt: Satz zu lang")},
        {"409 other",
         {json(409, R"({"fehler":{"code":"anders"}})")},
         1,
         {},
         TranslationError::badResponse("Konto: HTTP 409")},
        {"404", {json(404, "")}, 1, {}, TranslationError::badResponse("Konto: HTTP 404")},
        {"wrong type",
         {json(200, R"({"uebersetzungen":["en"]})")},
         1,
         {},
         TranslationError::badResponse("unerwartete Antwort")},
        {"no JSON", {json(200, "<html>")}, 1, {}, TranslationError::badResponse("unerwartete Antwort")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountTranslator::release();
        pauses.clear();
        test::FakeHTTPServer local;
        for (const auto& a : c.answers) local.enqueue(a);
        auto translator = make(local.url("/"));
        auto out = run(TranslationRequest(1, "Amen.", SourceLanguage::de(), {"en"}), translator);
        EXPECT_EQ(local.requests().size(), c.requests);
        EXPECT_EQ(pauses, c.pauses);
        EXPECT_EQ(out.translationError(), c.error);
        if (!c.error) {
            EXPECT_EQ(out.pieces, (std::vector<TranslationPiece>{{"en", "Amen."}}));
        }
        EXPECT_EQ(AccountTranslator::blocked(), c.blocks);
    }
}

TEST_F(AccountTranslatorTest, TransportFailureNamesTheError)
{
    FakeResponse dropped;
    dropped.disconnectWithoutAnswer = true;
    for (int i = 0; i < 3; ++i) server.enqueue(dropped);
    auto out = run(TranslationRequest(1, "Amen.", SourceLanguage::de(), {"en"}));
    auto error = out.translationError();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), TranslationError::Kind::unavailable);
    EXPECT_TRUE(error->message().starts_with("Konto: ")) << error->message();
    EXPECT_GT(error->message().size(), 7u);
}

TEST_F(AccountTranslatorTest, SenderNoticeBlocksUntilReleased)
{
    const std::string notice =
        R"({"fehler":{"code":"sender_aktiv","details":{"sender":{"app":"mac","name":"Empore"}}}})";
    const auto expected = SenderNotice::read(std::string_view(notice));
    ASSERT_TRUE(expected);
    std::vector<SenderNotice> posted;
    auto registration = NotificationCenter::defaultCenter().observe(
        std::string(SenderNotice::notificationName),
        [&](const std::any& object) { posted.push_back(std::any_cast<SenderNotice>(object)); });

    auto translator = make();
    EXPECT_TRUE(test::runAwaitable(translator->isAvailable({"en"}, SourceLanguage::de())));
    server.enqueue(json(409, notice));
    auto out = run(TranslationRequest(1, "Amen.", SourceLanguage::de(), {"en"}), translator);
    EXPECT_EQ(out.translationError(), TranslationError::unavailable("Konto: " + expected->text));
    EXPECT_EQ(posted, std::vector<SenderNotice>{*expected});
    EXPECT_FALSE(test::runAwaitable(translator->isAvailable({"en"}, SourceLanguage::de())));
    AccountTranslator::release();
    EXPECT_TRUE(test::runAwaitable(translator->isAvailable({"en"}, SourceLanguage::de())));

    // A taken-over service in a 200 answer blocks as well.
    server.enqueue(json(200, R"({"type":"ende","grund":"uebernommen"})"));
    out = run(TranslationRequest(2, "Amen.", SourceLanguage::de(), {"en"}), translator);
    ASSERT_TRUE(out.translationError());
    EXPECT_TRUE(out.translationError()->message().starts_with("Konto: Die Übersetzung wurde auf der Website"));
    EXPECT_TRUE(AccountTranslator::blocked());
}

TEST_F(AccountTranslatorTest, ReportsOnlyPositiveCosts)
{
    for (const char* cost : {"0", "-5", "null", "150"})
        server.enqueue(json(200, std::string(R"({"uebersetzungen":{"en":"Amen."},"kostenMikro":)") + cost + "}"));
    for (int i = 0; i < 4; ++i) run(TranslationRequest(i, "Amen.", SourceLanguage::de(), {"en"}));
    EXPECT_EQ(costs, std::vector<std::int64_t>{150});
}

TEST_F(AccountTranslatorTest, TokenRules)
{
    auto translator = make();
    auto available = [&] { return test::runAwaitable(translator->isAvailable({"en"}, SourceLanguage::de())); };
    EXPECT_TRUE(available());

    // Without the app-token prefix it is not offered, but a translation still sends it.
    currentToken = "abc_0123456789abcdef";
    EXPECT_FALSE(available());
    server.enqueue(json(200, R"({"uebersetzungen":{"en":"Amen."}})"));
    EXPECT_FALSE(run(TranslationRequest(1, "Amen.", SourceLanguage::de(), {"en"}), translator).error);
    EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer abc_0123456789abcdef");

    // No token, an empty one, or one that could end the header line: nothing is sent.
    for (std::optional<std::string> bad : {std::optional<std::string>(), std::optional<std::string>(""),
                                           std::optional<std::string>("kfa_abc\r\nX-Evil: 1")}) {
        currentToken = bad;
        EXPECT_FALSE(available());
        auto out = run(TranslationRequest(2, "Amen.", SourceLanguage::de(), {"en"}), translator);
        EXPECT_EQ(out.translationError(), TranslationError::unavailable("nicht angemeldet"));
    }
    EXPECT_EQ(server.requests().size(), 1u);

    // Plain http leaves this machine only without the token.
    currentToken = token;
    auto remote = make("http://konto.example.invalid/");
    auto out = run(TranslationRequest(3, "Amen.", SourceLanguage::de(), {"en"}), remote);
    ASSERT_TRUE(out.translationError());
    EXPECT_EQ(out.translationError()->kind(), TranslationError::Kind::unavailable);
    EXPECT_TRUE(pauses.empty());
}

TEST_F(AccountTranslatorTest, CancellingDuringThePauseSendsNothingMore)
{
    auto translator = make();
    bool sleeping = false;
    bool sleepCancelled = false;
    translator->sleep = [&](std::chrono::milliseconds) -> asio::awaitable<void> {
        sleeping = true;
        asio::steady_timer timer(co_await asio::this_coro::executor);
        timer.expires_after(60s);
        try {
            co_await timer.async_wait(asio::use_awaitable);
        } catch (const boost::system::system_error&) {
            sleepCancelled = true;
            throw;
        }
    };
    server.enqueue(json(502, ""));
    server.enqueue(json(200, R"({"uebersetzungen":{"en":"Amen."}})"));
    std::optional<AsyncStream<TranslationPiece>> stream =
        translator->translate(TranslationRequest(1, "Amen.", SourceLanguage::de(), {"en"}));
    asio::steady_timer poll(ctx);
    std::function<void()> check = [&] {
        if (sleeping) {
            stream.reset();
            return;
        }
        poll.expires_after(2ms);
        poll.async_wait([&](boost::system::error_code) { check(); });
    };
    check();
    const auto started = std::chrono::steady_clock::now();
    ctx.run();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_TRUE(sleepCancelled);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(AccountTranslatorBoot, FormatIsMacAndHexadecimal)
{
    const std::regex form("mac-[1-9a-f][0-9a-f]{0,7}|mac-0");
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(std::regex_match(AccountTranslator::newBoot(), form));
    EXPECT_NE(AccountTranslator::newBoot(), AccountTranslator::newBoot());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
