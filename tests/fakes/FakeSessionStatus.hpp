#pragma once

// The session's status role alone, for the parts that follow the session (the broadcaster):
// a fixed status whose reads are counted, and events a test emits into every open stream.

#include <cstddef>
#include <mutex>
#include <vector>

#include "core/control/SessionStatusController.hpp"

namespace kelvane {

class FakeSessionStatus : public SessionStatusController {
public:
    void emit(const PipelineEvent& event)
    {
        std::vector<AsyncStream<PipelineEvent>::Continuation> feeds;
        {
            std::lock_guard lock(mutex_);
            feeds = feeds_;
        }
        for (auto& f : feeds) f.yield(event);
    }
    int statusCalls() const
    {
        std::lock_guard lock(mutex_);
        return statusCalls_;
    }
    std::size_t eventStreams() const
    {
        std::lock_guard lock(mutex_);
        return feeds_.size();
    }

    Task<SessionInfo> status() override
    {
        std::lock_guard lock(mutex_);
        ++statusCalls_;
        co_return SessionInfo{};
    }
    Task<StatusWithLog> statusWithLog() override { co_return StatusWithLog{}; }
    AsyncStream<PipelineEvent> events() override
    {
        auto [stream, feed] =
            AsyncStream<PipelineEvent>::makeStream(AsyncStream<PipelineEvent>::Buffering::newest(1000));
        std::lock_guard lock(mutex_);
        feeds_.push_back(std::move(feed));
        return std::move(stream);
    }
    Task<std::vector<Sentence>> sentences(std::int64_t, std::int64_t) override { co_return std::vector<Sentence>{}; }

private:
    mutable std::mutex mutex_;
    std::vector<AsyncStream<PipelineEvent>::Continuation> feeds_;
    int statusCalls_ = 0;
};

} // namespace kelvane
