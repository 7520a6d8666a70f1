/*
 * Answers picture and text questions locally. A call is counted under the lock, waits out the
 * configured delay and then takes its answer from a responder or a built-in fallback. Counting
 * precedes the wait, so calls still waiting or cancelled are already in the totals.
 */
#include "core/speakers/FakeVideoSpeaker.hpp"

#include <chrono>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace kelvane {

FakeVideoSpeaker::FakeVideoSpeaker(double delaySeconds, FrameResponder frameResponder, TextResponder textResponder)
    : delay_(delaySeconds), frameResponder_(std::move(frameResponder)), textResponder_(std::move(textResponder))
{
}

boost::asio::awaitable<void> FakeVideoSpeaker::wait() const
{
    if (delay_ <= 0) co_return;
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
    timer.expires_after(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(delay_)));
    co_await timer.async_wait(boost::asio::use_awaitable);
}

boost::asio::awaitable<VideoVerdict> FakeVideoSpeaker::frame(VideoFrameRequest request)
{
    int number = 0;
    {
        // The inner block releases the mutex before the co_await; held across the suspension, it
        // could block another call on the same thread.
        std::lock_guard guard(lock_);
        number = frameCount_++;
    }
    co_await wait();
    // The number was taken before the wait, so it reflects the order in which calls started, not
    // the order in which they finish.
    std::optional<VideoVerdict> answer = frameResponder_ ? frameResponder_(number, request) : std::nullopt;
    VideoVerdict verdict = answer ? *answer : VideoVerdict("totale", false, "unklar", "unklar", 0.3);
    // The configured delay replaces whatever latency the responder set.
    verdict.latency = delay_;
    co_return verdict;
}

boost::asio::awaitable<SpeakerTextExpectation> FakeVideoSpeaker::text(SpeakerTextRequest request)
{
    {
        std::lock_guard guard(lock_);
        ++textCount_;
    }
    co_await wait();
    if (textResponder_) co_return textResponder_(request);
    const std::string e = SpeakerTextRules::expectation(request.sentence);
    if (e == "keine") co_return SpeakerTextExpectation::no();
    co_return SpeakerTextExpectation::make(e, "person", "", "unklar", 0.5);
}

int FakeVideoSpeaker::frames() const
{
    std::lock_guard guard(lock_);
    return frameCount_;
}

int FakeVideoSpeaker::texts() const
{
    std::lock_guard guard(lock_);
    return textCount_;
}

} // namespace kelvane
