#pragma once

// What the session benchmarks share: a temporary folder, an input and a recognizer that
// never deliver (the benchmarks feed the session directly), and running one session
// operation to its end.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "BenchSupport.hpp"
#include "engine/session/LiveSession.hpp"

namespace kelvane::bench {

inline std::filesystem::path tempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvane-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

// A live input that never delivers.
class SilentSource final : public AudioSource {
public:
    std::string name() const override { return "still"; }
    AsyncStream<AudioChunk> start() override
    {
        auto [stream, continuation] = AsyncStream<AudioChunk>::makeStream();
        current = continuation;
        return std::move(stream);
    }
    void stop() override
    {
        if (current) current->finish();
    }
    std::optional<AsyncStream<AudioChunk>::Continuation> current;
};

class SilentRecognizer final : public SpeechRecognizer {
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

template <class F> void runOn(boost::asio::io_context& io, const LiveSession::Strand& strand, F f)
{
    bool done = false;
    boost::asio::co_spawn(strand, f(), [&](std::exception_ptr) { done = true; });
    const Deadline deadline("the end of a session operation");
    while (!done) {
        deadline.check();
        // Waiting readers are no work to the context: it may stop between handlers.
        if (io.stopped()) io.restart();
        io.run_one_for(std::chrono::milliseconds(10));
    }
}

} // namespace kelvane::bench
