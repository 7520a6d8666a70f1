#pragma once

// Runs one blocking step (a model download, a scan of model folders, a file read) on a thread
// of its own and resumes the awaiting coroutine on its own executor, so a strand never waits
// for the disk or the network. Meant for rare, long steps: each call starts one thread. The
// awaiting side's executor is kept busy until the answer is taken, so its io_context does not
// run dry meanwhile; an exception of the step is rethrown to the awaiting coroutine.
//
// A caller may end its io_context as soon as the answer is in. Asio's post still touches the
// context after the answer is queued (it wakes a waiting thread after letting go of the queue),
// and the claim on the context ends in it too: so the claim travels with the answer, the step's
// own captures go before the post, and the answer, taken or dropped with the context, waits for
// the post to have returned before it is gone.

#include <atomic>
#include <exception>
#include <memory>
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

namespace off_thread_detail {

// Held by the answer; its last holder waits until the step's thread has left the post.
class PostReturned {
public:
    explicit PostReturned(std::shared_ptr<std::atomic<bool>> flag) : flag_(std::move(flag)) {}
    PostReturned(PostReturned&&) noexcept = default;
    PostReturned& operator=(PostReturned&&) = delete;
    PostReturned(const PostReturned&) = delete;
    PostReturned& operator=(const PostReturned&) = delete;
    ~PostReturned()
    {
        if (!flag_) return;
        while (!flag_->load(std::memory_order_acquire)) std::this_thread::yield();
    }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

} // namespace off_thread_detail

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
            std::thread([step = std::move(step), executor = std::move(executor),
                         handler = std::move(handler)]() mutable {
                std::exception_ptr error;
                Result result{};
                try {
                    result = step();
                } catch (...) {
                    error = std::current_exception();
                }
                {
                    [[maybe_unused]] const auto done = std::move(step);
                }
                const auto untracked = asio::prefer(executor, asio::execution::outstanding_work.untracked);
                auto returned = std::make_shared<std::atomic<bool>>(false);
                asio::post(untracked,
                           [handler = std::move(handler), error, result = std::move(result), work = std::move(executor),
                            gate = off_thread_detail::PostReturned(returned)]() mutable {
                               std::move(handler)(error, std::move(result));
                           });
                returned->store(true, std::memory_order_release);
            }).detach();
        },
        asio::use_awaitable);
}

} // namespace kelvane
