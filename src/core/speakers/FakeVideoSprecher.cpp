/*
 * Plays the picture and text judge from scripts: both questions count themselves, pass through the
 * same delay and only then ask their responder. The mutex covers just the counters, so responders
 * may run concurrently and must guard state of their own. An empty responder selects the fallback
 * answer.
 */
#include "core/speakers/FakeVideoSprecher.hpp"

#include <chrono>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace kelvane {

FakeVideoSprecher::FakeVideoSprecher(double delaySeconds, FrameResponder frameResponder, TextResponder textResponder)
    : delay_(delaySeconds), frameResponder_(std::move(frameResponder)), textResponder_(std::move(textResponder))
{
}

boost::asio::awaitable<void> FakeVideoSprecher::wait() const
{
    // A delay of zero or less returns at once, without creating a timer.
    if (delay_ <= 0) co_return;
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
    timer.expires_after(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(delay_)));
    co_await timer.async_wait(boost::asio::use_awaitable);
}

boost::asio::awaitable<VideoVerdict> FakeVideoSprecher::frame(VideoFrameRequest request)
{
    int number = 0;
    {
        std::lock_guard guard(lock_);
        number = frameCount_++;
    }
    co_await wait();
    // An empty responder and a responder that returns nothing both lead to the fixed verdict
    // below.
    std::optional<VideoVerdict> answer = frameResponder_ ? frameResponder_(number, request) : std::nullopt;
    VideoVerdict verdict = answer ? *answer : VideoVerdict("totale", false, "unklar", "unklar", 0.3);
    verdict.latency = delay_;
    co_return verdict;
}

boost::asio::awaitable<SprecherTextErwartung> FakeVideoSprecher::text(SprecherTextRequest request)
{
    {
        std::lock_guard guard(lock_);
        ++textCount_;
    }
    co_await wait();
    if (textResponder_) co_return textResponder_(request);
    const std::string e = SprecherTextRegeln::erwartung(request.satz);
    // The rule result "keine" has its own factory; other results are wrapped with fixed remaining
    // fields and 0.5.
    if (e == "keine") co_return SprecherTextErwartung::keine();
    co_return SprecherTextErwartung::make(e, "person", "", "unklar", 0.5);
}

int FakeVideoSprecher::frames() const
{
    std::lock_guard guard(lock_);
    return frameCount_;
}

int FakeVideoSprecher::texts() const
{
    std::lock_guard guard(lock_);
    return textCount_;
}

} // namespace kelvane
