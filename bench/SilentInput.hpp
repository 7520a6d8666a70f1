/*
 * Gives a session an audio input and a recognizer that stay quiet: each start or recognize call
 * makes a new stream, returns its reading end and keeps the continuation in `current`, through
 * which nothing is yielded here, so a reader simply waits.
 */
#pragma once

// An input and a recognizer that never deliver: benchmarks feed the session directly.

#include <optional>
#include <string>
#include <vector>

#include "core/pipeline/AudioSource.hpp"
#include "core/pipeline/SpeechRecognizer.hpp"

namespace kelvane::bench {

class SilentSource final : public kelvane::AudioSource {
public:
    std::string name() const override { return "still"; }
    AsyncStream<AudioChunk> start() override
    {
        auto [stream, continuation] = AsyncStream<AudioChunk>::makeStream();
        current = continuation;
        // A structured binding is not moved implicitly on return, so without std::move this would
        // ask for a copy.
        return std::move(stream);
    }
    void stop() override
    {
        // Empty until the first start, so an earlier stop does nothing.
        if (current) current->finish();
    }
    std::optional<AsyncStream<AudioChunk>::Continuation> current;
};

class SilentRecognizer final : public kelvane::SpeechRecognizer {
public:
    std::string name() const override { return "still"; }
    AsyncStream<RecognitionEvent> recognize(AsyncStream<AudioChunk>, const SourceLanguage&,
                                            std::vector<std::string>) override
    {
        auto [stream, continuation] = AsyncStream<RecognitionEvent>::makeStream();
        current = continuation;
        return std::move(stream);
    }
    std::optional<AsyncStream<RecognitionEvent>::Continuation> current;
};

} // namespace kelvane::bench
