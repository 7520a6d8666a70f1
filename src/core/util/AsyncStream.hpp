#pragma once

// A single-consumer asynchronous sequence, the way our producers (audio callbacks,
// recognizers, translators) hand values to coroutines.
//
// Why not asio::experimental::channel: a channel cannot drop its oldest element, has no
// notion of "finished with an error", and does not tell the producer that the consumer
// went away. Producers here need all three.
//
// Thread safety: the Continuation may be used from any thread. The stream itself belongs to
// its one consumer. `onTermination` handlers run exactly once, outside the lock, on the
// thread that caused the termination (finish, cancel, destruction of the stream, or the
// cancellation of a pending `next()`).

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

namespace kelvane {

template <class T> class AsyncStream {
public:
    struct Buffering {
        static Buffering unbounded() { return Buffering{}; }
        // Keep at most n values; a further value pushes out the oldest one.
        static Buffering newest(std::size_t n) { return Buffering{n}; }
        // A consumer waiting on the executor the producer runs on (a strand both share) goes on
        // within yield() and finish(), up to its next wait, instead of after a hand-over through
        // the executor's queue. From any other thread it is still handed over.
        Buffering resumingOnTheProducersExecutor() const
        {
            Buffering b = *this;
            b.resumeInline = true;
            return b;
        }
        std::optional<std::size_t> limit;
        bool resumeInline = false;
    };

    enum class Termination { finished, cancelled };
    enum class YieldResult { enqueued, dropped, terminated };

private:
    using Signature = void(std::exception_ptr, std::optional<T>);

    // The suspended consumer's completion handler, type-erased.
    class Waiter {
    public:
        virtual ~Waiter() = default;
        // Completion always goes through the consumer's own executor, never inline from a
        // producer's thread (which may be a real-time audio callback). The slot is cleared
        // there too, where cancellation is emitted. With `dispatch`, a producer already on that
        // executor runs the consumer at once.
        virtual void complete(std::exception_ptr error, std::optional<T> value, boost::asio::cancellation_slot slot,
                              bool dispatch) = 0;
    };

    template <class Handler> class WaiterFor final : public Waiter {
    public:
        explicit WaiterFor(Handler handler) : handler_(std::move(handler)) {}
        void complete(std::exception_ptr error, std::optional<T> value, boost::asio::cancellation_slot slot,
                      bool dispatch) override
        {
            auto executor = boost::asio::get_associated_executor(handler_);
            auto run = [h = std::move(handler_), error, v = std::move(value), slot]() mutable {
                if (slot.is_connected()) slot.clear();
                std::move(h)(error, std::move(v));
            };
            if (dispatch)
                boost::asio::dispatch(executor, std::move(run));
            else
                boost::asio::post(executor, std::move(run));
        }

    private:
        Handler handler_;
    };
    using WaiterPtr = std::unique_ptr<Waiter>;

    struct State {
        std::mutex mutex;
        std::deque<T> buffer;
        std::optional<std::size_t> limit;
        bool resumeInline = false;
        bool finished = false;
        bool cancelled = false;
        std::exception_ptr error;
        WaiterPtr waiter;
        boost::asio::cancellation_slot waiterSlot;
        std::function<void(Termination)> onTermination;
        std::optional<Termination> terminatedAs;
    };

    // Runs the termination handler once; the caller must not hold the lock.
    static void terminate(const std::shared_ptr<State>& state, Termination why)
    {
        std::function<void(Termination)> handler;
        {
            std::lock_guard lock(state->mutex);
            if (state->terminatedAs) return;
            state->terminatedAs = why;
            handler = std::move(state->onTermination);
        }
        if (handler) handler(why);
    }

    // Completion always goes through the waiter's own executor, never inline from a
    // producer's thread (which may be a real-time audio callback).
    struct Taken {
        WaiterPtr waiter;
        boost::asio::cancellation_slot slot;
    };

    // Takes the pending waiter and its slot; call with the lock held.
    static Taken takeWaiter(State& state) { return {std::move(state.waiter), std::exchange(state.waiterSlot, {})}; }

    static void finishState(const std::shared_ptr<State>& state, std::exception_ptr error)
    {
        Taken taken;
        {
            std::lock_guard lock(state->mutex);
            if (state->finished || state->cancelled) return;
            state->finished = true;
            state->error = error;
            // A waiting consumer has an empty buffer by construction.
            taken = takeWaiter(*state);
            if (taken.waiter) state->error = nullptr;
        }
        if (taken.waiter) taken.waiter->complete(error, std::nullopt, taken.slot, state->resumeInline);
        terminate(state, Termination::finished);
    }

    // Shared by all copies of a Continuation: when the last one goes, the stream finishes,
    // so a consumer never waits forever on a producer that no longer exists.
    struct Producer {
        explicit Producer(std::shared_ptr<State> s) : state(std::move(s)) {}
        ~Producer() { finishState(state, nullptr); }
        Producer(const Producer&) = delete;
        Producer& operator=(const Producer&) = delete;
        std::shared_ptr<State> state;
    };

public:
    class Continuation {
    public:
        YieldResult yield(T value) const
        {
            Taken taken;
            YieldResult result = YieldResult::enqueued;
            {
                std::lock_guard lock(state_->mutex);
                if (state_->finished || state_->cancelled) return YieldResult::terminated;
                if (state_->waiter) {
                    taken = takeWaiter(*state_);
                } else if (state_->limit && *state_->limit == 0) {
                    return YieldResult::dropped;
                } else {
                    state_->buffer.push_back(std::move(value));
                    if (state_->limit && state_->buffer.size() > *state_->limit) {
                        state_->buffer.pop_front();
                        result = YieldResult::dropped;
                    }
                }
            }
            if (taken.waiter) taken.waiter->complete(nullptr, std::move(value), taken.slot, state_->resumeInline);
            return result;
        }

        void finish() const { finish(nullptr); }

        // Ends the stream; the consumer receives the buffered values, then the error.
        void finish(std::exception_ptr error) const { finishState(state_, error); }

        // Tells the producer once that the stream ended; runs at once if it already has.
        void onTermination(std::function<void(Termination)> handler) const
        {
            std::optional<Termination> already;
            {
                std::lock_guard lock(state_->mutex);
                if (!state_->terminatedAs) {
                    state_->onTermination = std::move(handler);
                    return;
                }
                already = state_->terminatedAs;
            }
            if (handler) handler(*already);
        }

    private:
        friend class AsyncStream;
        explicit Continuation(std::shared_ptr<State> state)
            : state_(state), producer_(std::make_shared<Producer>(std::move(state)))
        {
        }
        std::shared_ptr<State> state_;
        std::shared_ptr<Producer> producer_;
    };

    static std::pair<AsyncStream, Continuation> makeStream(Buffering buffering = Buffering::unbounded())
    {
        auto state = std::make_shared<State>();
        state->limit = buffering.limit;
        state->resumeInline = buffering.resumeInline;
        return {AsyncStream(state), Continuation(state)};
    }

    // An empty stream that is already finished.
    AsyncStream() = default;
    AsyncStream(AsyncStream&& other) noexcept = default;
    AsyncStream& operator=(AsyncStream&& other) noexcept
    {
        if (this != &other) {
            cancel();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    AsyncStream(const AsyncStream&) = delete;
    AsyncStream& operator=(const AsyncStream&) = delete;
    ~AsyncStream() { cancel(); }

    // The next value, or nullopt at the end. A stream finished with an error throws it once,
    // after the buffered values. Cancelling the awaiting coroutine cancels the stream.
    boost::asio::awaitable<std::optional<T>> next()
    {
        if (!state_) co_return std::nullopt;
        {
            std::lock_guard lock(state_->mutex);
            if (auto ready = takeReady()) co_return std::move(*ready);
            if (state_->finished || state_->cancelled) {
                if (auto error = std::exchange(state_->error, nullptr)) std::rethrow_exception(error);
                co_return std::nullopt;
            }
        }
        // The initiation captures only a raw pointer (g++ 12 co_await temporaries, CONTRIBUTING.md).
        co_return co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), Signature>(
            [self = this](auto handler) { wait(self->state_, std::move(handler)); }, boost::asio::use_awaitable);
    }

    // The consumer stops: buffered values are dropped and the producer learns of it.
    void cancel()
    {
        if (!state_) return;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->cancelled) return;
            state_->buffer.clear();
            // A pending waiter cannot exist here: it lives in the coroutine that owns us.
            if (state_->finished) {
                state_->cancelled = true;
                return;
            }
            state_->cancelled = true;
        }
        terminate(state_, Termination::cancelled);
    }

    // A value that is ready now, without waiting; none while the buffer is empty (also at the
    // end, whose error this leaves for next()).
    std::optional<T> tryNext()
    {
        if (!state_) return std::nullopt;
        std::lock_guard lock(state_->mutex);
        return takeReady();
    }

private:
    explicit AsyncStream(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::optional<T> takeReady()
    {
        if (state_->buffer.empty()) return std::nullopt;
        std::optional<T> value(std::move(state_->buffer.front()));
        state_->buffer.pop_front();
        return value;
    }

    template <class Handler> static void wait(const std::shared_ptr<State>& state, Handler handler)
    {
        auto slot = boost::asio::get_associated_cancellation_slot(handler);
        std::optional<T> ready;
        std::exception_ptr error;
        bool done = false;
        {
            std::lock_guard lock(state->mutex);
            if (!state->buffer.empty()) {
                ready.emplace(std::move(state->buffer.front()));
                state->buffer.pop_front();
                done = true;
            } else if (state->finished || state->cancelled) {
                error = std::exchange(state->error, nullptr);
                done = true;
            } else {
                if (slot.is_connected()) {
                    std::weak_ptr<State> weak = state;
                    slot.assign([weak](boost::asio::cancellation_type) { cancelWaiter(weak); });
                    state->waiterSlot = slot;
                }
                state->waiter = std::make_unique<WaiterFor<Handler>>(std::move(handler));
            }
        }
        if (done) WaiterFor<Handler>(std::move(handler)).complete(error, std::move(ready), {}, false);
    }

    static void cancelWaiter(const std::weak_ptr<State>& weak)
    {
        auto state = weak.lock();
        if (!state) return;
        Taken taken;
        {
            std::lock_guard lock(state->mutex);
            taken = takeWaiter(*state);
            if (!taken.waiter) return;
            state->buffer.clear();
            state->cancelled = true;
        }
        auto aborted = std::make_exception_ptr(boost::system::system_error(boost::asio::error::operation_aborted));
        // Clearing the slot from inside its own handler is not allowed; leave it to the next operation.
        taken.waiter->complete(aborted, std::nullopt, {}, false);
        terminate(state, Termination::cancelled);
    }

    std::shared_ptr<State> state_;
};

} // namespace kelvane
