#pragma once

// Runs one recognition on a thread of its own with a private io_context. The decoder's
// work blocks for tens of milliseconds per chunk; on its own thread it never holds up the
// engine strand or another recognition, and the recognition's coroutines (reading the audio
// stream, the dual recognizer's arbiter) still run one at a time.
//
// Thread safety: cancel() and executor() may be used from any thread. The thread ends by
// itself once the body has completed.

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

namespace kelvane {

class RecognitionThread {
public:
    using Body = std::function<boost::asio::awaitable<void>(RecognitionThread& self)>;
    // Runs on the recognition's thread after the body ended (error: what ended it).
    using Done = std::function<void(std::exception_ptr)>;

    static std::shared_ptr<RecognitionThread> start(Body body, Done done);
    // Waits at most `most` until no recognition thread runs; false when one still does. For the
    // owner of an io_context about to go: a thread still ending hands its last event to a waiter
    // whose executor is on that context.
    static bool awaitAllEnded(std::chrono::milliseconds most);

    // Terminal cancellation of the body at its next suspension; the body also sees
    // cancelled() at once.
    void cancel();
    bool cancelled() const { return cancelled_.load(); }

    // Where the recognition's coroutines run (one thread, so one at a time).
    boost::asio::any_io_executor executor() const;

    struct State;
    explicit RecognitionThread(std::shared_ptr<State> state) : state_(std::move(state)) {}

private:
    std::shared_ptr<State> state_;
    std::atomic<bool> cancelled_{false};
};

using RecognitionThreadPtr = std::shared_ptr<RecognitionThread>;

} // namespace kelvane
