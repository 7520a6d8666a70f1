#pragma once

// What a test of a model download area runs it with: a context, the fake session, the owner
// whose end silences the download, and the wait for a download's end, which comes from the
// download's own thread.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "fakes/FakeSessionHost.hpp"

namespace kelvane::test {

template <class Area> struct ModelDownloadRun {
    boost::asio::io_context io;
    // The download ends on a thread of its own: the context waits for its word.
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work = boost::asio::make_work_guard(io);
    FakeSessionHost<typename Area::Host> host;
    std::shared_ptr<int> owner = std::make_shared<int>(0);

    // Runs the context until the download has ended and its end had its turn on the executor.
    void untilEnded(const Area& area)
    {
        for (int i = 0; i < 500; ++i) {
            io.run_for(std::chrono::milliseconds(10));
            const auto state = area.download();
            if (state && !state->running) break;
        }
        io.run_for(std::chrono::milliseconds(50));
    }
    // The text of the hint of `kind`; none while it is not set.
    std::optional<std::string> hint(const std::string& kind) const
    {
        const auto it = host.hints.find(kind);
        if (it == host.hints.end()) return std::nullopt;
        return it->second;
    }
};

} // namespace kelvane::test
