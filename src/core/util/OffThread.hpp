#pragma once

// Runs one blocking step (a model download, a scan of model folders, a file read) on a thread
// of its own and resumes the awaiting coroutine on its own executor, so a strand never waits
// for the disk or the network. Meant for rare, long steps: each call starts one thread. The
// awaiting side's executor is kept busy until the answer is posted, so its io_context does not
// run dry meanwhile; an exception of the step is rethrown to the awaiting coroutine.

#include <exception>
#include <thread>
#include <type_traits>
#include <utility>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace kelvane {

// `work` answers a value that can be made empty (given with the error when the step throws).
template <class Work> boost::asio::awaitable<std::invoke_result_t<Work&>> offThread(Work work)
{
    namespace asio = boost::asio;
    using Result = std::invoke_result_t<Work&>;
    static_assert(std::is_default_constructible_v<Result>, "offThread wants a step whose answer can be empty");
    return asio::async_initiate<decltype(asio::use_awaitable), void(std::exception_ptr, Result)>(
        [step = std::move(work)](auto handler) mutable {
            auto executor =
                asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
            std::thread([step = std::move(step), executor, handler = std::move(handler)]() mutable {
                std::exception_ptr error;
                Result result{};
                try {
                    result = step();
                } catch (...) {
                    error = std::current_exception();
                }
                asio::post(executor, [handler = std::move(handler), error, result = std::move(result)]() mutable {
                    std::move(handler)(error, std::move(result));
                });
            }).detach();
        },
        asio::use_awaitable);
}

} // namespace kelvane
