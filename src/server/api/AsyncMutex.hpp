#pragma once

// A lock that an asynchronous operation may hold across its suspensions, handed on in the
// order of asking: a read-modify-write of a list (read, change, write back, each awaited)
// must not interleave with another one, or one of the two changes is lost. A channel with
// room for one token is the lock: taking it sends the token (waiting while it is there),
// giving it back receives the token.
//
// Thread safety: lock and unlock from any thread.

#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>

namespace kelvane {

class AsyncMutex {
public:
    explicit AsyncMutex(boost::asio::any_io_executor executor);

    class Guard {
    public:
        Guard() = default;
        explicit Guard(AsyncMutex* owner) : owner_(owner) {}
        Guard(Guard&& other) noexcept : owner_(other.owner_) { other.owner_ = nullptr; }
        Guard& operator=(Guard&&) = delete;
        ~Guard();

    private:
        AsyncMutex* owner_ = nullptr;
    };

    // Waits for the lock; it is free again when the guard goes.
    boost::asio::awaitable<Guard> lock();

private:
    void unlock();
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> token_;
};

} // namespace kelvane
