/*
 * Lets coroutines wait for a port that is reported from elsewhere. wait answers at once when the
 * outcome is known; otherwise it stores a resume function in waiters_. listening and ended record
 * the outcome and run the stored functions, while a cancelled wait takes out its own. Whoever
 * removes the entry from waiters_ under mutex_ completes that waiter.
 */
#include "server/PortState.hpp"

#include <utility>
#include <vector>

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace kelvane {

namespace asio = boost::asio;

asio::awaitable<std::optional<int>> PortState::wait()
{
    {
        std::lock_guard lock(mutex_);
        if (port_) co_return port_;
        if (failed_) co_return std::nullopt;
    }
    // The initiation captures only a raw pointer (g++ 12 co_await temporaries, CONTRIBUTING.md).
    auto keepAlive = shared_from_this();
    PortState* raw = keepAlive.get();
    co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(std::optional<int>)>(
        [raw](auto handler) {
            auto self = raw->shared_from_this();
            using Handler = decltype(handler);
            auto slot = asio::get_associated_cancellation_slot(handler);
            auto executor = asio::get_associated_executor(handler);
            // std::function needs a copyable target, while the handler may be movable only, so the
            // copies of `complete` share it through this pointer.
            auto held = std::make_shared<std::optional<Handler>>(std::move(handler));
            // Completes on the waiter's own executor, exactly once.
            auto complete = [held, executor, slot](std::optional<int> value, bool fromCancellation) mutable {
                asio::post(executor, [held, value, slot, fromCancellation]() mutable {
                    if (!fromCancellation && slot.is_connected()) slot.clear();
                    auto h = std::move(**held);
                    held->reset();
                    std::move(h)(value);
                });
            };
            std::unique_lock lock(self->mutex_);
            // The outcome may have arrived since the first check released the lock. Without this
            // second look the waiter would be stored after the others were resumed and could wait
            // forever.
            if (self->port_ || self->failed_) {
                auto value = self->port_;
                lock.unlock();
                complete(value, false);
                return;
            }
            const auto id = self->nextID_++;
            self->waiters_.emplace(id, [complete](std::optional<int> v) mutable { complete(v, false); });
            if (slot.is_connected()) {
                std::weak_ptr<PortState> weak = self;
                slot.assign([weak, id, complete](asio::cancellation_type) mutable {
                    auto state = weak.lock();
                    if (!state) return;
                    std::unique_lock l(state->mutex_);
                    // Zero means resumeWaiters has already taken this waiter; completing it here
                    // too would use the handler twice.
                    if (state->waiters_.erase(id) == 0) return;
                    l.unlock();
                    complete(std::nullopt, true);
                });
            }
        },
        asio::use_awaitable);
}

void PortState::resumeWaiters(std::optional<int> value, std::unique_lock<std::mutex>& lock)
{
    // The lock must be held on entry and is released before the functions run. The map is emptied
    // first, so a later cancellation finds nothing to erase.
    auto waiting = std::exchange(waiters_, {});
    lock.unlock();
    for (auto& [id, resume] : waiting) resume(value);
}

void PortState::listening(int port)
{
    std::unique_lock lock(mutex_);
    port_ = port;
    resumeWaiters(port_, lock);
}

void PortState::ended()
{
    std::unique_lock lock(mutex_);
    // A server that stops after it was listening keeps its port; failed_ marks an end without one.
    if (port_) return;
    failed_ = true;
    resumeWaiters(std::nullopt, lock);
}

std::optional<int> PortState::port() const
{
    std::lock_guard lock(mutex_);
    return port_;
}

std::size_t PortState::waiterCount() const
{
    std::lock_guard lock(mutex_);
    return waiters_.size();
}

} // namespace kelvane
