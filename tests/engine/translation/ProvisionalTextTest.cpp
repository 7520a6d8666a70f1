/*
 * Drives the provisional translation of a sentence that is still growing, with time and answers
 * both in the test's hands. A want goes over the strand to ProvisionalText, which sends a request
 * to the translator; the test answers it by index, and the result comes back through the callback
 * into delivered. Time moves only through advance. After an answer the context has to be settled
 * before its delivery can be seen.
 */
#include "engine/translation/ProvisionalText.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <gtest/gtest.h>

#include "engine/ProvisionalTestSupport.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using test::AnsweredTranslator;

// The defaulted comparison lets a test compare whole lists, which pins the number and order of the
// deliveries as well as their content.
struct Delivery {
    std::int64_t seq;
    std::string language, text;
    bool operator==(const Delivery&) const = default;
};

struct ProvisionalRig {
    asio::io_context io;
    asio::strand<asio::io_context::executor_type> strand = asio::make_strand(io);
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    // Shares the clock with provisional, so sleeps and measured intervals follow the same time.
    test::ManualSleeper sleeper{strand, clock};
    std::shared_ptr<AnsweredTranslator> translator = std::make_shared<AnsweredTranslator>();
    std::vector<Delivery> delivered;
    ProvisionalTextPtr provisional = ProvisionalText::create(
        strand, translator, clock,
        [this](std::int64_t seq, std::string language, std::string text) -> asio::awaitable<void> {
            delivered.push_back({seq, std::move(language), std::move(text)});
            co_return;
        },
        sleeper.function());

    // Shutdown comes first, then a poll lets the work it ends run out while the members that the
    // callback writes to still exist.
    ~ProvisionalRig()
    {
        provisional->shutdown();
        io.restart();
        io.poll();
    }
    // An io_context that has run out of work counts as stopped, and poll would then return without
    // running anything, hence the restart. poll runs what is ready and does not wait.
    void settle()
    {
        io.restart();
        io.poll();
    }
    // op itself is called here, outside the strand; the awaitable it returns runs on it. detached
    // discards an exception, so a test notices one only by its missing effect.
    void run(std::function<asio::awaitable<void>()> op)
    {
        asio::co_spawn(strand, op(), asio::detached);
        settle();
    }
    void want(const std::string& language, std::int64_t seq, const std::string& text,
              SourceLanguage source = SourceLanguage::de())
    {
        run([=, this] { return provisional->want(language, seq, text, source); });
    }
    void advance(double seconds)
    {
        sleeper.advance(seconds);
        settle();
    }
};

TEST(ProvisionalText, OneRequestInFlightAndStartsAtLeastTheIntervalApart)
{
    ProvisionalRig rig;
    rig.want("en", 7, "Gnade sei mit euch");
    ASSERT_EQ(rig.translator->requests.size(), 1u) << "the first want of a language starts at once";
    EXPECT_EQ(rig.translator->requests[0].text, "Gnade sei mit euch");
    EXPECT_EQ(rig.translator->requests[0].targets, std::vector<std::string>{"en"});
    EXPECT_TRUE(rig.translator->requests[0].glossary.empty());

    // Three steps of 0.1 s, each with a longer text, while the first request is unanswered: none
    // of them may start a second one.
    for (const char* text :
         {"Gnade sei mit euch und", "Gnade sei mit euch und Friede", "Gnade sei mit euch und Friede von"}) {
        rig.advance(0.1);
        rig.want("en", 7, text);
    }
    EXPECT_EQ(rig.translator->requests.size(), 1u);
    EXPECT_EQ(rig.translator->inFlight(), 1);

    rig.translator->answer(0, "Grace be with you");
    rig.settle();
    EXPECT_EQ(rig.delivered, (std::vector<Delivery>{{7, "en", "Grace be with you"}}));
    EXPECT_EQ(rig.translator->requests.size(), 1u) << "0.3 s after the first start the next waits";
    // The interval counts from the first start, not from the answer: 0.3 + 0.49 = 0.79 s is too
    // early, and 0.02 s more makes 0.81 s, which is past it.
    rig.advance(0.49);
    EXPECT_EQ(rig.translator->requests.size(), 1u);
    rig.advance(0.02);
    ASSERT_EQ(rig.translator->requests.size(), 2u);
    EXPECT_EQ(rig.translator->requests[1].text, "Gnade sei mit euch und Friede von") << "the newest text only";
    EXPECT_EQ(rig.provisional->translatedCount(), 1);
}

TEST(ProvisionalText, ANeverAnsweringTranslatorGetsOneRequestPerTimeOut)
{
    ProvisionalRig rig;
    rig.want("fr", 3, "Lasst uns beten");
    EXPECT_EQ(rig.translator->requests.size(), 1u);
    rig.advance(2.9);
    EXPECT_EQ(rig.translator->requests.size(), 1u);
    // At 3.0 s the request is given up and the same want is sent again at once, as the interval
    // between starts has long passed.
    rig.advance(0.1);
    EXPECT_EQ(rig.translator->requests.size(), 2u);
    EXPECT_EQ(rig.translator->inFlight(), 1) << "the timed-out request was closed";
    rig.advance(3.0);
    EXPECT_EQ(rig.translator->requests.size(), 3u);
    EXPECT_TRUE(rig.delivered.empty());
}

TEST(ProvisionalText, TheShownWantStartsNothingAndClearingDeliversOnce)
{
    ProvisionalRig rig;
    rig.want("en", 1, "Amen");
    // The spaces around the answer are gone in the delivery.
    rig.translator->answer(0, " Amen ");
    rig.settle();
    // Moves past the interval, so the unchanged text is the one reason left for not asking again.
    rig.advance(1);
    rig.want("en", 1, "Amen");
    EXPECT_EQ(rig.translator->requests.size(), 1u);
    // The blank want already delivers the empty text, so the clear after it adds nothing: two
    // deliveries, not three.
    rig.want("en", 1, "   ");
    rig.run([&] { return rig.provisional->clear("en"); });
    EXPECT_EQ(rig.delivered, (std::vector<Delivery>{{1, "en", "Amen"}, {1, "en", ""}}));
}

TEST(ProvisionalText, LateResultsForAnotherSentenceAreDroppedAndOlderTextsOfTheSameShown)
{
    ProvisionalRig rig;
    rig.want("en", 4, "Der Herr");
    // Sentence 5 takes over while the request for 4 is still open. The answer for 4 then has no
    // place to be shown and is counted as dropped.
    rig.want("en", 5, "Segne dich");
    rig.translator->answer(0, "The Lord");
    rig.settle();
    EXPECT_TRUE(rig.delivered.empty());
    EXPECT_EQ(rig.provisional->droppedCount(), 1);

    rig.advance(1);
    ASSERT_EQ(rig.translator->requests.size(), 2u);
    // Same sentence, longer text: the answer to the older text is still shown, and a request for
    // the newer one follows.
    rig.want("en", 5, "Segne dich und behüte dich");
    rig.translator->answer(1, "Bless you");
    rig.settle();
    EXPECT_EQ(rig.delivered, (std::vector<Delivery>{{5, "en", "Bless you"}}));
    rig.advance(1);
    ASSERT_EQ(rig.translator->requests.size(), 3u) << "the newer text follows";
    rig.translator->answer(2, "");
    rig.settle();
    EXPECT_EQ(rig.provisional->droppedCount(), 1) << "an empty result is not counted";
}

TEST(ProvisionalText, UnofferedPairsAreNeverRequested)
{
    ProvisionalRig rig;
    // Source and target are the same language, so not even the availability is asked.
    rig.want("de", 1, "Deutsch", SourceLanguage::de());
    EXPECT_EQ(rig.translator->availabilityAsks, 0);
    rig.translator->refused = {"fa"};
    rig.want("fa", 1, "Hallo");
    // The refusal of the first want is remembered; a new sentence for the same pair does not ask
    // again.
    rig.want("fa", 2, "Hallo du");
    EXPECT_EQ(rig.translator->availabilityAsks, 1);
    EXPECT_TRUE(rig.translator->requests.empty());
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
