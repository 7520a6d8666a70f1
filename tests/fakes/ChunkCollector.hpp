#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>

#include "core/records/AudioChunk.hpp"
#include "core/util/AsyncStream.hpp"

namespace kelvane::test {

// Reads an audio stream on its own thread, as a consumer of a source would, and lets the
// test wait for what arrived. Destroying it cancels the reading (the consumer goes away).
class ChunkCollector {
public:
    explicit ChunkCollector(AsyncStream<AudioChunk> stream) : stream_(std::move(stream))
    {
        boost::asio::co_spawn(
            context_,
            [this]() -> boost::asio::awaitable<void> {
                // The cancel reaches the pending read only; asio must not throw it again
                // after the loop, outside the catch.
                co_await boost::asio::this_coro::throw_if_cancelled(false);
                try {
                    while (auto chunk = co_await stream_.next()) {
                        std::lock_guard lock(mutex_);
                        chunks_.push_back(std::move(*chunk));
                        changed_.notify_all();
                    }
                } catch (const std::exception& e) {
                    std::lock_guard lock(mutex_);
                    error_ = e.what(); // our own cancellation at destruction
                }
                std::lock_guard lock(mutex_);
                finished_ = true;
                changed_.notify_all();
            },
            boost::asio::bind_cancellation_slot(cancel_.slot(), boost::asio::detached));
        thread_ = std::thread([this] { context_.run(); });
    }

    ~ChunkCollector()
    {
        boost::asio::post(context_, [this] { cancel_.emit(boost::asio::cancellation_type::terminal); });
        thread_.join();
    }

    // Waits (bounded, as a guard against a hang) until `n` chunks arrived or the stream ended.
    bool waitFor(std::size_t n, std::chrono::milliseconds guard = std::chrono::seconds(10))
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, guard, [&] { return chunks_.size() >= n || finished_; }) && chunks_.size() >= n;
    }
    bool waitFinished(std::chrono::milliseconds guard = std::chrono::seconds(10))
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, guard, [&] { return finished_; });
    }

    std::vector<AudioChunk> chunks() const
    {
        std::lock_guard lock(mutex_);
        return chunks_;
    }
    std::size_t count() const
    {
        std::lock_guard lock(mutex_);
        return chunks_.size();
    }
    bool finished() const
    {
        std::lock_guard lock(mutex_);
        return finished_;
    }

private:
    AsyncStream<AudioChunk> stream_;
    boost::asio::io_context context_;
    boost::asio::cancellation_signal cancel_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<AudioChunk> chunks_;
    bool finished_ = false;
    std::string error_;
    std::thread thread_;
};

// Collects the lines a component sends to its log callable.
class LogRecorder {
public:
    std::function<void(const std::string&)> callable()
    {
        return [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
            changed_.notify_all();
        };
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    bool waitFor(const std::string& part, std::chrono::milliseconds guard = std::chrono::seconds(10))
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, guard, [&] { return countLocked(part) > 0; });
    }
    // Waits (bounded) until `n` lines contain `part`.
    bool waitForCount(const std::string& part, std::size_t n,
                      std::chrono::milliseconds guard = std::chrono::seconds(10))
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, guard, [&] { return countLocked(part) >= n; });
    }
    std::string joined() const
    {
        std::lock_guard lock(mutex_);
        std::string out;
        for (const auto& line : lines_) out += line + "\n";
        return out;
    }
    std::size_t count(const std::string& part) const
    {
        std::lock_guard lock(mutex_);
        return countLocked(part);
    }

private:
    std::size_t countLocked(const std::string& part) const
    {
        std::size_t n = 0;
        for (const auto& line : lines_)
            if (line.find(part) != std::string::npos) ++n;
        return n;
    }
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

} // namespace kelvane::test
