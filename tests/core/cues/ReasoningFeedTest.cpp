/*
 * Checks the feed of reasoning entries: add() numbers an entry, shortens it, stores it up to the
 * feed's limit and hands it to the open subscriptions. Readers either take the newest entries with
 * recent() or follow a subscription's event stream as a coroutine. A stream ends once its
 * subscription is closed and its buffer is read out, which is what lets the io_context here run to
 * an end.
 */
#include "core/cues/ReasoningFeed.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "core/util/JSON.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

std::vector<std::int64_t> numbers(const std::vector<ReasoningEntry>& entries)
{
    std::vector<std::int64_t> out;
    for (const auto& e : entries) out.push_back(e.n);
    return out;
}

TEST(ReasoningFeedTest, NumbersKeepsTheNewestAndShortens)
{
    auto feed = ReasoningFeed::create(3);
    // Numbers start at 1, so five entries in a feed of three leave 3, 4 and 5, oldest first.
    for (int i = 0; i < 5; ++i) feed->add(ReasoningEntry(i, ReasoningEntry::Kind::fast));
    EXPECT_EQ(numbers(feed->recent(10)), (std::vector<std::int64_t>{3, 4, 5}));
    EXPECT_EQ(numbers(feed->recent(2)), (std::vector<std::int64_t>{4, 5}));
    // A negative count is taken as nothing wanted and not as an error.
    EXPECT_TRUE(feed->recent(-1).empty());
    feed->clear();
    EXPECT_EQ(feed->count(), 0);
    ReasoningEntry long_(9, ReasoningEntry::Kind::cueDirector);
    long_.denktext = std::string(4001, 'd');
    long_.context = {"a", "b", "c", std::string(401, 'k')};
    const ReasoningEntry stored = feed->add(long_);
    // clear() drops the entries but not the counter: after five entries the next one is 6, so a
    // number is not given out twice.
    EXPECT_EQ(stored.n, 6);
    // The two texts are cut at opposite ends. The long text keeps its first 4000 characters and
    // gets the mark behind; a context line keeps its last 400 with the mark in front. Of four
    // context lines the last three stay.
    EXPECT_EQ(*stored.denktext, std::string(4000, 'd') + " …");
    EXPECT_EQ(stored.context, (std::vector<std::string>{"b", "c", "…" + std::string(400, 'k')}));
    // A limit of 0 must still number the entry and return it.
    EXPECT_EQ(ReasoningFeed::create(0)->add(ReasoningEntry()).n, 1);
}

TEST(ReasoningFeedTest, JSONFormLeavesOutAbsentFields)
{
    ReasoningEntry e(2.5, ReasoningEntry::Kind::cue);
    e.n = 3;
    e.textLines.push_back({"vers", std::nullopt, "Joh 3,16", 0.5, "Zitat", std::nullopt, std::nullopt});
    e.hint = "Fehler";
    // Absent optional values vanish from the object, while empty lists are written as [].
    EXPECT_EQ(JSON(e), JSON::parse(R"({"n":3,"t":2.5,"art":"cue","zeilen":[{"art":"vers","label":"Joh 3,16",
        "sicherheit":0.5,"grund":"Zitat"}],"regeln":[],"folgen":[],"kontext":[],"hinweis":"Fehler"})"));
}

TEST(ReasoningFeedTest, SubscriptionsReceiveNewEntriesUntilUnsubscribed)
{
    auto feed = ReasoningFeed::create();
    feed->add(ReasoningEntry(0, ReasoningEntry::Kind::fast));
    auto subscription = feed->subscribe();
    EXPECT_EQ(feed->subscriberCount(), 1);
    feed->add(ReasoningEntry(1, ReasoningEntry::Kind::cueDirector));
    feed->add(ReasoningEntry(2, ReasoningEntry::Kind::cue));
    feed->unsubscribe(subscription.id);
    // Closing the same id twice must not count down twice or fail.
    feed->unsubscribe(subscription.id);
    EXPECT_EQ(feed->subscriberCount(), 0);
    std::vector<std::int64_t> received;
    asio::io_context io;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            while (auto e = co_await subscription.events.next()) received.push_back(e->n);
        },
        asio::detached);
    // Entries 2 and 3 were buffered before the reader started and are still delivered after the
    // unsubscribe; entry 1 came before the subscription. next() then yields nothing, the loop ends
    // and run() returns.
    io.run();
    EXPECT_EQ(received, (std::vector<std::int64_t>{2, 3}));
}

TEST(ReasoningFeedTest, AReaderThatStopsRemovesItsSubscription)
{
    auto feed = ReasoningFeed::create();
    {
        // No unsubscribe here: leaving the block destroys the subscription, and that alone must
        // lower the count.
        auto subscription = feed->subscribe();
        EXPECT_EQ(feed->subscriberCount(), 1);
    }
    EXPECT_EQ(feed->subscriberCount(), 0);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
