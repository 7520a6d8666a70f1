#pragma once

// The process's one gate in front of the system voice: at most `limit` syntheses hold a permit
// at a time, whatever the number of synthesizers; the others wait and are let in strictly in
// the order they came. A waiter resumes on its own executor. Thread-safe.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace kelvane {

class SynthesisGate {
public:
    static constexpr std::size_t limit = 2;

    // The gate of the process: made on first use, never destroyed.
    static SynthesisGate& shared();

    // Returns once the caller holds a permit; not cut short by cancellation.
    boost::asio::awaitable<void> acquire()
    {
        auto initiate = [this](auto handler) {
            auto owned = std::make_shared<decltype(handler)>(std::move(handler));
            std::unique_lock lock(mutex_);
            if (running_ < limit) {
                ++running_;
                lock.unlock();
                resume(owned);
                return;
            }
            waiting_.push_back([owned] { resume(owned); });
        };
        co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void()>(initiate,
                                                                                           boost::asio::use_awaitable);
    }
    // Hands the permit to the first waiter, or gives it back.
    void release();

    std::size_t running() const;
    std::size_t waiting() const;

private:
    template <class Handler> static void resume(const std::shared_ptr<Handler>& handler)
    {
        auto executor = boost::asio::get_associated_executor(*handler);
        boost::asio::post(executor, [handler] { (std::move(*handler))(); });
    }

    mutable std::mutex mutex_;
    std::size_t running_ = 0;
    std::deque<std::function<void()>> waiting_;
};

// Holds a permit of the gate and gives it back when it goes.
class SynthesisPermit {
public:
    explicit SynthesisPermit(SynthesisGate& gate) : gate_(&gate) {}
    ~SynthesisPermit()
    {
        if (gate_) gate_->release();
    }
    SynthesisPermit(const SynthesisPermit&) = delete;
    SynthesisPermit& operator=(const SynthesisPermit&) = delete;

private:
    SynthesisGate* gate_;
};

} // namespace kelvane
