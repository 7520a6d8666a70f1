#pragma once

#include <memory>
#include <string>

#include "core/records/AudioChunk.hpp"

namespace kelvane {

// The operator's listen-in output on the computer's default audio output. Every member may
// be called from any thread.
class ListenSink {
public:
    virtual ~ListenSink() = default;

    // Throws when the output cannot start.
    virtual void start() = 0;
    // Stops playback and clears the buffer.
    virtual void stop() = 0;
    virtual void push(const AudioChunk& chunk) = 0;
    // Linear 0 … 1; a NaN keeps the previous volume.
    virtual double volume() const = 0;
    virtual void setVolume(double volume) = 0;
    // Name of the device that plays; may be empty.
    virtual std::string outputName() const = 0;
    // That device is a built-in loudspeaker (feedback risk next to an open microphone).
    virtual bool outputIsSpeaker() const = 0;
    virtual double bufferedSeconds() const = 0;
};

using ListenSinkPtr = std::shared_ptr<ListenSink>;

} // namespace kelvane
