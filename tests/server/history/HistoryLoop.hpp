#pragma once

// One io_context on which a test runs the history's operations, and the settings merge the
// session's update does, for tests of the history that need no session.

#include <future>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "core/util/JSON.hpp"

namespace kelvane::test {

// Members present in `patch` replace those of `base`, objects merged member by member, as the
// session's settings update does.
inline void mergeHistoryPatch(JSON& base, const JSON& patch)
{
    if (!base.is_object() || !patch.is_object()) {
        base = patch;
        return;
    }
    for (const auto& [key, value] : patch.items()) {
        if (value.is_object() && base.contains(key) && base[key].is_object())
            mergeHistoryPatch(base[key], value);
        else
            base[key] = value;
    }
}

// One io_context, run by the test thread, on which the history's strand lies.
struct HistoryLoop {
    boost::asio::io_context io;

    template <class T> T run(boost::asio::awaitable<T> task)
    {
        auto result = boost::asio::co_spawn(io, std::move(task), boost::asio::use_future);
        io.restart();
        io.run();
        return result.get();
    }
};

} // namespace kelvane::test
