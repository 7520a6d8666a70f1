/*
 * Drives a Broadcaster on a real io_context thread and checks what its subscribers receive. Events
 * enter either through the fake controller, once start() has opened the pump, or directly through
 * deliver() and broadcast(); they leave through the streams, which drain() reads from the test
 * thread. The tests cover the delayed status that follows a change, the bounded buffer of each
 * stream, the reader counts per language and the behaviour on stop.
 */
#include "server/Broadcaster.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "ServerHarness.hpp"
#include "fakes/FakeSessionStatus.hpp"

namespace kelvane {
namespace KELVANE_FILE_LOCAL {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// The io thread starts before controller and broadcaster are constructed; the work guard keeps
// run() from returning while there is nothing to do yet.
class BroadcasterTest : public ::testing::Test {
protected:
    BroadcasterTest() : work_(asio::make_work_guard(io_)), thread_([this] { io_.run(); }) {}
    ~BroadcasterTest() override
    {
        // The order matters. Stopping ends the streams, which lets waits parked in pending_
        // finish, and the broadcaster goes while its executor still exists. The thread must be
        // joined last, since destroying a joinable std::thread terminates the program.
        broadcaster->stop();
        broadcaster.reset();
        work_.reset();
        io_.stop();
        thread_.join();
    }

    // Everything that the stream holds within `wait`.
    std::vector<SharedServerEvent> drain(Broadcaster::Stream& stream, std::chrono::milliseconds wait = 50ms)
    {
        std::vector<SharedServerEvent> got;
        while (true) {
            auto next = asio::co_spawn(io_, stream.next(), asio::use_future);
            // The timeout applies to each event, not to the whole call, so a drain ends after a
            // pause of this length. Its last next() is then still waiting, and a second drain of
            // the same stream would compete with it; drain a stream once.
            if (next.wait_for(wait) != std::future_status::ready) {
                // Abandoned waits would cancel the stream; keep the future alive until it ends.
                pending_.push_back(std::move(next));
                return got;
            }
            auto value = next.get();
            // An empty optional marks the end of the stream, unlike a timeout, so nothing is left
            // waiting here.
            if (!value) return got;
            got.push_back(*value);
        }
    }

    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::thread thread_;
    // The status window; the waits below are several of them long.
    static constexpr auto statusDelay = 20ms;
    std::shared_ptr<FakeSessionStatus> controller = std::make_shared<FakeSessionStatus>();
    std::shared_ptr<Broadcaster> broadcaster =
        std::make_shared<Broadcaster>(io_.get_executor(), controller, statusDelay);
    std::vector<std::future<std::optional<SharedServerEvent>>> pending_;
};

int statusEvents(const std::vector<SharedServerEvent>& events)
{
    int n = 0;
    // The bool counts as 0 or 1.
    for (const auto& e : events) n += std::holds_alternative<ServerEvent::Status>(e->value);
    return n;
}

TEST_F(BroadcasterTest, StartTwiceMakesOnePump)
{
    broadcaster->start();
    broadcaster->start();
    // The fake counts the event streams opened on it. A second pump would deliver every event
    // twice; after a stop, however, start() has to open a new one.
    EXPECT_EQ(controller->eventStreams(), 1u);
    broadcaster->stop();
    broadcaster->start();
    EXPECT_EQ(controller->eventStreams(), 2u);
}

TEST_F(BroadcasterTest, BurstOfChangesGivesOneStatus)
{
    broadcaster->start();
    auto [id, stream] = broadcaster->subscribe(std::nullopt);
    for (int i = 0; i < 10; ++i) controller->emit(PipelineEvent::Scene{Scene::prayer});
    // Ten scene events plus one status make 11. The wait is ten status windows long, so a second
    // status would still be caught.
    const auto events = drain(stream, 200ms);
    EXPECT_EQ(events.size(), 11u);
    EXPECT_EQ(statusEvents(events), 1);
    EXPECT_EQ(controller->statusCalls(), 1);
}

TEST_F(BroadcasterTest, StreamingEventsNeverProduceAStatus)
{
    broadcaster->start();
    auto [id, stream] = broadcaster->subscribe(std::nullopt);
    controller->emit(PipelineEvent::Partial{"a", SourceLanguage::de()});
    controller->emit(PipelineEvent::Translation{1, "en", "x"});
    controller->emit(PipelineEvent::Log{LogLevel::info, "x"});
    controller->emit(PipelineEvent::InputLevel{0.5});
    // Five status windows without an event, long enough for a wrongly scheduled status to show up.
    const auto events = drain(stream, 100ms);
    EXPECT_EQ(events.size(), 4u);
    EXPECT_EQ(statusEvents(events), 0);
}

TEST_F(BroadcasterTest, NoSubscriberNoStatusFetch)
{
    // The tap holds its own reference, so the counter lives as long as the tap does.
    auto handedOut = std::make_shared<std::atomic<int>>(0);
    broadcaster->setTap([handedOut](const SharedServerEvent&) { ++*handedOut; });
    broadcaster->start();
    controller->emit(PipelineEvent::Live{true});
    // The pump takes one event after the other: once the second is handed out, the first
    // has opened its status window.
    controller->emit(PipelineEvent::Partial{"a", SourceLanguage::de()});
    ASSERT_TRUE(test::eventually([&] { return handedOut->load() == 2; }));
    // Only after the window has closed does the zero below mean anything; before that, the fetch
    // could still be to come.
    ASSERT_TRUE(test::eventually([&] { return !broadcaster->statusWindowOpen(); }));
    EXPECT_EQ(controller->statusCalls(), 0);
}

TEST_F(BroadcasterTest, SlowSubscriberKeepsTheNewest500)
{
    auto [slowID, slow] = broadcaster->subscribe(std::nullopt);
    auto [fastID, fast] = broadcaster->subscribe(std::nullopt);
    // Sequence numbers 0 to 599 go in while neither stream is read. The buffer keeps 500 and drops
    // the oldest 100, so the first one left is 100 and the last is 599.
    for (int i = 0; i < 600; ++i) broadcaster->deliver(PipelineEvent::Translation{i, "en", "x"});
    const auto events = drain(slow);
    ASSERT_EQ(events.size(), 500u);
    EXPECT_EQ(std::get<PipelineEvent>(events.front()->value).get<PipelineEvent::Translation>()->seq, 100);
    EXPECT_EQ(std::get<PipelineEvent>(events.back()->value).get<PipelineEvent::Translation>()->seq, 599);
    // The same encoded event is shared by every subscriber.
    const auto other = drain(fast);
    // Compares addresses, not contents: a copy per subscriber would fail here.
    EXPECT_EQ(other.back().get(), events.back().get());
}

TEST_F(BroadcasterTest, ReaderCounts)
{
    auto a = broadcaster->subscribe(std::string("de"));
    auto b = broadcaster->subscribe(std::string("de"));
    auto admin = broadcaster->subscribe(std::nullopt);
    broadcaster->unsubscribe(a.first, std::string("de"));
    EXPECT_EQ(broadcaster->readers()["de"], 1);
    // The same id a second time, then an unknown id: neither may lower a count, and the unknown
    // language must not gain an entry.
    broadcaster->unsubscribe(a.first, std::string("de"));
    broadcaster->unsubscribe(999, std::string("fr"));
    EXPECT_EQ(broadcaster->readers()["de"], 1);
    EXPECT_FALSE(broadcaster->readers().contains("fr"));
    // Returns the number of readers with a language, so the admin subscription is not counted,
    // though it receives the event too.
    EXPECT_EQ(broadcaster->reloadAll(), 1);
    // The last reader of a language takes its entry with it.
    broadcaster->unsubscribe(b.first, std::string("de"));
    EXPECT_TRUE(broadcaster->readers().empty());
    EXPECT_EQ(broadcaster->reloadAll(), 0);
    // The status the readers' arrival is due may come before or after it.
    const auto got = drain(admin.second);
    // Both reloads reach the admin stream, including the one that returned 0.
    EXPECT_EQ(
        std::count_if(got.begin(), got.end(),
                      [](const SharedServerEvent& e) { return std::holds_alternative<ServerEvent::Reload>(e->value); }),
        2);
}

TEST_F(BroadcasterTest, StopEndsEveryStreamAfterItsBuffer)
{
    auto [id, stream] = broadcaster->subscribe(std::string("de"));
    broadcaster->broadcast(ServerEvent{ServerEvent::Line{"{}"}});
    broadcaster->stop();
    const auto got = drain(stream);
    // The line was buffered before the stop and must still come out ahead of the end of the
    // stream.
    EXPECT_EQ(got.size(), 1u);
    EXPECT_EQ(broadcaster->reloadAll(), 0);
    auto next = broadcaster->subscribe(std::nullopt);
    // Ids go on rising across a stop, so a late unsubscribe with an old id cannot hit a newer
    // subscriber.
    EXPECT_GT(next.first, id);
}

} // namespace KELVANE_FILE_LOCAL
} // namespace kelvane
