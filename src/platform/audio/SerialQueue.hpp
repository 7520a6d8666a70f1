#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

namespace kelvane {

// One thread that runs posted work in order: the private serial queue of an input, on
// which all of its state changes happen.
//
// The owner may be destroyed from inside one of the queue's own handlers (a handler that
// held the last strong reference); the queue then lets its thread run out instead of
// joining itself. Handlers still queued at destruction are dropped unrun.
class SerialQueue {
public:
    explicit SerialQueue(std::string threadName);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Stops the thread now (joining it unless called from it); later posts are dropped.
    // Owners call it first in their destructor, so no handler runs while their fields go.
    void shutdown();

    boost::asio::any_io_executor executor() const { return context_->get_executor(); }
    boost::asio::io_context& context() { return *context_; }
    // For a thread that hands work to the queue but must never hold its owner: if that thread
    // held the last reference, the owner's destructor would run there and could not join it.
    std::shared_ptr<boost::asio::io_context> sharedContext() const { return context_; }
    bool runningInQueue() const { return std::this_thread::get_id() == thread_.get_id(); }

    // Blocks until the work posted before has run; not from the queue's own thread.
    void drain();

    template <class F> void post(F&& f) { boost::asio::post(*context_, std::forward<F>(f)); }

    // Runs `call(*owner, args...)` on the queue if the owner still lives by then (a member
    // function or a callable taking the owner). Only the weak pointer travels with the work,
    // so queued work never keeps its owner alive.
    template <class T, class F, class... Args> void post(std::weak_ptr<T> owner, F call, Args... args)
    {
        post([owner = std::move(owner), call = std::move(call), ... args = std::move(args)]() mutable {
            if (auto self = owner.lock()) std::invoke(call, *self, std::move(args)...);
        });
    }

private:
    std::shared_ptr<boost::asio::io_context> context_;
    std::thread thread_;
};

} // namespace kelvane
