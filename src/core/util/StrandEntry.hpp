#pragma once

// Entering an owner's strand for a caller that runs elsewhere.

#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace kelvane {

// Runs `op` on `strand` and hands its result or its exception to the caller. The caller's
// cancellation does not reach it: a caller that goes away (a route whose connection closes)
// never cuts the owner's operation off between two of its steps; the operation runs to its
// end and its result is dropped. No coroutine itself (g++ 12 co_await temporaries,
// CONTRIBUTING.md).
template <class Strand, class T>
boost::asio::awaitable<T> enterStrand(const Strand& strand, boost::asio::awaitable<T> op)
{
    return boost::asio::co_spawn(
        strand, std::move(op),
        boost::asio::bind_cancellation_slot(boost::asio::cancellation_slot(), boost::asio::use_awaitable));
}

} // namespace kelvane
