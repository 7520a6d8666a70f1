#pragma once

// Whether the calling coroutine itself runs on `strand`: only then does it come back there
// after waiting on other threads or on the network. A caller merely inside the strand's turn
// (its own executor elsewhere) must enter the strand like any other (KELVANE_ENTER_STRAND).

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/this_coro.hpp>

namespace kelvane {

template <class Strand> boost::asio::awaitable<bool> resumesOn(const Strand& strand)
{
    const auto executor = co_await boost::asio::this_coro::executor;
    co_return strand.running_in_this_thread() && executor == boost::asio::any_io_executor(strand);
}

} // namespace kelvane
