#pragma once

#include <exception>
#include <optional>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

namespace kelvane::test {

// Runs one coroutine on `io` until the context has nothing left to do and returns its result (or
// rethrows). The context may have run before.
template <class T> T runOn(boost::asio::io_context& io, boost::asio::awaitable<T> task)
{
    std::exception_ptr error;
    std::optional<T> result;
    boost::asio::co_spawn(io, std::move(task), [&](std::exception_ptr e, T value) {
        error = e;
        if (!e) result.emplace(std::move(value));
    });
    io.restart();
    io.run();
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}

inline void runOn(boost::asio::io_context& io, boost::asio::awaitable<void> task)
{
    std::exception_ptr error;
    boost::asio::co_spawn(io, std::move(task), [&](std::exception_ptr e) { error = e; });
    io.restart();
    io.run();
    if (error) std::rethrow_exception(error);
}

// Runs one coroutine on `io` until the context has nothing left to do: its result, or the failure it
// ended with.
template <class T>
std::pair<std::optional<T>, std::exception_ptr> outcomeOn(boost::asio::io_context& io, boost::asio::awaitable<T> task)
{
    std::pair<std::optional<T>, std::exception_ptr> outcome;
    boost::asio::co_spawn(io, std::move(task), [&](std::exception_ptr e, T value) {
        outcome.second = e;
        if (!e) outcome.first.emplace(std::move(value));
    });
    io.restart();
    io.run();
    return outcome;
}

// The failure as an `Error`; none when there was none or it was of another type.
template <class Error> std::optional<Error> errorOf(const std::exception_ptr& error)
{
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e;
    } catch (...) {
        return std::nullopt;
    }
}

// Runs one coroutine on a fresh io_context to its end and returns its result (or rethrows).
template <class T> T runAwaitable(boost::asio::awaitable<T> task)
{
    boost::asio::io_context io;
    return runOn(io, std::move(task));
}

inline void runAwaitable(boost::asio::awaitable<void> task)
{
    boost::asio::io_context io;
    runOn(io, std::move(task));
}

} // namespace kelvane::test
