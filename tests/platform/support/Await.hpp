#pragma once

#include <exception>
#include <optional>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

namespace kelvane::test {

// Runs one awaitable to its end on a private io_context and returns its value.
template <class T> T await(boost::asio::awaitable<T> op)
{
    boost::asio::io_context ctx;
    std::optional<T> result;
    std::exception_ptr error;
    boost::asio::co_spawn(ctx, std::move(op), [&](std::exception_ptr e, T value) {
        error = e;
        if (!e) result = std::move(value);
    });
    ctx.run();
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}

inline void await(boost::asio::awaitable<void> op)
{
    boost::asio::io_context ctx;
    std::exception_ptr error;
    boost::asio::co_spawn(ctx, std::move(op), [&](std::exception_ptr e) { error = e; });
    ctx.run();
    if (error) std::rethrow_exception(error);
}

} // namespace kelvane::test
