#pragma once

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>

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

// Runs `io` in short slices until `done` holds or `limit` has passed. For contexts that never run
// out of work (a fake server or a model's timers on them): the network is real, so the bound is
// generous. True when `done` held.
template <class P>
bool runOnUntil(boost::asio::io_context& io, P done, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        io.restart();
        io.run_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Runs one coroutine on such a context until it ended (at most ten seconds) and returns its result
// (or rethrows).
template <class T> T runOnToEnd(boost::asio::io_context& io, boost::asio::awaitable<T> task)
{
    std::optional<T> result;
    std::exception_ptr error;
    boost::asio::co_spawn(io, std::move(task), [&](std::exception_ptr e, T value) {
        error = e;
        if (!e) result.emplace(std::move(value));
    });
    runOnUntil(io, [&] { return result.has_value() || error; });
    if (error) std::rethrow_exception(error);
    if (!result) throw std::runtime_error("the coroutine did not end within ten seconds");
    return std::move(*result);
}

inline void runOnToEnd(boost::asio::io_context& io, boost::asio::awaitable<void> task)
{
    bool ended = false;
    std::exception_ptr error;
    boost::asio::co_spawn(io, std::move(task), [&](std::exception_ptr e) {
        error = e;
        ended = true;
    });
    runOnUntil(io, [&] { return ended; });
    if (error) std::rethrow_exception(error);
    if (!ended) throw std::runtime_error("the coroutine did not end within ten seconds");
}

// Runs one coroutine on a strand of its own on `io`, as a caller on another executor would, and
// then what is ready on `io` without waiting for anything; returns its result (or rethrows). For
// the parts that must enter their own strand whoever calls them.
template <class T> T runReadyOnOwnStrand(boost::asio::io_context& io, boost::asio::awaitable<T> task)
{
    std::exception_ptr error;
    std::optional<T> result;
    boost::asio::co_spawn(boost::asio::make_strand(io), std::move(task), [&](std::exception_ptr e, T value) {
        error = e;
        if (!e) result.emplace(std::move(value));
    });
    io.restart();
    while (io.poll() > 0) {}
    if (error) std::rethrow_exception(error);
    return std::move(result.value());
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
