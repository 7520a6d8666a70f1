#include "core/translation/ClaudeTranslator.hpp"

#include <atomic>
#include <chrono>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "core/http/HTTPError.hpp"
#include "core/translation/ClaudePrices.hpp"
#include "core/translation/TokenUsageStore.hpp"
#include "core/translation/TranslationError.hpp"
#include "core/util/JSON.hpp"
#include "fakes/FakeMessagesServer.hpp"
#include "support/PieceCollector.hpp"
#include "support/TestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using test::FakeChunk;
using test::SSE;
using Clock = std::chrono::steady_clock;

constexpr const char* key = "sk-ant-test-0001";

using Collected = test::CollectedPieces;

TranslationRequest request(std::vector<std::string> targets = {"en", "fr"})
{
    return TranslationRequest(3, "Gott ist treu.", SourceLanguage::de(), std::move(targets));
}

// The model's answer `json`, streamed by the fake service in deltas of `size` bytes.
test::FakeMessage answer(std::string json, std::size_t size = 8, std::string stop = "end_turn")
{
    auto message = test::FakeMessage::text(std::move(json)).withUsage(1200, 80, 300, 50).stop(std::move(stop));
    message.deltaSize = size;
    return message;
}

class ClaudeTranslatorTest : public ::testing::Test {
protected:
    ClaudeTranslatorPtr make(std::string model = "claude-sonnet-5-5")
    {
        auto translator = std::make_shared<ClaudeTranslator>(
            ctx.get_executor(), std::move(model), server.baseURL(), [this] { return apiKey; }, HTTPClient{});
        translator->onUsage = [this](const TokenUsage& usage) { usages.push_back(usage); };
        return translator;
    }

    Collected run(const TranslationRequest& r, ClaudeTranslatorPtr translator = nullptr)
    {
        if (!translator) translator = make();
        return test::translateAll(ctx, *translator, r);
    }

    asio::io_context ctx;
    test::FakeMessagesServer server;
    std::optional<std::string> apiKey = key;
    std::vector<TokenUsage> usages;
};

TEST_F(ClaudeTranslatorTest, RequestMatchesTheGoldenBody)
{
    auto r = request({"fr", "en", "fa"});
    GlossaryEntry communion;
    communion.term = "Abendmahl";
    communion.translations = {{"fr", "Sainte Cène"}, {"en", "Lord's Supper"}};
    communion.note = "Sakrament";
    r.glossary = {communion};
    r.context = {"Wir beginnen."};
    r.hints = "Gast: Pastor Kim";
    server.enqueueMessage(answer(R"({"en":"God is faithful.","fr":"Dieu est fidèle.","fa":"خدا وفادار است."})"));
    auto out = run(r);
    EXPECT_FALSE(out.error);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.problems(0, key), std::vector<std::string>{});
    test::expectGolden("claude/translation-request.json", server.requests()[0].body);
    EXPECT_EQ(out.pieces, (std::vector<TranslationPiece>{
                              {"en", "God is faithful."}, {"fr", "Dieu est fidèle."}, {"fa", "خدا وفادار است."}}));
}

TEST_F(ClaudeTranslatorTest, ThinkingOnlyForSonnetModels)
{
    auto r = request();
    EXPECT_EQ(make("claude-sonnet-5-5")->body(r)["thinking"], (JSON{{"type", "between_tools"}}));
    EXPECT_EQ(make("claude-sonnet-5-5-20261101")->body(r)["thinking"], (JSON{{"type", "between_tools"}}));
    EXPECT_FALSE(make("claude-haiku-5-5")->body(r).contains("thinking"));
    auto translator = make();
    translator->maxTokens = 300;
    EXPECT_EQ(translator->body(r)["max_tokens"], 300);
}

TEST_F(ClaudeTranslatorTest, FirstLanguageArrivesWhileTheRestIsStillWritten)
{
    std::vector<FakeChunk> chunks{
        {SSE::messageStart(10, 0, 0, 1)}, {SSE::textDelta(R"({"en":"Go)")}, {SSE::textDelta(R"(d is good.",)")}};
    chunks.push_back({SSE::textDelta(R"("fr":"Dieu)"), 400ms});
    chunks.push_back({SSE::textDelta(R"( est bon."})"), 100ms});
    chunks.push_back({SSE::messageDelta("end_turn", 20) + SSE::messageStop()});
    server.enqueueStream(std::move(chunks));
    auto out = run(request());
    ASSERT_EQ(out.pieces.size(), 2u);
    EXPECT_EQ(out.pieces[0], (TranslationPiece{"en", "God is good."}));
    EXPECT_GE(out.end - out.pieceTimes[0], 400ms);
}

TEST_F(ClaudeTranslatorTest, UsageIsBookedOnceAtTheModelsPrice)
{
    TokenUsageStore store;
    auto translator = make("claude-haiku-5-5");
    translator->onUsage = [&](const TokenUsage& usage) {
        usages.push_back(usage);
        store.record(usage, 1'700'000'000, ClaudePrices::cost(translator->model, usage));
    };
    server.enqueueMessage(answer(R"({"en":"Yes","fr":"Oui"})"));
    run(request(), translator);
    const TokenUsage expected{1200, 80, 300, 50};
    EXPECT_EQ(usages, std::vector<TokenUsage>{expected});
    EXPECT_DOUBLE_EQ(store.totalUSD(), (1200 * 0.1 + 80 * 0.5 + 300 * 0.01 + 50 * 0.125) / 1e6);
    EXPECT_EQ(store.summary(1'700'000'000).requests, 1);
}

TEST_F(ClaudeTranslatorTest, EndingTheConsumerClosesTheConnection)
{
    std::vector<FakeChunk> chunks{{SSE::messageStart(10, 0, 0, 1)}, {SSE::textDelta(R"({"en":"Hi",)")}};
    chunks.push_back({SSE::textDelta(R"("fr":"Salut"})"), 10s});
    server.enqueueStream(std::move(chunks));
    auto translator = make();
    Clock::time_point cancelledAt;
    std::vector<TranslationPiece> got;
    asio::co_spawn(
        ctx,
        [&]() -> asio::awaitable<void> {
            auto stream = translator->translate(request());
            if (auto piece = co_await stream.next()) got.push_back(*piece);
            cancelledAt = Clock::now();
            stream.cancel();
        },
        asio::detached);
    ctx.run();
    EXPECT_EQ(got, (std::vector<TranslationPiece>{{"en", "Hi"}}));
    ASSERT_TRUE(server.http().waitForStreamsClosedByClient(1, 2s));
    auto closedAt = server.http().lastStreamClosedByClient();
    ASSERT_TRUE(closedAt);
    EXPECT_LT(*closedAt - cancelledAt, 100ms);
    EXPECT_TRUE(usages.empty() || usages.size() == 1);
}

TEST_F(ClaudeTranslatorTest, NoKeyMeansUnavailableWithoutTraffic)
{
    for (std::optional<std::string> none : {std::optional<std::string>(), std::optional<std::string>("")}) {
        apiKey = none;
        auto translator = make();
        bool available = true;
        // Built outside the coroutine: g++ 12 cannot brace-initialise from literals inside one.
        const std::vector<std::string> targets{"en"};
        asio::co_spawn(
            ctx,
            [&]() -> asio::awaitable<void> {
                available = co_await translator->isAvailable(targets, SourceLanguage::de());
            },
            asio::detached);
        auto out = run(request(), translator);
        EXPECT_FALSE(available);
        EXPECT_EQ(out.translationError(), TranslationError::unavailable("kein Schlüssel"));
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ClaudeTranslatorTest, ErrorStatusesMapToTranslationErrors)
{
    const std::string longBody(300, 'x');
    struct Case {
        int status;
        std::string body;
        TranslationError expected;
    };
    const std::vector<Case> cases{
        {429, R"({"type":"error"})", TranslationError::unavailable("HTTP 429")},
        {500, "", TranslationError::unavailable("HTTP 500")},
        {529, "overloaded", TranslationError::unavailable("HTTP 529")},
        {401, "{\"type\":\"error\",\n\"error\":{\"message\":\"invalid x-api-key\"}}",
         TranslationError::badResponse("HTTP 401: {\"type\":\"error\",\"error\":{\"message\":\"invalid x-api-key\"}}")},
        {400, longBody, TranslationError::badResponse("HTTP 400: " + longBody.substr(0, 200))},
    };
    for (const auto& c : cases) {
        server.enqueueAnswer(c.status, c.body);
        auto out = run(request());
        EXPECT_TRUE(out.pieces.empty());
        EXPECT_EQ(out.translationError(), c.expected) << c.status;
    }
    EXPECT_TRUE(usages.empty());
}

TEST_F(ClaudeTranslatorTest, DocumentedServiceErrorsMapToTranslationErrors)
{
    server.enqueueError(test::FakeError::overloaded(30));
    EXPECT_EQ(run(request()).translationError(), TranslationError::unavailable("HTTP 529"));
    server.enqueueError(test::FakeError::rateLimited(12));
    EXPECT_EQ(run(request()).translationError(), TranslationError::unavailable("HTTP 429"));
    server.enqueueError({401, "authentication_error", "invalid x-api-key", std::nullopt});
    auto out = run(request());
    ASSERT_TRUE(out.translationError());
    EXPECT_EQ(out.translationError()->kind(), TranslationError::Kind::badResponse);
    EXPECT_TRUE(out.translationError()->message().starts_with(
        R"(HTTP 401: {"error":{"message":"invalid x-api-key","type":"authentication_error"},"request_id":"req_)"))
        << out.translationError()->message();
    EXPECT_TRUE(usages.empty());
}

TEST_F(ClaudeTranslatorTest, TheServiceRefusesAMaxTokensAboveTheModelsLimit)
{
    auto translator = make();
    translator->maxTokens = 200000;
    server.enqueueMessage(answer(R"({"en":"never"})"));
    auto out = run(request(), translator);
    ASSERT_TRUE(out.translationError());
    EXPECT_EQ(out.translationError()->kind(), TranslationError::Kind::badResponse);
    EXPECT_NE(out.translationError()->message().find("HTTP 400: "), std::string::npos);
    EXPECT_NE(out.translationError()->message().find("invalid_request_error"), std::string::npos);
    ASSERT_EQ(server.refusals().size(), 1u);
    EXPECT_EQ(
        server.refusals()[0],
        "max_tokens: 200000 > 128000, which is the maximum allowed number of output tokens for claude-sonnet-5-5");
}

TEST_F(ClaudeTranslatorTest, ThinkingBlocksBeforeTheAnswerAreSkipped)
{
    auto message = answer(R"({"en":"Yes","fr":"Oui"})");
    message.thinking("Die Sätze sind kurz; wörtlich übersetzen.");
    server.enqueueMessage(std::move(message));
    auto out = run(request());
    EXPECT_FALSE(out.error);
    EXPECT_EQ(out.pieces, (std::vector<TranslationPiece>{{"en", "Yes"}, {"fr", "Oui"}}));
    EXPECT_EQ(usages, (std::vector<TokenUsage>{{1200, 80, 300, 50}}));
}

TEST_F(ClaudeTranslatorTest, AnOverloadMidStreamKeepsWhatArrivedAndFails)
{
    auto message = answer(R"({"en":"A","fr":"Bonjour tout le monde"})", 4);
    message.errorAfterDeltas = 3;
    server.enqueueMessage(std::move(message));
    auto out = run(request());
    EXPECT_EQ(out.pieces, (std::vector<TranslationPiece>{{"en", "A"}}));
    EXPECT_EQ(out.translationError(), TranslationError::badResponse("Overloaded"));
}

struct StreamCase {
    const char* name;
    std::vector<std::string> events;
    std::vector<TranslationPiece> pieces;
    std::optional<TranslationError> error;
    bool usageReported = true;
};

class ClaudeTranslatorStreams : public ClaudeTranslatorTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(ClaudeTranslatorStreams, MapAsDesigned)
{
    std::vector<FakeChunk> chunks;
    for (const auto& e : GetParam().events) chunks.push_back({e});
    server.enqueueStream(std::move(chunks));
    auto out = run(request({"en", "fr", "es"}));
    EXPECT_EQ(out.pieces, GetParam().pieces);
    EXPECT_EQ(out.translationError(), GetParam().error);
    EXPECT_FALSE(out.error && !out.translationError());
    EXPECT_EQ(usages.size(), GetParam().usageReported ? 1u : 0u);
}

const std::string streamOpening = SSE::messageStart(100, 0, 0, 1);

INSTANTIATE_TEST_SUITE_P(
    Cases, ClaudeTranslatorStreams,
    ::testing::Values(
        StreamCase{"RefusalWithNothingEmitted",
                   {streamOpening, SSE::textDelta("I can't"), SSE::messageDelta("refusal", 3), SSE::messageStop()},
                   {},
                   TranslationError::refused()},
        StreamCase{
            "RefusalAfterOneLanguage",
            {streamOpening, SSE::textDelta(R"({"en":"Yes",)"), SSE::messageDelta("refusal", 3), SSE::messageStop()},
            {{"en", "Yes"}},
            std::nullopt},
        StreamCase{"MaxTokensInTheThirdLanguage",
                   {streamOpening, SSE::textDelta(R"({"en":"A","fr":"B","es":"C u)"),
                    SSE::messageDelta("max_tokens", 9), SSE::messageStop()},
                   {{"en", "A"}, {"fr", "B"}},
                   std::nullopt},
        StreamCase{"MissingMessageStop",
                   {streamOpening, SSE::textDelta(R"({"en":"A","fr":"B"})")},
                   {{"en", "A"}, {"fr", "B"}},
                   std::nullopt},
        StreamCase{"BrokenLinesAreSkipped",
                   {streamOpening, "data: {broken\n\n", SSE::textDelta(R"({"en":"A",)"), "data: [1,2]\n\n",
                    "data: {\"no\":\"type\"}\n\n", ": comment\n\n", SSE::ping(), SSE::textDelta(R"("fr":"B"})"),
                    SSE::messageStop()},
                   {{"en", "A"}, {"fr", "B"}},
                   std::nullopt},
        StreamCase{
            "StopReasonClearedByALaterDelta",
            {streamOpening, SSE::messageDelta("refusal", 1), SSE::messageDelta(std::nullopt, 2), SSE::messageStop()},
            {},
            std::nullopt},
        StreamCase{"ErrorEvent",
                   {streamOpening, SSE::textDelta(R"({"en":"A",)"), SSE::error("Overloaded")},
                   {{"en", "A"}},
                   TranslationError::badResponse("Overloaded")},
        StreamCase{"ErrorEventWithoutMessage",
                   {streamOpening, "data: {\"type\":\"error\"}\n\n"},
                   {},
                   TranslationError::badResponse("unbekannt")},
        StreamCase{"NotTargetsDuplicatesAndEmptyStrings",
                   {streamOpening, SSE::textDelta(R"({"de":"X","en":"","en":"again","fr":"B"})"), SSE::messageStop()},
                   {{"en", ""}, {"fr", "B"}},
                   std::nullopt},
        StreamCase{"NoCountsNoUsageReport",
                   {"data: {\"type\":\"message_start\",\"message\":{}}\n\n", SSE::messageStop()},
                   {},
                   std::nullopt,
                   false},
        StreamCase{"LinesAfterMessageStopAreNotRead",
                   {streamOpening, SSE::messageStop(), SSE::textDelta(R"({"en":"late"})")},
                   {},
                   std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClaudeTranslatorTest, DisconnectKeepsDeliveredPiecesAndFails)
{
    server.enqueueStream({{streamOpening}, {SSE::textDelta(R"({"en":"A","fr":"B)")}}, true);
    auto out = run(request());
    EXPECT_EQ(out.pieces, (std::vector<TranslationPiece>{{"en", "A"}}));
    ASSERT_TRUE(out.error);
    EXPECT_THROW(std::rethrow_exception(out.error), client::HTTPError);
    EXPECT_EQ(usages.size(), 1u);
}

TEST_F(ClaudeTranslatorTest, UTF8AndEscapesSplitAcrossReadsAndDeltas)
{
    // The model's JSON with raw UTF-8 and \u escapes (one a surrogate pair), cut into deltas of
    // 3 bytes at code point boundaries, and the whole event stream cut into reads of 1 to 7 bytes.
    const std::string model = R"({"en":"Gr\u00fc\u00DFe \"Kim\" \ud83d\ude4f","fr":"Frère – cœur","es":"¡Sí!\n"})";
    std::vector<std::string> deltas;
    for (std::size_t i = 0; i < model.size();) {
        std::size_t end = std::min(model.size(), i + 3);
        while (end < model.size() && (static_cast<unsigned char>(model[end]) & 0xC0) == 0x80) ++end;
        deltas.push_back(SSE::textDelta(model.substr(i, end - i)));
        i = end;
    }
    std::string stream = streamOpening;
    for (auto& d : deltas) stream += d;
    stream += SSE::messageStop();
    std::vector<FakeChunk> reads;
    for (std::size_t i = 0, n = 1; i < stream.size(); i += n, n = n % 7 + 1) reads.push_back({stream.substr(i, n)});
    server.enqueueStream(std::move(reads));
    auto out = run(request({"en", "fr", "es"}));
    EXPECT_FALSE(out.error);
    EXPECT_EQ(out.pieces,
              (std::vector<TranslationPiece>{{"en", "Grüße \"Kim\" 🙏"}, {"fr", "Frère – cœur"}, {"es", "¡Sí!\n"}}));
}

TEST_F(ClaudeTranslatorTest, WorksOverTLS)
{
    test::FakeMessagesServer secure({.tls = true});
    secure.enqueueMessage(answer(R"({"en":"Yes"})"));
    auto translator = std::make_shared<ClaudeTranslator>(
        ctx.get_executor(), "claude-haiku-5-5", secure.baseURL(), [] { return std::optional<std::string>(key); },
        HTTPClient({.trustedCaPem = secure.http().certificatePEM()}));
    auto out = run(request({"en"}), translator);
    EXPECT_FALSE(out.error);
    EXPECT_EQ(out.pieces, (std::vector<TranslationPiece>{{"en", "Yes"}}));
    EXPECT_EQ(secure.problems(0, key), std::vector<std::string>{});
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
