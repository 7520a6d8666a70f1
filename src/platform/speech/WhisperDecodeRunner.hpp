#pragma once

// Where WhisperDecoder's decodes run. On a thread of their own, the decoder goes on hearing the
// audio while a decode runs, so the final's decode can stop a partial's at the pause instead of
// queueing behind it. Inlined, each decode blocks the feeding thread in start(), as tools want it.
// One job at a time: the decoder starts the next only once the last is done. start(), done()
// and wait() are called from the decoder's thread only.

#include <functional>
#include <memory>

namespace kelvane {

class WhisperDecodeRunner {
public:
    using Job = std::function<void()>;

    virtual ~WhisperDecodeRunner() = default;
    virtual void start(Job job) = 0;
    // Whether the job started last has finished; its writes are visible once this says so.
    virtual bool done() = 0;
    // Blocks until the job started last has finished.
    virtual void wait() = 0;

    // A thread of its own, ended (after the job in hand) with the runner.
    static std::unique_ptr<WhisperDecodeRunner> thread();
    static std::unique_ptr<WhisperDecodeRunner> inlined();
};

using WhisperDecodeRunnerPtr = std::unique_ptr<WhisperDecodeRunner>;

} // namespace kelvane
