#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/audio/PulseContext.hpp"

struct pa_stream;

namespace kelvane {

// One float32 playback stream on a PulseAudio sink, filled from a render function that
// runs on the context's main-loop thread whenever the server asks for audio.
//
// Thread safety: construct and destroy from any thread but the main loop's own; the render
// function runs on the main loop with its lock held and must neither block nor allocate.
// After destruction it is never called again.
class PulsePlayback {
public:
    // Fills `frames` interleaved frames. `latency` is the server's current estimate of how
    // long until the first of them is heard, in seconds, or negative when it has none yet.
    using Render = void (*)(void* user, float* interleaved, std::size_t frames, double latency);

    struct Options {
        std::string streamName;
        // Absent: the default sink, following it when it changes.
        std::optional<std::string> sinkName;
        std::uint32_t sampleRate = 48000;
        int channels = 1;
        // PulseAudio position names of the stream's channels ("front-left", "aux3"); empty:
        // the default map for `channels`. Giving the sink's own map plays channel i on
        // device channel i.
        std::vector<std::string> channelNames;
        double targetLatency = 0.02;
    };

    class Error : public std::runtime_error {
    public:
        // `step` in the texts of the audio-interface output ("Format setzen", …).
        Error(std::string step, int status);
        const std::string& step() const { return step_; }
        int status() const { return status_; }

    private:
        std::string step_;
        int status_;
    };

    PulsePlayback(PulseContextPtr context, Options options, Render render, void* user);
    ~PulsePlayback();
    PulsePlayback(const PulsePlayback&) = delete;
    PulsePlayback& operator=(const PulsePlayback&) = delete;

    // Seconds from writing a sample to hearing it (stream buffer and device), 0 when unknown.
    double latency() const;
    // False once the stream failed (its sink went away) or the server is gone.
    bool alive() const;
    // Name of the sink the stream plays on now.
    std::string sinkName() const;

private:
    static void onWrite(pa_stream* stream, std::size_t bytes, void* user);

    PulseContextPtr context_;
    pa_stream* stream_ = nullptr;
    Render render_;
    void* user_;
    int channels_;
};

} // namespace kelvane
