#include "platform/speech/RecognitionThread.hpp"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>

namespace kelvane {
namespace asio = boost::asio;

namespace {

// Recognition threads run detached and may still be ending when the process exits; their last
// steps read statics of whisper.cpp and of the C++ runtime that exit destroys (a recognizer of a
// test finishing as the program ended read whisper.cpp's language table after it was freed).
// The count is never destroyed; the waiter is made at the first recognition, after those
// statics, so exit destroys it first and it waits a moment for the threads still running.
class RunningThreads {
public:
    void enter()
    {
        std::lock_guard lock(mutex_);
        ++running_;
    }
    void leave()
    {
        std::lock_guard lock(mutex_);
        --running_;
        ended_.notify_all();
    }
    bool awaitEnd(std::chrono::milliseconds most)
    {
        std::unique_lock lock(mutex_);
        return ended_.wait_for(lock, most, [this] { return running_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    int running_ = 0;
};

RunningThreads& runningThreads()
{
    static auto* const threads = new RunningThreads;
    return *threads;
}

struct AwaitRunningThreadsAtExit {
    ~AwaitRunningThreadsAtExit() { runningThreads().awaitEnd(std::chrono::seconds(2)); }
};

} // namespace

struct RecognitionThread::State {
    asio::io_context context{1};
    asio::cancellation_signal signal;
};

bool RecognitionThread::awaitAllEnded(std::chrono::milliseconds most) { return runningThreads().awaitEnd(most); }

std::shared_ptr<RecognitionThread> RecognitionThread::start(Body body, Done done)
{
    auto state = std::make_shared<State>();
    auto self = std::make_shared<RecognitionThread>(state);
    // Pending reads of an AsyncStream hold no work of their own; the guard keeps run() going
    // until the body has completed.
    auto guard = std::make_shared<std::optional<asio::executor_work_guard<asio::io_context::executor_type>>>(
        asio::make_work_guard(state->context));
    // Cancellation reaches the body only through the operations it awaits, so a body that
    // finishes its drain after a cancel ends normally. Left on, asio would throw at the body's
    // later awaits and, once the body returned, at its own last hop to the completion handler,
    // outside every catch, ending the thread and the process.
    auto run = [self, body = std::move(body)]() -> asio::awaitable<void> {
        co_await asio::this_coro::throw_if_cancelled(false);
        co_await body(*self);
    };
    asio::co_spawn(
        state->context, std::move(run),
        asio::bind_cancellation_slot(state->signal.slot(), [guard, done = std::move(done)](std::exception_ptr error) {
            if (done) done(error);
            guard->reset();
        }));
    static AwaitRunningThreadsAtExit awaitAtExit;
    runningThreads().enter();
    std::thread([state] {
        // Named for per-thread CPU readings (top -H, bench/cost); threads it starts inherit it.
        pthread_setname_np(pthread_self(), "kl-asr");
        state->context.run();
        runningThreads().leave();
    }).detach();
    return self;
}

void RecognitionThread::cancel()
{
    if (cancelled_.exchange(true)) return;
    std::weak_ptr<State> weak = state_;
    asio::post(state_->context, [weak] {
        if (auto state = weak.lock()) state->signal.emit(asio::cancellation_type::terminal);
    });
}

asio::any_io_executor RecognitionThread::executor() const { return state_->context.get_executor(); }

} // namespace kelvane
