#include <algorithm>
#include <atomic>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "core/cues/ReasoningFeed.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;

// Writers on several threads, readers that follow the feed on others, one that never reads and
// subscriptions opened and closed meanwhile: numbers stay unique (entries of two writers may
// reach a reader in either order, as they are handed on after the lock), and the reader that
// never reads holds only the newest 200.
TEST(ReasoningFeedThreads, WritersNeverWaitForReaders)
{
    auto feed = ReasoningFeed::create();
    auto idle = feed->subscribe();
    constexpr int writers = 4;
    constexpr int perWriter = 300;
    std::atomic<int> readersDone{0};
    std::vector<std::vector<std::int64_t>> seen(2);
    std::vector<ReasoningFeed::Subscription> followers;
    for (int i = 0; i < 2; ++i) followers.push_back(feed->subscribe());

    asio::io_context readerContext;
    for (int i = 0; i < 2; ++i) {
        asio::co_spawn(
            readerContext,
            [&, i]() -> asio::awaitable<void> {
                while (auto e = co_await followers[static_cast<std::size_t>(i)].events.next())
                    seen[static_cast<std::size_t>(i)].push_back(e->n);
                readersDone.fetch_add(1);
            },
            asio::detached);
    }
    std::thread readers([&] { readerContext.run(); });

    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            for (int i = 0; i < perWriter; ++i) {
                ReasoningEntry e(i, w % 2 ? ReasoningEntry::Kind::cueDirector : ReasoningEntry::Kind::fast);
                e.context = {"eins", "zwei", "drei", "vier"};
                feed->add(e);
                if (i % 50 == 0) {
                    auto extra = feed->subscribe();
                    feed->unsubscribe(extra.id);
                    (void)feed->recent(10);
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    for (auto& f : followers) feed->unsubscribe(f.id);
    readers.join();

    EXPECT_EQ(feed->count(), ReasoningFeed::defaultKeep);
    EXPECT_EQ(feed->recent(1).at(0).n, writers * perWriter);
    for (auto numbers : seen) {
        EXPECT_FALSE(numbers.empty());
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end());
        EXPECT_LE(numbers.back(), writers * perWriter);
    }

    feed->unsubscribe(idle.id);
    std::vector<std::int64_t> late;
    asio::io_context lateContext;
    asio::co_spawn(
        lateContext,
        [&]() -> asio::awaitable<void> {
            while (auto e = co_await idle.events.next()) late.push_back(e->n);
        },
        asio::detached);
    lateContext.run();
    ASSERT_EQ(late.size(), ReasoningFeed::subscriberBuffer);
    // The newest entries are kept and the oldest dropped. Writers number an entry before they
    // hand it over, so a writer held up in between hands in an older number late: which old
    // numbers are among the 200 depends on the threads, the newest one never does.
    std::sort(late.begin(), late.end());
    EXPECT_EQ(std::adjacent_find(late.begin(), late.end()), late.end());
    EXPECT_EQ(late.back(), writers * perWriter);
    EXPECT_EQ(feed->subscriberCount(), 0);
}

TEST(ReasoningFeedThreads, ALateSubscriberSeesOnlyLaterEntries)
{
    auto feed = ReasoningFeed::create();
    for (int i = 0; i < 3; ++i) feed->add(ReasoningEntry(i, ReasoningEntry::Kind::cue));
    auto subscription = feed->subscribe();
    for (int i = 0; i < 250; ++i) feed->add(ReasoningEntry(i, ReasoningEntry::Kind::cue));
    feed->unsubscribe(subscription.id);
    std::vector<std::int64_t> got;
    asio::io_context io;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            while (auto e = co_await subscription.events.next()) got.push_back(e->n);
        },
        asio::detached);
    io.run();
    ASSERT_EQ(got.size(), 200u);
    EXPECT_EQ(got.front(), 54);
    EXPECT_EQ(got.back(), 253);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
