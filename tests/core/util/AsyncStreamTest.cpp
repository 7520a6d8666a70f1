/*
 * Exercises a stream whose continuation yields values on one side while a coroutine awaits next()
 * on the other. The tests follow a value from yield() through the buffer to the consumer, then the
 * ways a stream can end: finish, error, cancel, destruction, or loss of the last continuation.
 * Consumers run on an io_context that the test thread drives, so nothing is received until run()
 * or run_for() is called. The last two tests bring in other threads and a strand to check order
 * and the place where the consumer resumes.
 */
#include "core/util/AsyncStream.hpp"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <gtest/gtest.h>

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using Stream = AsyncStream<int>;

// Drains the stream on an io_context and returns what came out.
struct Drained {
    std::vector<int> values;
    std::string error;
};

// Runs until the consumer coroutine is through, so the stream has to be finished before or the end
// is not reached. An exception from next() ends the loop and leaves its text in error; values
// received before it are kept.
Drained drain(Stream& stream)
{
    asio::io_context ctx;
    Drained out;
    asio::co_spawn(
        ctx,
        [&]() -> asio::awaitable<void> {
            try {
                while (auto v = co_await stream.next()) out.values.push_back(*v);
            } catch (const std::exception& e) {
                out.error = e.what();
            }
            // After the end (and after the error was delivered) the stream stays ended.
            EXPECT_EQ(co_await stream.next(), std::nullopt);
        },
        asio::detached);
    ctx.run();
    return out;
}

TEST(AsyncStream, DeliversBufferedValuesThenEnd)
{
    auto [stream, cont] = Stream::makeStream();
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(cont.yield(i), Stream::YieldResult::enqueued);
    cont.finish();
    // A yield after finish is refused, and 4 must not turn up among the drained values.
    EXPECT_EQ(cont.yield(4), Stream::YieldResult::terminated);
    auto out = drain(stream);
    EXPECT_EQ(out.values, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(out.error, "");
}

TEST(AsyncStream, FailingStreamThrowsOnceAfterItsValues)
{
    auto [stream, cont] = Stream::makeStream();
    cont.yield(7);
    // The error waits behind the buffered 7: drain() first gets the value, then the exception,
    // then a plain end.
    cont.finish(std::make_exception_ptr(std::runtime_error("kaputt")));
    auto out = drain(stream);
    EXPECT_EQ(out.values, (std::vector<int>{7}));
    EXPECT_EQ(out.error, "kaputt");
}

TEST(AsyncStream, NewestBufferingDropsTheOldest)
{
    auto [stream, cont] = Stream::makeStream(Stream::Buffering::newest(2));
    EXPECT_EQ(cont.yield(1), Stream::YieldResult::enqueued);
    EXPECT_EQ(cont.yield(2), Stream::YieldResult::enqueued);
    // The result tells that a value was lost, not that the new one was refused: with room for two,
    // 1 and 2 become 2 and 3.
    EXPECT_EQ(cont.yield(3), Stream::YieldResult::dropped);
    cont.finish();
    EXPECT_EQ(drain(stream).values, (std::vector<int>{2, 3}));

    auto [none, noneCont] = Stream::makeStream(Stream::Buffering::newest(0));
    // With no room at all and no consumer waiting, even the first value is lost.
    EXPECT_EQ(noneCont.yield(1), Stream::YieldResult::dropped);
}

TEST(AsyncStream, TerminationReachesTheProducerExactlyOnce)
{
    struct Case {
        const char* name;
        // Gets the stream as an optional, so that a case can destroy it with reset() while the
        // continuation lives on.
        std::function<void(std::optional<Stream>&, Stream::Continuation&)> end;
        Stream::Termination expected;
    };
    std::vector<Case> cases{
        {"finish", [](auto&, auto& c) { c.finish(); }, Stream::Termination::finished},
        {"cancel", [](auto& s, auto&) { s->cancel(); }, Stream::Termination::cancelled},
        {"destroy", [](auto& s, auto&) { s.reset(); }, Stream::Termination::cancelled},
        {"cancel after finish",
         [](auto& s, auto& c) {
             c.finish();
             s->cancel();
         },
         Stream::Termination::finished},
    };
    for (auto& c : cases) {
        auto [stream, cont] = Stream::makeStream();
        std::optional<Stream> holder(std::move(stream));
        std::vector<Stream::Termination> seen;
        cont.onTermination([&](Stream::Termination t) { seen.push_back(t); });
        c.end(holder, cont);
        // A second end must not call the handler again, so seen keeps its single entry, and the
        // first reason stands: cancelled does not turn into finished.
        cont.finish();
        EXPECT_EQ(seen, std::vector<Stream::Termination>{c.expected}) << c.name;
        EXPECT_EQ(cont.yield(1), Stream::YieldResult::terminated) << c.name;

        std::vector<Stream::Termination> late;
        cont.onTermination([&](Stream::Termination t) { late.push_back(t); });
        // A handler registered after the end is called during the registration itself, with the
        // reason that was recorded, so a producer that registers late does not miss it.
        EXPECT_EQ(late, std::vector<Stream::Termination>{c.expected}) << c.name << " (late handler)";
    }
}

TEST(AsyncStream, DroppingTheLastContinuationFinishesTheStream)
{
    asio::io_context ctx;
    auto [stream, cont] = Stream::makeStream();
    bool ended = false;
    asio::co_spawn(
        ctx,
        [&, s = &stream, c = std::optional<Stream::Continuation>(std::move(cont))]() mutable -> asio::awaitable<void> {
            c->yield(5);
            // The coroutine held the one continuation, moved in from the test. Resetting it acts
            // like finish(): the buffered 5 still arrives, then the end.
            c.reset(); // no producer left while the consumer waits
            EXPECT_EQ(co_await s->next(), 5);
            ended = !(co_await s->next());
        },
        asio::detached);
    ctx.run();
    EXPECT_TRUE(ended);
}

TEST(AsyncStream, CancellingAPendingNextCancelsTheStream)
{
    using namespace asio::experimental::awaitable_operators;
    asio::io_context ctx;
    auto [stream, cont] = Stream::makeStream();
    std::optional<Stream::Termination> termination;
    cont.onTermination([&](Stream::Termination t) { termination = t; });
    bool timedOut = false;
    asio::co_spawn(
        ctx,
        [&, s = &stream]() -> asio::awaitable<void> {
            asio::steady_timer timer(ctx, std::chrono::milliseconds(1));
            // Nothing is yielded, so the timer wins after a millisecond, and the || operator
            // cancels the pending next(). Index 1 stands for the second operand, the timer.
            auto result = co_await (s->next() || timer.async_wait(asio::use_awaitable));
            timedOut = result.index() == 1;
        },
        asio::detached);
    ctx.run();
    EXPECT_TRUE(timedOut);
    // Cancelling the wait ends the whole stream and not just that one call, so the producer hears
    // of it and later yields are refused.
    EXPECT_EQ(termination, Stream::Termination::cancelled);
    EXPECT_EQ(cont.yield(1), Stream::YieldResult::terminated);
}

TEST(AsyncStream, ProducersOnOtherThreadsKeepTheirOrder)
{
    constexpr int producers = 4;
    constexpr int perProducer = 5000;
    asio::io_context ctx;
    auto [stream, cont] = Stream::makeStream();
    // Starts at -1 so that a producer's first number, 0, passes the same check as the later ones.
    std::vector<int> lastSeen(producers, -1);
    int received = 0;
    bool ordered = true;
    asio::co_spawn(
        ctx,
        [&, s = &stream]() -> asio::awaitable<void> {
            while (auto v = co_await s->next()) {
                // Undoes the producer's p * perProducer + i: 12345 gives producer 2 and number
                // 2345. Producers may interleave freely, but within one of them a gap, a repeat or
                // a swap makes ordered false.
                int producer = *v / perProducer;
                int n = *v % perProducer;
                ordered = ordered && n == lastSeen[producer] + 1;
                lastSeen[producer] = n;
                ++received;
            }
        },
        asio::detached);
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&, p, c = cont] {
            for (int i = 0; i < perProducer; ++i) c.yield(p * perProducer + i);
            // The atomic increment yields 4 in a single thread, the last to leave its loop, so
            // finish() comes after all 20000 yields. It has to be explicit, because the test's own
            // cont would keep the stream open.
            if (++done == producers) c.finish();
        });
    }
    ctx.run();
    for (auto& t : threads) t.join();
    EXPECT_EQ(received, producers * perProducer);
    EXPECT_TRUE(ordered);
}

TEST(AsyncStream, ResumingOnTheProducersExecutorGoesOnWithinYieldOnlyThere)
{
    asio::io_context ctx;
    auto strand = asio::make_strand(ctx);
    auto [stream, cont] = Stream::makeStream(Stream::Buffering::newest(10).resumingOnTheProducersExecutor());
    std::vector<int> got;
    asio::co_spawn(
        strand,
        [&, s = &stream]() -> asio::awaitable<void> {
            while (auto v = co_await s->next()) got.push_back(*v);
            // Marks the end of the stream in got, so the test can see whether the consumer got
            // past its loop before finish() returned.
            got.push_back(-1);
        },
        asio::detached);
    bool seenWithinYield = false;
    bool seenWithinFinish = false;
    // Posted to the same strand after the consumer was spawned there, so the consumer is already
    // waiting in next() when this handler runs.
    asio::post(strand, [&, c = cont] {
        // The consumer waits on this strand: it takes the value before yield() returns.
        c.yield(1);
        seenWithinYield = got == std::vector<int>{1};
        c.yield(2);
        c.finish();
        seenWithinFinish = got == std::vector<int>{1, 2, -1};
    });
    ctx.run();
    EXPECT_TRUE(seenWithinYield);
    EXPECT_TRUE(seenWithinFinish);

    // From another thread the value is handed over as usual, never run on that thread.
    asio::io_context other;
    auto [stream2, cont2] = Stream::makeStream(Stream::Buffering::newest(10).resumingOnTheProducersExecutor());
    std::thread::id consumerThread;
    asio::co_spawn(
        other,
        [&, s = &stream2]() -> asio::awaitable<void> {
            while (co_await s->next()) consumerThread = std::this_thread::get_id();
        },
        asio::detached);
    // Lets the consumer start and wait in next() before the producer thread exists.
    other.run_for(std::chrono::milliseconds(20));
    // An io_context that ran out of work counts as stopped, and a later run() would return at once
    // without this.
    other.restart();
    std::thread producer([c = cont2] {
        c.yield(7);
        c.finish();
    });
    // Taken before join(), after which the thread object no longer has an id of its own.
    const auto producerThread = producer.get_id();
    producer.join();
    // The producer is done by now, so the consumer can only be resumed here, on the test's thread.
    other.run();
    EXPECT_EQ(consumerThread, std::this_thread::get_id());
    EXPECT_NE(consumerThread, producerThread);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
