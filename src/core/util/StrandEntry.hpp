#pragma once

// Entering an owner's strand for a caller that runs elsewhere.

#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/util/StrandCheck.hpp"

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

// The first line of an operation that any executor may call: from elsewhere, `call` (the
// operation again, as a rule) runs on `executor` through enterStrand and its result is the
// operation's; on `executor` already, the operation goes on below. A macro, since only the
// operation itself can co_return; two statements, since the check is awaited into a variable
// first (g++ 12 co_await temporaries, CONTRIBUTING.md).
#define KELVANE_ENTER_STRAND(executor, ...)                                                                            \
    const bool kelvaneOnOwnStrand = ::kelvane::runsOnStrand(co_await ::kelvane::callerExecutor, executor);             \
    if (!kelvaneOnOwnStrand) co_return co_await ::kelvane::enterStrand(executor, __VA_ARGS__)
