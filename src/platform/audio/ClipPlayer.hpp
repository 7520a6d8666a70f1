#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/audio/PulseContext.hpp"
#include "platform/media/AudioClipDecoder.hpp"

namespace kelvane {

class PulsePlayback;

// Plays audio handed over as the bytes of a file (a cloned voice's listening sample) on the
// default PulseAudio sink, once, from start to end. The bytes are decoded on the player's own
// thread, never the caller's; a new clip ends the one playing; bytes that hold no audio, and
// clips for which no output opens, are dropped without a message (counted in stand()). An
// output stream exists only while a clip plays.
//
// Thread safety: every public member may be called from any thread. `mutex_` guards the
// request, the counters and `current_`; only the worker thread opens and closes streams. The
// render callback runs on PulseAudio's main loop and meets the rest only at the playing clip's
// atomic position.
class ClipPlayer {
public:
    using Connect = std::function<PulseContextPtr()>;

    // `connect` defaults to the process's shared PulseAudio connection.
    explicit ClipPlayer(Connect connect = {});
    ~ClipPlayer();
    ClipPlayer(const ClipPlayer&) = delete;
    ClipPlayer& operator=(const ClipPlayer&) = delete;

    void play(std::string bytes);
    // Ends the clip playing, and one still being decoded.
    void stop();

    struct Counts {
        // Clips that reached an output, and the ones dropped (no audio, or no output).
        std::uint64_t started = 0;
        std::uint64_t dropped = 0;
        // A clip is decoding or playing.
        bool busy = false;
        // Length of the clip playing now; 0 without one.
        double playingSeconds = 0;
        // Why the last clip found no output.
        std::optional<std::string> outputError;
    };
    Counts counts() const;

private:
    struct Playing;

    void run();
    static void render(void* user, float* out, std::size_t frames, double latency);

    Connect connect_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::string> pending_;
    // Raised by play() and stop(): a clip decoded for an older request is not started.
    std::uint64_t request_ = 0;
    bool decoding_ = false;
    bool closing_ = false;
    std::unique_ptr<Playing> current_;
    Counts counts_;
    std::thread worker_;
};

} // namespace kelvane
