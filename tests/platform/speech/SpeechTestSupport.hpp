/*
 * Supplies the speech tests with audio chunks and turns a recognizer's asynchronous output into
 * plain values to compare. chunkAt, chunksOf and readWAV produce chunks or samples, audioOf queues
 * chunks in a stream, and collect drives the event stream on the calling thread until it ends.
 * finalsOf, partialsOf and endedCount then pick from the collected events, while LogLines gathers
 * log output under a lock.
 */
#pragma once

// Feeding chunks to recognizers and reading their events from a test.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "core/records/AudioChunk.hpp"
#include "core/records/RecognitionEvent.hpp"
#include "core/util/AsyncStream.hpp"

namespace kelvane::test {

using Events = std::vector<RecognitionEvent>;

// Log lines from any thread.
class LogLines {
public:
    std::function<void(const std::string&)> sink()
    {
        // The sink keeps a pointer to this object, so the LogLines must outlive whatever may still
        // log through it.
        return [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
            changed_.notify_all();
        };
    }
    // Waits (bounded) until some line satisfies `match`.
    bool waitFor(const std::function<bool(const std::string&)>& match)
    {
        std::unique_lock lock(mutex_);
        // Lines logged before the call count too, because the condition is tested before the first
        // wait. `match` runs with the mutex held, so it must not call lines(), which would lock it
        // again. A timeout returns false.
        return changed_.wait_for(lock, std::chrono::seconds(30),
                                 [&] { return std::any_of(lines_.begin(), lines_.end(), match); });
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard lock(mutex_);
        // A copy, so the caller can compare it while other threads go on logging.
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

// Reads the stream until it ends (or `stopAfter` events, then lets go of it unless `letGo`
// is false); a watchdog
// fails the test instead of hanging when the end never comes. The progress reports are left
// out unless `withProgress`.
inline Events collect(AsyncStream<RecognitionEvent>& stream, std::optional<std::size_t> stopAfter = std::nullopt,
                      bool letGo = true, bool withProgress = false)
{
    namespace asio = boost::asio;
    asio::io_context context;
    // Keeps run() going while the coroutine waits for an event that comes from outside this
    // context.
    auto guard = asio::make_work_guard(context);
    asio::steady_timer watchdog(context, std::chrono::seconds(90));
    Events out;
    watchdog.async_wait([&](boost::system::error_code ec) {
        // A cancelled timer also calls its handler, with an error code; that is the normal end.
        if (ec) return;
        ADD_FAILURE() << "recognition did not end";
        // Makes run() return, so the caller gets the events read so far along with the recorded
        // failure.
        context.stop();
    });
    asio::co_spawn(
        context,
        [&]() -> asio::awaitable<void> {
            while (auto event = co_await stream.next()) {
                // Progress reports left out here do not count towards `stopAfter` either.
                if (event->isProgress() && !withProgress) continue;
                out.push_back(*event);
                // Tested after an event has been stored, so a `stopAfter` of 0 still reads one
                // event.
                if (stopAfter && out.size() >= *stopAfter) break;
            }
            if (stopAfter && letGo) stream.cancel();
            // Both steps are needed for run() to return: the timer would hold it for the rest of
            // the 90 s, the guard for good.
            watchdog.cancel();
            guard.reset();
        },
        asio::detached);
    context.run();
    return out;
}

inline AudioChunk chunkAt(double time, std::int16_t level, std::size_t samples = 1600, double rate = 16000)
{
    // The defaults give 0.1 s of audio (1600 / 16000) at one constant level; level 0 is silence,
    // and 0 samples make an empty chunk.
    return AudioChunk{std::vector<std::int16_t>(samples, level), rate, time};
}

// 16-bit mono PCM of a WAV file (its "data" chunk).
inline std::vector<std::int16_t> readWAV(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Skips the RIFF header: four bytes of id, four of size and the WAVE mark. A file that cannot
    // be opened leaves `bytes` empty, so the loop does not run and the result is empty.
    std::size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        std::string id(bytes.data() + pos, 4);
        std::uint32_t size = 0;
        // Sizes are little-endian, so the highest byte goes in first: 10 00 00 00 (hex) gives 16.
        // The cast keeps bytes above 127 from being sign-extended.
        for (int i = 3; i >= 0; --i) size = (size << 8) | static_cast<unsigned char>(bytes[pos + 4 + i]);
        if (id == "data") {
            // Limited to the bytes really present, so a data size larger than the file cannot read
            // past its end.
            std::vector<std::int16_t> samples(std::min<std::size_t>(size, bytes.size() - pos - 8) / 2);
            std::memcpy(samples.data(), bytes.data() + pos + 8, samples.size() * 2);
            return samples;
        }
        // Chunks are padded to even length: one of 5 bytes takes 8 + 5 + 1 = 14.
        pos += 8 + size + (size & 1);
    }
    return {};
}

// Cuts samples into 1600-sample chunks from `start` on the time axis.
inline std::vector<AudioChunk> chunksOf(const std::vector<std::int16_t>& samples, double start = 0)
{
    std::vector<AudioChunk> out;
    std::size_t offset = 0;
    while (offset < samples.size()) {
        // The last chunk may be shorter: 4000 samples give 1600, 1600 and 800, at 0, 0.1 and 0.2 s
        // after `start`.
        auto n = std::min<std::size_t>(1600, samples.size() - offset);
        out.push_back(AudioChunk{{samples.begin() + long(offset), samples.begin() + long(offset + n)},
                                 16000,
                                 start + double(offset) / 16000});
        offset += n;
    }
    return out;
}

// A finished audio stream holding `chunks`.
inline AsyncStream<AudioChunk> audioOf(const std::vector<AudioChunk>& chunks, bool finish = true)
{
    auto [stream, feed] = AsyncStream<AudioChunk>::makeStream();
    for (const auto& c : chunks) feed.yield(c);
    if (finish) feed.finish();
    // A structured binding is not moved implicitly on return, so the move has to be spelled out.
    return std::move(stream);
}

inline std::vector<RecognitionEvent::Final> finalsOf(const Events& events)
{
    std::vector<RecognitionEvent::Final> out;
    for (const auto& e : events)
        if (auto f = std::get_if<RecognitionEvent::Final>(&e.value)) out.push_back(*f);
    return out;
}

// The finals' texts, in order: what a table of cases compares.
inline std::vector<std::string> finalTexts(const Events& events)
{
    std::vector<std::string> out;
    for (const auto& f : finalsOf(events)) out.push_back(f.text);
    return out;
}

inline std::vector<RecognitionEvent::Partial> partialsOf(const Events& events)
{
    std::vector<RecognitionEvent::Partial> out;
    for (const auto& e : events)
        if (auto p = std::get_if<RecognitionEvent::Partial>(&e.value)) out.push_back(*p);
    return out;
}

inline long endedCount(const Events& events)
{
    // Tests compare the count with 1, which catches a missing end as well as a doubled one.
    return std::count_if(events.begin(), events.end(), [](const auto& e) { return e.isEnded(); });
}

} // namespace kelvane::test
