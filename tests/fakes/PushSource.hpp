#pragma once

// A live input for tests: it delivers the chunks the test pushes, counts its starts and stops,
// and ends its stream when stopped.

#include <optional>
#include <string>
#include <utility>

#include "core/pipeline/AudioSource.hpp"
#include "core/util/AsyncStream.hpp"

namespace kelvane::test {

// A live input that delivers only what the test pushes and ends when stopped.
class PushSource final : public AudioSource {
public:
    std::string name() const override { return "Testquelle"; }
    AsyncStream<AudioChunk> start() override
    {
        ++starts;
        auto [stream, continuation] = AsyncStream<AudioChunk>::makeStream();
        current = continuation;
        return std::move(stream);
    }
    void stop() override
    {
        ++stops;
        if (current) current->finish();
        current.reset();
    }
    void push(AudioChunk chunk)
    {
        if (current) current->yield(std::move(chunk));
    }
    int starts = 0;
    int stops = 0;
    std::optional<AsyncStream<AudioChunk>::Continuation> current;
};

} // namespace kelvane::test
