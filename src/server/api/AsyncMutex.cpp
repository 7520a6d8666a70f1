/*
 * Ties the channel's token to a guard: lock() makes one only after its send has completed, and the
 * destructor takes the token out again.
 */
#include "server/api/AsyncMutex.hpp"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace kelvane {

namespace asio = boost::asio;

AsyncMutex::AsyncMutex(asio::any_io_executor executor) : token_(std::move(executor), 1) {}

AsyncMutex::Guard::~Guard()
{
    // A default or moved-from guard has no owner, so each lock is given back once.
    if (owner_) owner_->unlock();
}

asio::awaitable<AsyncMutex::Guard> AsyncMutex::lock()
{
    co_await token_.async_send(boost::system::error_code{}, asio::use_awaitable);
    co_return Guard(this);
}

void AsyncMutex::unlock()
{
    token_.try_receive([](boost::system::error_code) {});
}

} // namespace kelvane
