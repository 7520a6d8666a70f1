#pragma once

// Whether a coroutine runs on a strand. The thread being inside the strand is not enough: a
// coroutine of another executor that one of the strand's handlers resumes inline (a completion
// dispatched from there) would leave the strand at its next suspension.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>

namespace kelvane {

// `co_await callerExecutor` is the calling coroutine's executor; it does not suspend.
inline constexpr boost::asio::this_coro::executor_t callerExecutor{};

inline bool runsOnStrand(const boost::asio::any_io_executor& caller,
                         const boost::asio::strand<boost::asio::any_io_executor>& strand)
{
    const auto* own = caller.target<boost::asio::strand<boost::asio::any_io_executor>>();
    return own && *own == strand && strand.running_in_this_thread();
}

// The same for an owner made with any executor: the program hands it a strand, a test of the
// owner alone a plain executor, which is compared by identity.
inline bool runsOnStrand(const boost::asio::any_io_executor& caller, const boost::asio::any_io_executor& own)
{
    if (const auto* strand = own.target<boost::asio::strand<boost::asio::any_io_executor>>())
        return runsOnStrand(caller, *strand);
    return caller == own;
}

} // namespace kelvane
