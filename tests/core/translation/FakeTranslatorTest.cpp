/*
 * Exercises the fake translator on a local io_context: which text it gives for each language, how
 * errors and delays show, and how it counts translations that are running. Nothing that is spawned
 * advances until the test polls or runs the context, and a context that has run dry must be
 * restarted before its next run. The fixture's run helper reads one stream to its end, while the
 * tests on cancelling and ordering drive the streams themselves.
 */
#include "core/translation/FakeTranslator.hpp"

#include <array>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "support/PieceCollector.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

TranslationRequest request(std::string text, std::vector<std::string> targets, std::int64_t seq = 1)
{
    return TranslationRequest(seq, std::move(text), SourceLanguage::de(), std::move(targets));
}

class FakeTranslatorTest : public ::testing::Test {
protected:
    test::CollectedPieces run(const TranslationRequest& r) { return test::translateAll(ctx, *fake, r); }

    // Declared before the translator, which takes its executor from here. Members are destroyed in
    // reverse order, so the context outlives it.
    asio::io_context ctx;
    FakeTranslatorPtr fake = std::make_shared<FakeTranslator>(ctx.get_executor(), "Test");
};

TEST_F(FakeTranslatorTest, MarkedCopiesInTargetOrder)
{
    auto out = run(request("Hallo", {"en", "fr"}));
    EXPECT_FALSE(out.error);
    EXPECT_EQ(out.pieces, (std::vector<TranslationPiece>{{"en", "[en] Hallo"}, {"fr", "[fr] Hallo"}}));
    EXPECT_EQ(fake->requests().size(), 1u);
    EXPECT_EQ(fake->running(), 0);
}

TEST_F(FakeTranslatorTest, MissingLanguagesAreLeftOut)
{
    fake->setMissingLanguages({"fr"});
    EXPECT_EQ(run(request("Hallo", {"en", "fr"})).pieces, (std::vector<TranslationPiece>{{"en", "[en] Hallo"}}));
}

TEST_F(FakeTranslatorTest, TextProviderThenExampleThenMarkedText)
{
    auto r = request("Gott ist treu!", {"en", "fr", "es"});
    // The example's text differs from the request in case, spacing and the final mark and still
    // has to match. The provider answers "en" and declines the rest, the example supplies "fr",
    // and "es" is left with the marked copy.
    r.examples = {TranslationExample{"x", SourceLanguage::de(), "gott ist  Treu", {{"fr", "Dieu est fidèle"}}, 0}};
    fake->setTextProvider([](const TranslationRequest&, const std::string& language) -> std::optional<std::string> {
        if (language == "en") return "God is faithful";
        return std::nullopt;
    });
    EXPECT_EQ(run(r).pieces, (std::vector<TranslationPiece>{
                                 {"en", "God is faithful"}, {"fr", "Dieu est fidèle"}, {"es", "[es] Gott ist treu!"}}));
}

TEST_F(FakeTranslatorTest, ErrorAfterTheDelayWithoutPieces)
{
    fake->setDelay(0.005);
    fake->setError(TranslationError::badResponse("kaputt"));
    auto out = run(request("Hallo", {"en"}));
    EXPECT_TRUE(out.pieces.empty());
    // Must be fatal: rethrowing a null exception_ptr is undefined behaviour.
    ASSERT_TRUE(out.error);
    try {
        std::rethrow_exception(out.error);
    } catch (const TranslationError& e) {
        EXPECT_EQ(e, TranslationError::badResponse("kaputt"));
    }
}

TEST_F(FakeTranslatorTest, HangingTranslationsStopWhenTheConsumerCancels)
{
    fake->setHang(true);
    std::vector<AsyncStream<TranslationPiece>> streams;
    for (int seq = 1; seq <= 3; ++seq) streams.push_back(fake->translate(request("Hallo", {"en"}, seq)));
    // poll() does what is ready and returns. run() would wait here for tasks that do not end by
    // themselves.
    ctx.poll();
    EXPECT_EQ(fake->running(), 3);
    EXPECT_EQ(fake->maxConcurrentObserved(), 3);
    streams[0].cancel();
    streams.clear(); // dropping a stream cancels it as well
    ctx.run();       // returns only because every producing task has ended
    EXPECT_EQ(fake->running(), 0);
    // The maximum is a high-water mark and stays at 3 after the running count has dropped to 0.
    EXPECT_EQ(fake->maxConcurrentObserved(), 3);
    EXPECT_EQ(fake->requests().size(), 3u);
}

TEST_F(FakeTranslatorTest, PerSentenceDelayAffectsOnlyThatSentence)
{
    // The delay of 20 ms is bound to sentence 3, so sentence 4, started second, finishes first.
    fake->setDelay(0.02, 3);
    std::vector<std::int64_t> finished;
    // The coroutine reaches its captures through the lambda object, so the lambda has to be a
    // named local that lives until ctx.run() returns.
    auto note = [&](std::int64_t seq) -> asio::awaitable<void> {
        test::CollectedPieces out;
        // Built before the co_await: g++ 12 miscompiles a braced list inside a co_await.
        auto reading = test::collectPieces(fake->translate(request("Satz", {"en"}, seq)), out);
        co_await std::move(reading);
        finished.push_back(seq);
    };
    asio::co_spawn(ctx, note(3), asio::detached);
    asio::co_spawn(ctx, note(4), asio::detached);
    ctx.run();
    EXPECT_EQ(finished, (std::vector<std::int64_t>{4, 3}));
}

TEST_F(FakeTranslatorTest, AvailabilityIgnoresTheLanguages)
{
    // Both start as the opposite of the expected answer, so a question that was not answered fails
    // the test.
    std::array<bool, 2> answers{false, true};
    auto ask = [&](int i) -> asio::awaitable<void> {
        std::vector<std::string> languages{"xx", "yy"};
        answers[i] = co_await fake->isAvailable(std::move(languages), SourceLanguage::en());
    };
    asio::co_spawn(ctx, ask(0), asio::detached);
    ctx.run();
    // Without the restart the second run() would return at once and leave answers[1] at its
    // starting value.
    ctx.restart();
    fake->setAvailable(false);
    asio::co_spawn(ctx, ask(1), asio::detached);
    ctx.run();
    EXPECT_TRUE(answers[0]);
    EXPECT_FALSE(answers[1]);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
